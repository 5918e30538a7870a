#include "entry/win_main.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "app/config.h"
#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "platform/player_notice.h"
#include "render/graphics.h"
#include "render/model.h"
#include "render/scene_render.h"
#include "sim/fleet_detail.h"
#include "sim/frame_update.h"
#include "world/game_state.h"
#include "world/random.h"

namespace {

constexpr const char* kClassName = "DROVIK";
// A model that did not load: said on standard error at once, and kept as a line
// of `unloaded` for the player's notice.
void NoteLoad(const char* fileName, const std::string& reason, std::string* unloaded) {
  if (reason.empty()) return;
  std::fprintf(stderr, "drovik: %s: %s\n", fileName, reason.c_str());
  *unloaded += std::string(fileName) + ": " + reason + "\n";
}

void ShowUnloadedModels(const std::string& unloaded) {
  const std::string text = "These models did not load, and the game runs without them:\n\n" + unloaded;
  ShowPlayerNotice("drovik", text.c_str());
}

}  // namespace

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_KEYDOWN:
      ChangeFleetDetail(wParam);
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/, int /*showCommand*/) {
  // The settings, from drovik.cfg if one can be read.
  LoadConfig();

  // The window class, whose procedure handles the quit and the detail keys.
  HMODULE module = GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXA);
  windowClass.style = CS_CLASSDC;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = module;
  windowClass.lpszClassName = kClassName;
  RegisterClassExA(&windowClass);

  // The window: a 640 x 480 one at (10, 50), or a 1024 x 768 full-screen popup without a cursor.
  HWND window = nullptr;
  if (Settings.FullScreen == 0) {
    window = CreateWindowExA(0, kClassName, nullptr, WS_OVERLAPPEDWINDOW, 10, 50, 640, 480, GetDesktopWindow(), nullptr,
                             module, nullptr);
  } else {
    window = CreateWindowExA(0, kClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr, instance,
                             nullptr);
    ShowCursor(FALSE);
  }

  // The graphics device; without it there is nothing to run.
  if (!CreateGraphics(window, Settings.FullScreen)) return -1;

  // The keyboard is made for the window before the window comes up.
  if (Input.KeyboardHolder != nullptr) Input.KeyboardHolder->CreateKeyboard(instance, window);
  Input.ControllerDevices = OpenGameControllers(instance, window);
  ShowWindow(window, SW_SHOWDEFAULT);

  // The indicator's model, the player's hull and speed, the fleet's shared model, then
  // the fleet from a clock-seeded generator, its targets and the bolts' model.
  std::string unloaded;
  if (Objects.TargetIndicator != nullptr) NoteLoad("ti.x", LoadModel(Objects.TargetIndicator, "ti.x"), &unloaded);
  if (World.PlayerShip != nullptr) {
    World.PlayerShip->hull = 65000.0f;
    World.PlayerShip->speed = 4000.0f;
  }
  Objects.FleetModel = new (std::nothrow) SceneObject;
  if (Objects.FleetModel != nullptr)
    NoteLoad(Settings.ModelName, LoadModel(Objects.FleetModel, Settings.ModelName), &unloaded);
  SeedRand(static_cast<uint32_t>(std::time(nullptr)));
  char making[kHudTextSize];
  std::snprintf(making, sizeof making, "making %d ships...", static_cast<int>(Settings.ShipCount));
  const char* const makingLines[] = {making};
  RenderWordsPicture(makingLines, 1);
  Settings.ShipCount = SpawnFleet(Settings.ShipCount, Objects.FleetModel);  // fewer when memory ran out
  AssignTargets(Settings.ShipCount);
  NoteLoad(kBoltModelFile, LoadBoltModel(), &unloaded);
  // With a large fleet the first picture takes seconds, the more on a software renderer.
  char made[kHudTextSize];
  std::snprintf(made, sizeof made, "made %d ships", static_cast<int>(Settings.ShipCount));
  const char* const drawingLines[] = {made, "drawing them..."};
  RenderWordsPicture(drawingLines, 2);

  // A first picture, then a tick, so that the first frame's dt leaves out the start-up
  // and the time the player takes to read of models that did not load. A box over a
  // full-screen device would take its focus and lose the device, which the game never
  // resets: there the player reads it when the desktop is back, after the game.
  RenderFrame(Objects.Camera);
  if (!unloaded.empty() && Settings.FullScreen == 0) ShowUnloadedModels(unloaded);
  if (Objects.Timer != nullptr) TickTimer(Objects.Timer);

  // Every waiting message is handled before the next frame; frames run back to back.
  MSG msg{};
  while (msg.message != WM_QUIT) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      UpdateFrame();
    }
  }

  // Shut-down, in this order.
  ReleaseGraphics();
  if (!unloaded.empty() && Settings.FullScreen != 0) {
    ShowCursor(TRUE);  // hidden since the window was made
    ShowUnloadedModels(unloaded);
  }
  if (Input.KeyboardHolder != nullptr) {
    Input.KeyboardHolder->ReleaseKeyboard();
    delete Input.KeyboardHolder;
    Input.KeyboardHolder = nullptr;
  }
  delete Input.ControllerDevices;
  Input.ControllerDevices = nullptr;
  if (Objects.Timer != nullptr) {
    delete Objects.Timer;
    Objects.Timer = nullptr;
  }
  DestroyAllShips();
  World.PlayerShip = nullptr;
  // The models' textures keep the device alive: given back here, the device
  // goes before the process does, not in the middle of its exit.
  if (Objects.FleetModel != nullptr) ReleaseModel(Objects.FleetModel);
  if (Objects.TargetIndicator != nullptr) ReleaseModel(Objects.TargetIndicator);
  ReleaseBoltModel();
  UnregisterClassA(kClassName, module);
  return 0;
}
