// Graphics set-up: the device and the HUD font on a window, and the start-up
// failures with their messages. SDL's offscreen driver stands in for a display.
#include "render/graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device_readback.h"
#include "platform/win32.h"
#include "support/test_window.h"

namespace {

constexpr const char* kClass = "GRAPHICSTEST";

class GraphicsTest : public ::testing::Test {
 protected:
  // The last argument 1 overwrites an existing value. Setting it before each test matters because
  // the test without a display unsets the variable in this same process.
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  // Also runs when an ASSERT has ended the test early, after a start-up that failed, and after the
  // test that has already released by itself, so ReleaseGraphics has to bear repeated calls.
  void TearDown() override { ReleaseGraphics(); }  // before the windows go

  HWND Window(DWORD style, int width, int height) const { return windows.Create(style, 0, 0, width, height); }

  // CreateGraphics with what it writes on stderr.
  static int Create(HWND window, int fullScreen, std::string* errors) {
    // The capture must be ended by GetCapturedStderr before the next one starts, so the result is
    // kept in a variable instead of being returned at once.
    testing::internal::CaptureStderr();
    const int result = CreateGraphics(window, fullScreen);
    *errors = testing::internal::GetCapturedStderr();
    return result;
  }

  TestWindowClass windows{kClass};
};

TEST_F(GraphicsTest, OnAWindowItMakesTheDeviceAndTheHudFont) {
  HWND window = Window(WS_OVERLAPPEDWINDOW, 640, 480);
  ASSERT_NE(window, nullptr);
  std::string errors;
  ASSERT_EQ(Create(window, 0, &errors), 1);
  EXPECT_EQ(errors.find("D3D Error"), std::string::npos);
  EXPECT_NE(Render.Direct3DObject, nullptr);
  EXPECT_NE(Render.Device, nullptr);
  EXPECT_NE(Render.HudFont, nullptr);
  // ASSERT rather than EXPECT, because the next lines read through this pointer.
  ASSERT_NE(Render.HudGdiFont, nullptr);
  EXPECT_EQ(Render.HudGdiFont->height, 12);
  EXPECT_EQ(Render.HudGdiFont->width, 8);
  EXPECT_EQ(Render.HudGdiFont->weight, FW_BOLD);
  EXPECT_FALSE(Render.HudGdiFont->italic);
  EXPECT_STREQ(Render.HudGdiFont->faceName, "Verdana");
  ReleaseGraphics();
  EXPECT_EQ(Render.Device, nullptr);
  EXPECT_EQ(Render.Direct3DObject, nullptr);
  EXPECT_EQ(Render.HudFont, nullptr) << "the font goes with its device";
  EXPECT_EQ(Render.HudGdiFont, nullptr);
}

TEST_F(GraphicsTest, FullScreenDrawsAt1024By768) {
  HWND window = Window(WS_POPUP | WS_VISIBLE, 1024, 768);
  ASSERT_NE(window, nullptr);
  std::string errors;
  ASSERT_EQ(Create(window, 1, &errors), 1);
  // The colour is ARGB: red 0x10, green 0x20, blue 0x30. The checks below find red in byte 0 and
  // blue in byte 2.
  Render.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  BYTE corner[4] = {};
  // (1023, 767) is the last pixel of a 1024 by 768 back buffer, so reading it shows the buffer is
  // at least that large.
  ASSERT_EQ(ReadBackBuffer(Render.Device, 1023, 767, 1, 1, corner), S_OK);
  EXPECT_EQ(corner[0], 0x10);
  EXPECT_EQ(corner[2], 0x30);
  BYTE outside[4];
  // One column further right must fail, which fixes the width at exactly 1024. Only the return
  // code counts here; the bytes are not looked at.
  EXPECT_LT(ReadBackBuffer(Render.Device, 1024, 0, 1, 1, outside), 0);
}

TEST_F(GraphicsTest, WithoutAWindowTheDeviceCannotBeMade) {
  std::string errors;
  // The offscreen driver from SetUp is still in place, so the D3D object can be made and only the
  // device step fails for want of a window.
  EXPECT_EQ(Create(nullptr, 0, &errors), 0);
  EXPECT_NE(errors.find("D3D Error: Could not create 3D device"), std::string::npos) << errors;
  EXPECT_EQ(Render.Device, nullptr);
  EXPECT_EQ(Render.Direct3DObject, nullptr) << "released on the way out";
}

TEST_F(GraphicsTest, WithoutADisplayNoD3DObjectCanBeMade) {
  // With the driver choice and both display variables gone, SDL has no X11 or Wayland display to
  // open. SetUp puts the driver back for the next test.
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string errors;
  EXPECT_EQ(Create(nullptr, 0, &errors), 0);
  EXPECT_NE(errors.find("D3D Error: Could not create D3D object"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Could not create 3D device"), std::string::npos) << "exactly one message";
  EXPECT_EQ(Render.Direct3DObject, nullptr);
  EXPECT_EQ(Render.Device, nullptr);
}

}  // namespace
