#include <array>
#include <cstdio>
#include <cstring>

#include "platform/sdl/keymap.h"
#include "platform/sdl/window_impl.h"

namespace {

constexpr int kMaxClasses = 8;
constexpr int kMaxWindows = 8;
constexpr int kClassNameSize = 64;

struct WindowClass {
  bool inUse = false;
  char name[kClassNameSize] = {};
  WNDPROC procedure = nullptr;
};

// The window system's own state, as a real system keeps it: the game's resets leave it
// alone, and a window or class lives until it is destroyed or unregistered.
std::array<WindowClass, kMaxClasses> classes;
std::array<WindowImpl, kMaxWindows> windows;
// Lies outside windows, so LiveWindow rejects its handle and the calls that need a real window
// fail on it.
WindowImpl desktop;
int cursorCount = 0;  // the cursor shows while this is 0 or more
int moduleTag = 0;    // its address is the module handle

int FindClass(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < kMaxClasses; ++i) {
    if (classes[i].inUse && std::strcmp(classes[i].name, name) == 0) return i;
  }
  return -1;
}

// Compares addresses before reading the slot, so a null or foreign pointer is not followed. A
// destroyed window still counts as live until its slot is freed.
WindowImpl* LiveWindow(HWND window) {
  for (WindowImpl& w : windows) {
    if (&w == window && w.inUse) return &w;
  }
  return nullptr;
}

WindowImpl* WindowOfSdlId(Uint32 id) {
  for (WindowImpl& w : windows) {
    if (w.inUse && w.sdl != nullptr && SDL_GetWindowID(w.sdl) == id) return &w;
  }
  return nullptr;
}

// Windows packs the repeat count, scan code and previous key state into lParam.
LPARAM KeyMessageBits(const SDL_KeyboardEvent& key, bool down) {
  // Right control, 0x9D, pressed once: 0x1D << 16, the extended bit 24 and a repeat count of 1
  // give 0x011D0001.
  LPARAM bits = 1 | (static_cast<LPARAM>(DikFromScancode(key.keysym.scancode) & 0x7F) << 16);
  if (DikFromScancode(key.keysym.scancode) & 0x80) bits |= LPARAM{1} << 24;  // extended key
  // Bit 30 says the key was down before, true of a repeat and of a release; bit 31 marks the
  // release itself.
  if (!down || key.repeat) bits |= LPARAM{1} << 30;
  if (!down) bits |= LPARAM{1} << 31;
  return bits;
}

void PostEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (WindowImpl* w = WindowOfSdlId(event.window.windowID)) PostMessageA(w, WM_CLOSE, 0, 0);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WindowImpl* w = WindowOfSdlId(event.key.windowID);
      if (w == nullptr) break;
      const bool down = event.type == SDL_KEYDOWN;
      const BYTE dik = DikFromScancode(event.key.keysym.scancode);
      if (dik != 0 && !event.key.repeat) NoteKeyEvent(w, dik, down, event.key.timestamp);
      PostMessageA(w, down ? WM_KEYDOWN : WM_KEYUP, VirtualKeyFromKey(event.key.keysym.sym, event.key.keysym.scancode),
                   KeyMessageBits(event.key, down));
      break;
    }
    default:
      break;
  }
}

void FreeWindow(WindowImpl* w) {
  // A non-null sdl stands for one video reference, given back only after the SDL window is gone.
  // The reset then opens the slot for reuse.
  if (w->sdl != nullptr) {
    SDL_DestroyWindow(w->sdl);
    ReleaseVideo();
  }
  *w = WindowImpl{};
}

}  // namespace

// SDL keeps these attributes globally and reads them when a window or context is made, so call
// this first.
void SetGlContextAttributes(bool sixteenBitColour, bool depthBuffer) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBuffer ? 16 : 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sixteenBitColour ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sixteenBitColour ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sixteenBitColour ? 5 : 8);
}

SDL_Window* SdlWindowOf(HWND window) {
  WindowImpl* w = LiveWindow(window);
  // A destroyed window yields null although its SDL window still exists, which makes ShowWindow
  // and the focus test fail on it.
  return (w != nullptr && !w->destroyed) ? w->sdl : nullptr;
}

bool WindowHasKeyboardFocus(HWND window) {
  SDL_Window* sdl = SdlWindowOf(window);
  return sdl != nullptr && SDL_GetKeyboardFocus() == sdl;
}

HMODULE GetModuleHandleA(LPCSTR /*name*/) { return &moduleTag; }

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) return 0;
  // At most 63 characters fit beside the terminator; the strcpy below relies on this.
  if (std::strlen(windowClass->lpszClassName) >= kClassNameSize) return 0;
  if (FindClass(windowClass->lpszClassName) >= 0) return 0;
  for (int i = 0; i < kMaxClasses; ++i) {
    if (!classes[i].inUse) {
      classes[i].inUse = true;
      std::strcpy(classes[i].name, windowClass->lpszClassName);
      classes[i].procedure = windowClass->lpfnWndProc;
      // One more than the slot, since 0 means failure.
      return static_cast<ATOM>(i + 1);
    }
  }
  return 0;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/) {
  const int slot = FindClass(className);
  if (slot < 0) return FALSE;
  // The program is ending: its windows go with their class.
  for (WindowImpl& w : windows) {
    // Destroyed windows are still in use and are freed here too; no WM_DESTROY is sent.
    if (w.inUse && w.classSlot == slot) FreeWindow(&w);
  }
  classes[slot] = WindowClass{};
  return TRUE;
}

HWND GetDesktopWindow() { return &desktop; }

HWND CreateWindowExA(DWORD /*exStyle*/, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND /*parent*/, HMENU /*menu*/, HINSTANCE /*instance*/, LPVOID /*param*/) {
  const int slot = FindClass(className);
  if (slot < 0) return nullptr;
  WindowImpl* w = nullptr;
  for (WindowImpl& candidate : windows) {
    if (!candidate.inUse) {
      w = &candidate;
      break;
    }
  }
  // Video is acquired last, so the earlier refusals have nothing to undo.
  if (w == nullptr || !AcquireVideo()) return nullptr;

  const bool popup = (style & WS_POPUP) != 0;
  // The visual is chosen when the window is made, so the device's needs are set here:
  // a full-screen window asks for 16-bit colour, as the device will.
  SetGlContextAttributes(popup, true);
  Uint32 flags = SDL_WINDOW_OPENGL | ((style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  // A popup is only a borderless window; the device makes it full screen.
  flags |= popup ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
  SDL_Window* sdl = SDL_CreateWindow(windowName != nullptr ? windowName : "", x, y, width, height, flags);
  if (sdl == nullptr) {
    ReleaseVideo();
    return nullptr;
  }
  // Filled in only after SDL succeeded, so a failed call leaves the slot free.
  w->inUse = true;
  w->sdl = sdl;
  w->procedure = classes[slot].procedure;
  w->classSlot = slot;
  w->destroyed = false;
  return w;
}

BOOL ShowWindow(HWND window, int command) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr) return FALSE;
  const BOOL wasVisible = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
  if (command == 0) {  // SW_HIDE
    SDL_HideWindow(sdl);
    return wasVisible;
  }
  // Showing a new top-level window also activates it, which gives it the keyboard.
  SDL_ShowWindow(sdl);
  SDL_RaiseWindow(sdl);
  SDL_SetWindowInputFocus(sdl);
  return wasVisible;
}

BOOL DestroyWindow(HWND window) {
  WindowImpl* w = LiveWindow(window);
  if (w == nullptr || w->destroyed) return FALSE;
  // Set before the procedure runs, so a DestroyWindow from inside WM_DESTROY returns FALSE and
  // does not recurse.
  w->destroyed = true;
  // The GL context may still be bound to the SDL window, so it is only hidden here.
  SDL_HideWindow(w->sdl);
  if (w->procedure != nullptr) w->procedure(w, WM_DESTROY, 0, 0);
  return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/, UINT /*removeFlags*/) {
  if (msg == nullptr) return FALSE;
  // Without video there are no events to pump, but posted messages and a quit are still delivered.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) PostEvent(event);
  }
  return TakeQueuedMessage(msg) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* /*msg*/) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  WindowImpl* w = LiveWindow(msg->hwnd);
  // A message can outlast its window in the queue, and WM_QUIT has none; both end here.
  if (w == nullptr || w->destroyed || w->procedure == nullptr) return 0;
  return w->procedure(w, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

int ShowCursor(BOOL show) {
  // Calls add up: after two hides the count is -2, and one show, giving -1, leaves the cursor
  // hidden.
  cursorCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return cursorCount;
}

int MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT /*type*/) {
  const char* safeText = text != nullptr ? text : "";
  const char* safeCaption = caption != nullptr ? caption : "Error";
  std::fprintf(stderr, "%s: %s\n", safeCaption, safeText);
  std::fflush(stderr);
  // Without a window system SDL's attempts would only add their own complaints.
  if (WindowSystemNamed()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, safeCaption, safeText, nullptr);
  return 1;  // IDOK
}
