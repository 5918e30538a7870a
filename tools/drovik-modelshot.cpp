// drovik-modelshot [assets folder] [output folder] [icons folder]: draws each of
// the demo's models on the OpenGL device, the way the game draws it, and writes one
// picture per model ("falc.png", "ti.png", "bolt.png") into the output folder, and
// the game's icon, the fighter on a transparent background, at 48, 128 and 256
// pixels ("drovik-48.png", ...) into the icons folder. The folders default to
// "assets", "docs" and "packaging/icons". It draws on SDL's offscreen driver unless SDL_VIDEODRIVER
// names another, so the pictures do not depend on the display at hand.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/d3dx_math.h"
#include "platform/device_readback.h"
#include "platform/win32.h"
#include "render/graphics.h"
#include "render/model.h"
#include "render/scene_render.h"
#include "tools/assetgen/png_writer.h"
#include "tools/picture_scale.h"
#include "tools/tool_options.h"

namespace {

constexpr const char* kUsage =
    "usage: drovik-modelshot [assets folder] [output folder] [icons folder]\n"
    "Draws each of the demo's models the way the game draws it and writes falc.png,\n"
    "ti.png and bolt.png into the output folder, and the game's icon drovik-48.png,\n"
    "drovik-128.png and drovik-256.png into the icons folder. The folders default to\n"
    "assets, docs and packaging/icons.\n";

constexpr const char* kClassName = "DROVIKMODELSHOT";
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
// The middle of the window: the models fill it without the empty margins.
constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 360;
constexpr D3DCOLOR kBackground = 0xFF000000;  // the game's sky
// The icon is cut from the square middle of the window, drawn on black and on white.
constexpr int kIconPictureSize = 480;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr int kIconSizes[] = {48, 128, 256};

struct Shot {
  const char* model;    // file in the assets folder
  const char* picture;  // file in the output folder
  Vec3 eye;             // in the model's own frame: +x right, +y up, +z forward
  Vec3 target;
  bool lit;   // the fleet is lit; bolts and the indicator are not
  bool bolt;  // loaded as the bolt model, not as a progressive mesh
  bool icon;  // written as the icons, not as a picture
};

// Eyes chosen so that each model fills the picture from the side that shows it best.
constexpr Shot kShots[] = {
    // The fighter from front-left and above.
    {"falc.x", "falc.png", {-205.0f, 132.0f, 237.0f}, {0.0f, -5.0f, 0.0f}, true, false, false},
    // The indicator as the pilot sees it, from behind along +z, only nearer.
    {"ti.x", "ti.png", {0.0f, 0.0f, -8.0f}, {0.0f, 0.0f, 0.0f}, false, false, false},
    // The bolt from its -x side, a little ahead of its middle.
    {"bolt.x", "bolt.png", {-220.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 75.0f}, false, true, false},
    // The icon: the fighter from front-left and high above, so it fills a square.
    {"falc.x", "drovik", {-165.0f, 215.0f, 150.0f}, {0.0f, -5.0f, 10.0f}, true, false, true},
};

LRESULT ShotWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

Vec3 Normalized(const Vec3& v) {
  Vec3 n = v;
  n /= D3DXVec3Length(&v);
  return n;
}

// The view from eye toward target with +y kept up: the inverse of a camera
// world matrix whose rows are its right, up and forward axes and its position.
Mat4 LookAt(const Vec3& eye, const Vec3& target) {
  const Vec3 forward = Normalized(target - eye);
  const Vec3 right = Normalized(Cross(Vec3(0.0f, 1.0f, 0.0f), forward));
  const Vec3 up = Cross(forward, right);
  Mat4 camera = IdentityMatrix();
  camera.SetRow(0, right);
  camera.SetRow(1, up);
  camera.SetRow(2, forward);
  camera.SetRow(3, eye);
  Mat4 view;
  D3DXMatrixInverse(&view, nullptr, &camera);
  return view;
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// RGB, or RGBA when the picture has transparent pixels.
bool WritePng(const std::filesystem::path& file, const std::vector<BYTE>& rgba, int width, int height, bool alpha) {
  std::vector<uint8_t> pixels;
  if (alpha) {
    pixels = rgba;
  } else {
    pixels.reserve(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgba.size(); i += 4) pixels.insert(pixels.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  }
  const std::vector<uint8_t> png = assetgen::EncodePng(pixels, width, height, alpha ? 4 : 3);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

int PictureWidth(const Shot& shot) { return shot.icon ? kIconPictureSize : kPictureWidth; }
int PictureHeight(const Shot& shot) { return shot.icon ? kIconPictureSize : kPictureHeight; }

// Draws the loaded model once on `background` and reads the middle of the back buffer into rgba.
bool DrawOn(D3DCOLOR background, const Shot& shot, const Mat4& world, ID3DXBaseMesh* mesh,
            const D3DMATERIAL8* materials, IDirect3DTexture8* const* textures, DWORD materialCount,
            std::vector<BYTE>* rgba) {
  const Mat4 view = LookAt(shot.eye, shot.target);
  Render.Device->SetTransform(D3DTS_VIEW, &view);
  Render.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
  Render.Device->BeginScene();
  Render.Device->SetRenderState(D3DRS_LIGHTING, shot.lit ? TRUE : FALSE);
  DrawModel(world, mesh, materials, textures, materialCount);
  Render.Device->EndScene();
  const int width = PictureWidth(shot), height = PictureHeight(shot);
  rgba->assign(static_cast<size_t>(width) * height * 4, 0);
  const HRESULT read = ReadBackBuffer(Render.Device, (kWindowWidth - width) / 2, (kWindowHeight - height) / 2, width,
                                      height, rgba->data());
  Render.Device->Present(nullptr, nullptr, nullptr, nullptr);
  return SUCCEEDED(read);
}

// The picture of the loaded model: on the sky, or for the icon cut out of its background.
bool Draw(const Shot& shot, const Mat4& world, ID3DXBaseMesh* mesh, const D3DMATERIAL8* materials,
          IDirect3DTexture8* const* textures, DWORD materialCount, std::vector<BYTE>* rgba) {
  if (!shot.icon) return DrawOn(kBackground, shot, world, mesh, materials, textures, materialCount, rgba);
  std::vector<BYTE> onBlack, onWhite;
  if (!DrawOn(kBackground, shot, world, mesh, materials, textures, materialCount, &onBlack) ||
      !DrawOn(kWhite, shot, world, mesh, materials, textures, materialCount, &onWhite))
    return false;
  *rgba = tools::CutOut(onBlack, onWhite);
  return true;
}

// False with a message when the model or one of its textures did not load.
bool Loaded(const char* model, const std::string& reason, const ID3DXBaseMesh* mesh, IDirect3DTexture8* const* textures,
            DWORD materialCount) {
  if (!reason.empty() || mesh == nullptr || materialCount == 0) {
    std::fprintf(stderr, "drovik-modelshot: %s did not load: %s\n", model, reason.empty() ? "no mesh" : reason.c_str());
    return false;
  }
  for (DWORD i = 0; i < materialCount; ++i) {
    if (textures[i] == nullptr) {
      std::fprintf(stderr, "drovik-modelshot: %s: the texture of material %u did not load\n", model,
                   static_cast<unsigned>(i));
      return false;
    }
  }
  return true;
}

// Loads the model from the working directory (its textures are named relative to
// it), draws it and gives it back.
bool Capture(const Shot& shot, std::vector<BYTE>* rgba) {
  const Mat4 world = IdentityMatrix();
  if (shot.bolt) {
    const std::string reason = LoadBoltModel();
    const BoltModelData& m = Render.BoltModel;
    const bool ok = Loaded(shot.model, reason, m.mesh, m.textures, m.materialCount) &&
                    Draw(shot, world, m.mesh, m.materials, m.textures, m.materialCount, rgba);
    ReleaseBoltModel();
    return ok;
  }
  SceneObject object;
  const std::string reason = LoadModel(&object, shot.model);
  const bool ok = Loaded(shot.model, reason, object.mesh, object.textures, object.materialCount) &&
                  Draw(shot, world, object.mesh, object.materials, object.textures, object.materialCount, rgba);
  ReleaseModel(&object);
  return ok;
}

bool WriteFile(const std::filesystem::path& file, const std::vector<BYTE>& rgba, int width, int height, bool alpha) {
  if (WritePng(file, rgba, width, height, alpha)) return true;
  std::fprintf(stderr, "drovik-modelshot: could not write %s\n", file.c_str());
  return false;
}

// The picture as one file in `output`, or as the icons in `icons`.
bool WritePictures(const Shot& shot, const std::vector<BYTE>& rgba, const std::filesystem::path& output,
                   const std::filesystem::path& icons) {
  if (!shot.icon) {
    const std::filesystem::path file = output / shot.picture;
    if (!WriteFile(file, rgba, kPictureWidth, kPictureHeight, false)) return false;
    std::printf("%s -> %s\n", shot.model, file.c_str());
    return true;
  }
  for (int size : kIconSizes) {
    const std::filesystem::path file = icons / (std::string(shot.picture) + "-" + std::to_string(size) + ".png");
    const std::vector<BYTE> icon = tools::ScaleDown(rgba, kIconPictureSize, kIconPictureSize, size);
    if (!WriteFile(file, icon, size, size, true)) return false;
    std::printf("%s -> %s\n", shot.model, file.c_str());
  }
  return true;
}

// A fresh window and device for each model, as the game makes them at start-up.
bool Photograph(const Shot& shot, const std::filesystem::path& output, const std::filesystem::path& icons) {
  HWND window = CreateWindowExA(0, kClassName, nullptr, WS_OVERLAPPEDWINDOW, 10, 50, kWindowWidth, kWindowHeight,
                                GetDesktopWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "drovik-modelshot: no window\n");
    return false;
  }
  bool ok = CreateGraphics(window, 0) == 1;  // a failure has printed its message
  if (ok) {
    ShowWindow(window, SW_SHOWDEFAULT);
    PumpMessages();
    std::vector<BYTE> rgba;
    ok = Capture(shot, &rgba) && WritePictures(shot, rgba, output, icons);
  }
  ReleaseGraphics();
  DestroyWindow(window);
  PumpMessages();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::vector<const char*> folders =
      tools::ParseToolArguments(argc, argv, "drovik-modelshot", kUsage, 0, 3, &exitCode);
  if (exitCode >= 0) return exitCode;
  const std::filesystem::path assets = folders.size() > 0 ? folders[0] : "assets";
  const std::filesystem::path output = std::filesystem::absolute(folders.size() > 1 ? folders[1] : "docs");
  const std::filesystem::path icons = std::filesystem::absolute(folders.size() > 2 ? folders[2] : "packaging/icons");
  std::error_code error;
  for (const std::filesystem::path& folder : {output, icons}) {
    std::filesystem::create_directories(folder, error);
    if (error) {
      std::fprintf(stderr, "drovik-modelshot: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
      return 1;
    }
  }
  // The models name their textures relative to their own folder, as the game reads them.
  std::filesystem::current_path(assets, error);
  if (error) {
    std::fprintf(stderr, "drovik-modelshot: cannot enter %s: %s\n", assets.c_str(), error.message().c_str());
    return 1;
  }
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_CLASSDC;
  windowClass.lpfnWndProc = ShotWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClassName;
  RegisterClassExA(&windowClass);
  bool ok = true;
  for (const Shot& shot : kShots) ok = Photograph(shot, output, icons) && ok;
  UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
  return ok ? 0 : 1;
}
