// Drawing a frame allocates nothing: the scene, the bolts turned to the eye and
// every HUD line go through fixed storage.
#include <gtest/gtest.h>

#include "render/cockpit_view.h"
#include "render/scene_render.h"
#include "support/allocation_counter.h"
#include "support/scene_fixture.h"

namespace {

using RenderAllocationTest = SceneFixture;

TEST_F(RenderAllocationTest, FramesWithShipsBoltsIndicatorAndHudAllocateNothing) {
  TestModel fleet, indicatorModel;
  fleet.mesh = MakeStripPMesh(&device, 25, 2);
  fleet.materialCount = 2;
  indicatorModel.mesh = MakeStripPMesh(&device, 2);
  indicatorModel.LendTo(&indicator);
  ID3DXMesh* boltMesh = MakeStripMesh(&device, 1);
  Render.BoltModel = {boltMesh, fleet.materials, fleet.textures, 1};
  for (int i = 0; i < 20; ++i) AddShip({50.0f * i, 0, 1000}, &fleet);
  for (int i = 0; i < 10; ++i) AddBolt({10.0f * i, 5, 300}, {1, 0, 0}, {0, 1, 0}, {0.6f, 0, 0.8f});
  World.PlayerShip->target = World.ShipList.tail;
  Frame.FrameStats = {25, 21, 10, 200, 3, 1};
  timer.elapsed = 1.0f / 60.0f;

  int allocations = 0;
  {
    CountAllocations counter;
    for (int frame = 0; frame < 30; ++frame) {  // refreshes the frame rate twice on the way
      device.ClearLog();                        // keeps the log's reserved room
      UpdateCockpitView();
      RenderFrame(Objects.Camera);
    }
    allocations = counter.count();
  }

  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(device.Calls(DeviceCall::DrawText).size(), 12u) << "the HUD was drawn";
  EXPECT_GT(device.Calls(DeviceCall::DrawSubset).size(), 40u) << "the scene was drawn";
  boltMesh->Release();
}

}  // namespace
