#pragma once
// Windows of a test's own on the real window backend: a class with the default
// window procedure, registered while a TestWindowClass lives; its windows go with it.
#include "platform/win32.h"

class TestWindowClass {
 public:
  explicit TestWindowClass(const char* name) : name(name) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefaultProcedure;
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);
  }
  ~TestWindowClass() { UnregisterClassA(name, nullptr); }
  TestWindowClass(const TestWindowClass&) = delete;
  TestWindowClass& operator=(const TestWindowClass&) = delete;

  // Null when the window system cannot make it (no display, say).
  HWND Create(DWORD style, int x, int y, int width, int height) const {
    return CreateWindowExA(0, name, nullptr, style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  static LRESULT DefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  const char* name;
};
