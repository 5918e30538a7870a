// The keyboard snapshot: the foreground rules with the real SDL keyboard under
// our own Xvfb (keys pressed with xdotool), the scan-code table, and the
// release rules.
#include "app/keyboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "platform/sdl/keymap.h"
#include "platform/win32.h"
#include "support/test_window.h"

namespace {

// An X server of our own on a display number it picks itself.
class Xvfb {
 public:
  // Starts the server as a child process and waits until it writes its display number into a pipe.
  // If the pipe, the fork or the server fails, the display name stays empty, and the fixture
  // checks for that.
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // The write end stays open across exec, so its number can be handed to the server as the
      // place to report to.
      const std::string fd = std::to_string(fds[1]);
      // -noreset: the server stays as it is when its last client leaves, so that a
      // case starting just as the previous one (or an xdotool) disconnects finds it.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit skips the exit handlers and buffered output copied
      // from the parent, and closing the pipe ends the parent's wait.
      _exit(127);
    }
    // The parent must drop its own write end. While it stayed open, a child that died would never
    // show up as end of file and the read below would block for ever.
    close(fds[1]);
    char number[16] = {};
    size_t got = 0;
    while (got < sizeof number - 1) {
      // Reads byte by byte up to the newline, keeping one place for the terminator: "99" and a
      // newline become display ":99".
      const ssize_t n = read(fds[0], number + got, 1);
      if (n <= 0 || number[got] == '\n') break;
      ++got;
    }
    close(fds[0]);
    number[got] = '\0';
    if (got > 0) display = std::string(":") + number;
  }
  ~Xvfb() {
    // The check matters beyond a failed start: kill with -1 would signal every process this user
    // may signal. Waiting afterwards reaps the child and makes sure the server is gone.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  const std::string& Display() const { return display; }

 private:
  pid_t pid = -1;
  std::string display;  // empty when the server did not start
};

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Pumps the window system until the condition holds or two seconds have passed.
bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The condition is tried after each pump, about every 10 ms, and may be called many times, so it
  // has to bear repetition. The steady clock keeps the limit right if the system time changes.
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    usleep(10000);
  }
  return false;
}

// False also when the shell cannot find xdotool, since the exit status is then not zero.
bool Xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

constexpr const char* kClass = "KEYBOARDTEST";

class ForegroundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new Xvfb;
    if (server->Display().empty()) return;
    // The display has to be set, and a driver chosen by name cleared, before the first window is
    // created, so that SDL connects to this server with its real keyboard.
    setenv("DISPLAY", server->Display().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    windows = new TestWindowClass(kClass);
    game = windows->Create(WS_OVERLAPPEDWINDOW, 10, 50, 320, 240);
    other = windows->Create(WS_OVERLAPPEDWINDOW, 400, 50, 320, 240);
  }
  static void TearDownTestSuite() {
    delete windows;  // the windows go before their server
    windows = nullptr;
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
    ASSERT_NE(game, nullptr);
    ASSERT_NE(other, nullptr);
    Input.KeyboardHolder = &holder;
  }
  void TearDown() override {
    Input.KeyboardHolder->ReleaseKeyboard();
    Input.KeyboardHolder = nullptr;
    Xdotool("keyup a");
  }

  // True when a read right now succeeds.
  static bool ReadSucceeds() {
    return SUCCEEDED(Input.KeyboardDevice->GetDeviceState(sizeof Input.KeyState, Input.KeyState));
  }

  static void Focus(HWND window) {
    ShowWindow(window, SW_SHOWDEFAULT);
    // The first read after the focus arrives fails and acquires; the next one reads.
    ASSERT_TRUE(PumpUntil([] {
      Input.KeyboardHolder->ReadKeyboard();
      return ReadSucceeds();
    })) << "the window never got the keyboard";
  }

  static Xvfb* server;
  static TestWindowClass* windows;
  static HWND game;
  static HWND other;
  KeyboardHolderType holder;
};

Xvfb* ForegroundTest::server = nullptr;
TestWindowClass* ForegroundTest::windows = nullptr;
HWND ForegroundTest::game = nullptr;
HWND ForegroundTest::other = nullptr;

TEST_F(ForegroundTest, WithoutTheKeyboardFocusReadsFailAndLeaveTheSnapshot) {
  ShowWindow(game, 0);
  ShowWindow(other, 0);
  Pump();
  Input.KeyboardHolder->CreateKeyboard(GetModuleHandleA(nullptr), game);
  ASSERT_NE(Input.KeyboardDevice, nullptr);
  Input.KeyState[DIK_K] = 0x80;
  Input.KeyboardHolder->ReadKeyboard();
  EXPECT_EQ(Input.KeyState[DIK_K], 0x80) << "a failed read leaves the snapshot alone";
  EXPECT_TRUE(FAILED(Input.KeyboardDevice->Acquire()));
  EXPECT_FALSE(ReadSucceeds());
}

TEST_F(ForegroundTest, WithTheFocusReadsDeliverTheKeysHeldDown) {
  Input.KeyboardHolder->CreateKeyboard(GetModuleHandleA(nullptr), game);
  Focus(game);
  EXPECT_EQ(Input.KeyState[DIK_A], 0);
  ASSERT_TRUE(Xdotool("keydown a"));
  EXPECT_TRUE(PumpUntil([] {
    Input.KeyboardHolder->ReadKeyboard();
    return KeyDown(DIK_A);
  }));
  for (int code = 0; code < 256; ++code) {
    if (code == DIK_A) continue;
    EXPECT_EQ(Input.KeyState[code], 0) << "code " << code;
  }
  ASSERT_TRUE(Xdotool("keyup a"));
  EXPECT_TRUE(PumpUntil([] {
    Input.KeyboardHolder->ReadKeyboard();
    return !KeyDown(DIK_A);
  }));
}

TEST_F(ForegroundTest, LosingTheFocusKeepsTheLastSnapshotUntilTheFocusComesBack) {
  Input.KeyboardHolder->CreateKeyboard(GetModuleHandleA(nullptr), game);
  Focus(game);
  ASSERT_TRUE(Xdotool("keydown a"));
  ASSERT_TRUE(PumpUntil([] {
    Input.KeyboardHolder->ReadKeyboard();
    return KeyDown(DIK_A);
  }));

  ShowWindow(other, SW_SHOWDEFAULT);  // takes the keyboard away
  ASSERT_TRUE(PumpUntil([] { return !ReadSucceeds(); }));
  ASSERT_TRUE(Xdotool("keyup a"));
  Pump();
  Input.KeyboardHolder->ReadKeyboard();
  EXPECT_TRUE(KeyDown(DIK_A)) << "reads in the background fail and keep what was read last";

  Focus(game);
  EXPECT_FALSE(KeyDown(DIK_A)) << "the first read back in the foreground gives the keys as they are";
}

// A tap that begins and ends between two reads, as at a few frames per second: the
// snapshot alone would show the key up, the buffered press makes it down for one read.
TEST_F(ForegroundTest, ATapBetweenTwoReadsIsDownInTheNextReadOnly) {
  Input.KeyboardHolder->CreateKeyboard(GetModuleHandleA(nullptr), game);
  Focus(game);
  Input.KeyboardHolder->ReadKeyboard();
  ASSERT_FALSE(KeyDown(DIK_T));

  ASSERT_TRUE(Xdotool("key t"));
  // Pumped without reads until the release has come, as within one long frame.
  bool released = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!released && std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) released |= msg.message == WM_KEYUP && msg.wParam == 'T';
    usleep(10000);
  }
  ASSERT_TRUE(released) << "the release never came";
  ASSERT_TRUE(ReadSucceeds());
  EXPECT_FALSE(KeyDown(DIK_T)) << "the snapshot: T is up again";

  Input.KeyboardHolder->ReadKeyboard();
  EXPECT_TRUE(KeyDown(DIK_T)) << "the read after the tap counts it";
  for (int code = 0; code < 256; ++code) {
    if (code != DIK_T) {
      EXPECT_EQ(Input.KeyState[code] & 0x80, 0) << "code " << code;
    }
  }
  Input.KeyboardHolder->ReadKeyboard();
  EXPECT_FALSE(KeyDown(DIK_T)) << "and only that read";
}

TEST(KeyboardRelease, AFailedCreateLeavesNothingAndReleaseIsHarmlessAfterIt) {
  KeyboardHolderType holder;
  std::memset(Input.KeyState, 0, sizeof Input.KeyState);
  holder.CreateKeyboard(GetModuleHandleA(nullptr), nullptr);  // no window to cooperate with
  EXPECT_EQ(Input.DirectInputObject, nullptr);
  EXPECT_EQ(Input.KeyboardDevice, nullptr);
  holder.ReleaseKeyboard();
  holder.ReleaseKeyboard();
  Input.KeyState[DIK_ESCAPE] = 0x80;
  holder.ReadKeyboard();  // no device: the snapshot stays as it is
  EXPECT_EQ(Input.KeyState[DIK_ESCAPE], 0x80);
  Input.KeyState[DIK_ESCAPE] = 0;
}

TEST(KeyboardSnapshot, OnlyBitSevenMeansDown) {
  for (BYTE value : {BYTE{0x80}, BYTE{0xFF}, BYTE{0x7F}, BYTE{0x00}}) {
    Input.KeyState[DIK_W] = value;
    EXPECT_EQ(KeyDown(DIK_W), (value & 0x80) != 0) << int{value};
  }
  Input.KeyState[DIK_W] = 0;
}

// SDL scancodes are USB HID usage numbers.
struct ScanCase {
  int scancode;
  BYTE dik;
  const char* key;
};

TEST(ScanCodeTable, KeysOfThePlayerControlsAndTheirNeighbours) {
  const ScanCase cases[] = {
      {41, DIK_ESCAPE, "Escape"},
      {14, DIK_K, "K"},
      {16, DIK_M, "M"},
      {225, DIK_LSHIFT, "Left Shift"},
      {43, DIK_TAB, "Tab"},
      {4, DIK_A, "A"},
      {7, DIK_D, "D"},
      {26, DIK_W, "W"},
      {22, DIK_S, "S"},
      {23, DIK_T, "T"},
      {224, DIK_LCONTROL, "Left Control"},
      {30, 0x02, "1"},
      {39, 0x0B, "0"},
      {58, 0x3B, "F1"},
      {69, 0x58, "F12"},
      {82, 0xC8, "Up"},
      {81, 0xD0, "Down"},
      {80, 0xCB, "Left"},
      {79, 0xCD, "Right"},
      {229, 0x36, "Right Shift"},
      {228, 0x9D, "Right Control"},
      {226, 0x38, "Left Alt"},
      {230, 0xB8, "Right Alt"},
      {44, 0x39, "Space"},
      {40, 0x1C, "Return"},
      {88, 0x9C, "Keypad Enter"},
      {98, 0x52, "Keypad 0"},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(DikFromScancode(c.scancode), c.dik) << c.key;
  // Scancodes outside the table, below or above, give 0, which stands for no key.
  EXPECT_EQ(DikFromScancode(-1), 0);
  EXPECT_EQ(DikFromScancode(100000), 0);
}

TEST(ScanCodeTable, EveryLetterDigitAndFunctionKeyHasItsOwnCode) {
  // One set spans all the ranges below, so a code shared between, say, a letter and a keypad key
  // is caught as well as one within a range.
  std::set<BYTE> seen;
  auto expectNew = [&](int scancode) {
    const BYTE dik = DikFromScancode(scancode);
    EXPECT_NE(dik, 0) << "scancode " << scancode;
    EXPECT_TRUE(seen.insert(dik).second) << "scancode " << scancode << " shares DIK " << int{dik};
  };
  for (int s = 4; s <= 29; ++s) expectNew(s);     // A to Z
  for (int s = 30; s <= 39; ++s) expectNew(s);    // 1 to 0
  for (int s = 58; s <= 69; ++s) expectNew(s);    // F1 to F12
  for (int s = 73; s <= 82; ++s) expectNew(s);    // Insert to Up
  for (int s = 84; s <= 99; ++s) expectNew(s);    // the keypad
  for (int s = 224; s <= 231; ++s) expectNew(s);  // the modifiers
}

struct VirtualKeyCase {
  int keycode;
  int scancode;
  WPARAM vk;
  const char* key;
};

TEST(VirtualKeys, KeyDownMessagesCarryWindowsCodes) {
  // SDL builds such a keycode from the scancode with this bit set, so Up is 82 | 1 << 30, well
  // clear of any character.
  constexpr int kScancodeKey = 1 << 30;  // SDL's keycodes for keys without a character
  // Letters follow the character, not the key's place: scancode 4 gives A or Q depending on the
  // keycode, always as the upper-case code. The Shift and Control rows expect the codes Windows
  // uses for either side.
  const VirtualKeyCase cases[] = {
      {82 | kScancodeKey, 82, VK_UP, "Up"},
      {81 | kScancodeKey, 81, VK_DOWN, "Down"},
      {80 | kScancodeKey, 80, VK_LEFT, "Left"},
      {27, 41, VK_ESCAPE, "Escape"},
      {'a', 4, 'A', "A"},
      {'q', 4, 'Q', "Q on the A key of a French keyboard"},
      {'7', 36, '7', "7"},
      {58 | kScancodeKey, 58, 0x70, "F1"},
      {225 | kScancodeKey, 225, 0x10, "Left Shift"},
      {228 | kScancodeKey, 228, 0x11, "Right Control"},
      {9, 43, 0x09, "Tab"},
  };
  for (const VirtualKeyCase& c : cases) EXPECT_EQ(VirtualKeyFromKey(c.keycode, c.scancode), c.vk) << c.key;
}

}  // namespace
