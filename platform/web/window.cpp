#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>

#include "platform/web/keymap.h"
#include "platform/web/page.h"

namespace {

constexpr int kClassNameSize = 64;

// One class and one window: the page has one canvas.
struct WindowClass {
  bool inUse = false;
  char name[kClassNameSize] = {};
  WNDPROC procedure = nullptr;
};

}  // namespace

struct WindowImpl {
  bool inUse = false;
  bool destroyed = false;  // WM_DESTROY has been sent
  WNDPROC procedure = nullptr;
};

namespace {

WindowClass windowClass;
WindowImpl canvasWindow;
WindowImpl desktop;
BYTE held[256] = {};
bool keyboardHere = true;
bool fullScreenAsked = false;
int cursorCount = 0;
int moduleTag = 0;

WindowImpl* LiveWindow(HWND window) { return window == &canvasWindow && canvasWindow.inUse ? &canvasWindow : nullptr; }

// Windows packs the repeat count, scan code and previous key state into lParam.
LPARAM KeyMessageBits(BYTE dik, bool down, bool repeat) {
  LPARAM bits = 1 | (static_cast<LPARAM>(dik & 0x7F) << 16);
  if (dik & 0x80) bits |= LPARAM{1} << 24;  // extended key
  if (!down || repeat) bits |= LPARAM{1} << 30;
  if (!down) bits |= LPARAM{1} << 31;
  return bits;
}

void RequestFullScreenNow() {
  EmscriptenFullscreenStrategy strategy{};
  strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_ASPECT;
  strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
  strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
  emscripten_request_fullscreen_strategy(kCanvasSelector, EM_FALSE, &strategy);
}

void OnPlayerGesture() {
  if (!fullScreenAsked) return;
  fullScreenAsked = false;
  RequestFullScreenNow();  // inside the event's handler, where the browser allows it
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
  const WebKey key = KeyOfCode(event->code);
  if (key.dik == 0) return EM_FALSE;  // the browser's own keys keep working
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  held[key.dik] = down ? 0x80 : 0;
  if (event->repeat == 0) NotePageKey(key.dik, down, static_cast<DWORD>(emscripten_get_now()));
  if (down) OnPlayerGesture();
  WindowImpl* w = LiveWindow(&canvasWindow);
  if (w != nullptr && !w->destroyed) {
    PostMessageA(w, down ? WM_KEYDOWN : WM_KEYUP, key.vk, KeyMessageBits(key.dik, down, event->repeat != 0));
  }
  // Tab, the arrows and the rest stay with the game; the function keys (reload, full
  // screen, the developer tools) are the browser's too.
  const bool functionKey = (key.dik >= 0x3B && key.dik <= 0x44) || key.dik == 0x57 || key.dik == 0x58;
  return functionKey ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnClick(int, const EmscriptenMouseEvent*, void*) {
  OnPlayerGesture();
  return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
  keyboardHere = type == EMSCRIPTEN_EVENT_FOCUS;
  // Keys let go elsewhere never come back up here.
  if (!keyboardHere) std::memset(held, 0, sizeof held);
  return EM_FALSE;
}

void ListenToPage() {
  static bool listening = false;
  if (listening) return;
  listening = true;
  const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(page, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(page, nullptr, EM_TRUE, OnKey);
  emscripten_set_click_callback(page, nullptr, EM_TRUE, OnClick);
  emscripten_set_focus_callback(page, nullptr, EM_TRUE, OnFocus);
  emscripten_set_blur_callback(page, nullptr, EM_TRUE, OnFocus);
}

// The page's script shows a message box's text where the player and tests read it.
EM_JS(void, ShowPageMessage, (const char* caption, const char* text), {
  if (Module["showMessage"]) Module["showMessage"](UTF8ToString(caption), UTF8ToString(text));
});

EM_JS(void, SetCanvasCursor, (int visible), {
  const canvas = document.querySelector("#canvas");
  if (canvas) canvas.style.cursor = visible ? "" : "none";
});

// requestAnimationFrame, waited for through Asyncify, so that the game's own loop
// keeps its shape and the browser still paints, runs its events and keeps its rate.
// The page's script counts the frames shown and the time the game works on them.
// Once main has waited here, its return comes from a resumed call that nothing
// awaits: the program's end is handed on from there, as if main had returned at once.
EM_JS(void, WaitForAnimationFrame, (), {
  // Asyncify calls this again when it resumes the game: that call only returns.
  if (Asyncify.state == Asyncify.State.Rewinding) return Asyncify.handleSleep(function(){});
  // Handed the milliseconds the game worked since the browser last gave it its turn.
  const now = performance.now();
  if (Module["onFrame"]) Module["onFrame"](Module["drovikWoke"] ? now - Module["drovikWoke"] : 0);
  if (!Asyncify.asyncPromiseHandlers) Asyncify.whenDone().then(function(status) { exit(status); });
  Asyncify.handleSleep(function(wakeUp) {
    requestAnimationFrame(function() {
      Module["drovikWoke"] = performance.now();
      wakeUp();
    });
  });
});

}  // namespace

HWND CanvasWindow() {
  WindowImpl* w = LiveWindow(&canvasWindow);
  return w != nullptr && !w->destroyed ? w : nullptr;
}

const BYTE* HeldKeys() { return held; }

bool PageHasKeyboard() { return keyboardHere; }

void AskForFullScreen() { fullScreenAsked = true; }

void WaitForNextFrame() { WaitForAnimationFrame(); }

HMODULE GetModuleHandleA(LPCSTR /*name*/) { return &moduleTag; }

ATOM RegisterClassExA(const WNDCLASSEXA* description) {
  if (description == nullptr || description->lpszClassName == nullptr || description->lpfnWndProc == nullptr) return 0;
  if (std::strlen(description->lpszClassName) >= kClassNameSize || windowClass.inUse) return 0;
  windowClass.inUse = true;
  std::strcpy(windowClass.name, description->lpszClassName);
  windowClass.procedure = description->lpfnWndProc;
  return 1;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/) {
  if (!windowClass.inUse || className == nullptr || std::strcmp(className, windowClass.name) != 0) return FALSE;
  canvasWindow = WindowImpl{};  // the window goes with its class
  windowClass = WindowClass{};
  return TRUE;
}

HWND GetDesktopWindow() { return &desktop; }

// The canvas takes the window's size; a popup's full screen is the device's to ask for.
HWND CreateWindowExA(DWORD /*exStyle*/, LPCSTR className, LPCSTR /*windowName*/, DWORD /*style*/, int /*x*/, int /*y*/,
                     int width, int height, HWND /*parent*/, HMENU /*menu*/, HINSTANCE /*instance*/, LPVOID /*param*/) {
  if (!windowClass.inUse || className == nullptr || std::strcmp(className, windowClass.name) != 0) return nullptr;
  if (canvasWindow.inUse || width <= 0 || height <= 0) return nullptr;
  if (emscripten_set_canvas_element_size(kCanvasSelector, width, height) != EMSCRIPTEN_RESULT_SUCCESS) return nullptr;
  ListenToPage();
  canvasWindow.inUse = true;
  canvasWindow.destroyed = false;
  canvasWindow.procedure = windowClass.procedure;
  return &canvasWindow;
}

BOOL ShowWindow(HWND window, int /*command*/) {
  WindowImpl* w = LiveWindow(window);
  return w != nullptr && !w->destroyed ? TRUE : FALSE;  // the canvas is always on the page
}

BOOL DestroyWindow(HWND window) {
  WindowImpl* w = LiveWindow(window);
  if (w == nullptr || w->destroyed) return FALSE;
  w->destroyed = true;
  if (w->procedure != nullptr) w->procedure(w, WM_DESTROY, 0, 0);
  return TRUE;
}

// The page's events arrive while the browser has its turn, once a frame, and wait
// in the queue until here.
BOOL PeekMessageA(MSG* msg, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/, UINT /*removeFlags*/) {
  if (msg == nullptr) return FALSE;
  return TakeQueuedMessage(msg) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* /*msg*/) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  WindowImpl* w = LiveWindow(msg->hwnd);
  if (w == nullptr || w->destroyed || w->procedure == nullptr) return 0;
  return w->procedure(w, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

int ShowCursor(BOOL show) {
  cursorCount += show ? 1 : -1;
  SetCanvasCursor(cursorCount >= 0 ? 1 : 0);
  return cursorCount;
}

int MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT /*type*/) {
  const char* safeText = text != nullptr ? text : "";
  const char* safeCaption = caption != nullptr ? caption : "Error";
  std::fprintf(stderr, "%s: %s\n", safeCaption, safeText);
  std::fflush(stderr);
  ShowPageMessage(safeCaption, safeText);
  return 1;  // IDOK
}
