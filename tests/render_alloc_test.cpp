// Drawing a frame allocates nothing: the scene, the bolts turned to the eye and
// every HUD line go through fixed storage. This program replaces the global
// operator new and delete to count allocations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "render/cockpit_view.h"
#include "render/scene_render.h"
#include "support/scene_fixture.h"

namespace {

bool counting = false;
long allocations = 0;

void* Allocate(std::size_t size) {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

// Out of line, so that the compiler does not pair a new expression with free.
[[gnu::noinline]] void Release(void* p) { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using RenderAllocationTest = SceneFixture;

TEST_F(RenderAllocationTest, FramesWithShipsBoltsIndicatorAndHudAllocateNothing) {
  TestModel fleet, indicatorModel;
  fleet.mesh = MakeStripPMesh(&device, 25, 2);
  fleet.materialCount = 2;
  indicatorModel.mesh = MakeStripPMesh(&device, 2);
  indicatorModel.LendTo(&indicator);
  ID3DXMesh* boltMesh = MakeStripMesh(&device, 1);
  BoltModel = {boltMesh, fleet.materials, fleet.textures, 1};
  for (int i = 0; i < 20; ++i) AddShip({50.0f * i, 0, 1000}, &fleet);
  for (int i = 0; i < 10; ++i) AddBolt({10.0f * i, 5, 300}, {1, 0, 0}, {0, 1, 0}, {0.6f, 0, 0.8f});
  PlayerShip->target = ShipList.tail;
  FrameStats = {25, 21, 10, 200, 3, 1};
  timer.elapsed = 1.0f / 60.0f;

  allocations = 0;
  counting = true;
  for (int frame = 0; frame < 30; ++frame) {  // refreshes the frame rate twice on the way
    device.ClearLog();                        // keeps the log's reserved room
    UpdateCockpitView();
    RenderFrame(Camera);
  }
  counting = false;

  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(device.Calls(DeviceCall::DrawText).size(), 12u) << "the HUD was drawn";
  EXPECT_GT(device.Calls(DeviceCall::DrawSubset).size(), 40u) << "the scene was drawn";
  boltMesh->Release();
  BoltModel = BoltModelData{};
}

}  // namespace
