#pragma once
// Windows, messages, message boxes, the cursor and the HUD's GDI font, as drovik uses them.
// The message queue itself is plain memory (message_queue.cpp); the window,
// the event pump and the message box sit on SDL2 (sdl/window.cpp) or on the page's
// canvas (web/window.cpp).
#include <cstdint>

#include "platform/d3d_types.h"

struct WindowImpl;  // one SDL window
using HWND = WindowImpl*;
using HINSTANCE = void*;
using HMODULE = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;
using LPVOID = void*;
using LPCSTR = const char*;
using LPSTR = char*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;

constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;

constexpr UINT CS_CLASSDC = 0x0040;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr int SW_SHOWDEFAULT = 10;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT MB_OK = 0x0000;

struct POINT {
  LONG x, y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

// The thread's message queue (message_queue.cpp). A fixed ring: posting to a full
// queue drops the message, except WM_QUIT, which is kept as a flag as Windows does.
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the oldest queued message without pumping the window system; the quit
// message comes only once the queue is otherwise empty. False when nothing waits.
bool TakeQueuedMessage(MSG* out);
// Empties the queue and forgets a posted quit (tests start from a clean queue).
void ResetMessageQueue();

// The GDI font: a description of the HUD font.
struct FontDescription {
  int height;
  int width;
  int weight;  // 400 normal, 700 bold
  bool italic;
  char faceName[32];
};
using HFONT = const FontDescription*;

constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

// Only the description is kept (freetype/font_description.cpp); the glyphs are made
// by D3DXCreateFont (platform/d3dx_font.h). Null on failure.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outputPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* faceName);
// Frees a description made by CreateFontA; a null font is refused.
BOOL DeleteObject(HFONT font);

// Window system (sdl/window.cpp, web/window.cpp).
HMODULE GetModuleHandleA(LPCSTR name);
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND GetDesktopWindow();
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL ShowWindow(HWND window, int command);
BOOL DestroyWindow(HWND window);
// Moves waiting window-system events into the queue, then takes one message.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int ShowCursor(BOOL show);
// Also prints "caption: text" on stderr, since there may be no display to show it on.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
