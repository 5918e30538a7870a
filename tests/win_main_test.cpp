// The window procedure: the destroy message ends the loop, and Up and Down step
// the fleet's one shared progressive mesh once per fleet ship.
#include "entry/win_main.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/scene_fixture.h"
#include "support/world_fixture.h"

namespace {

constexpr DWORD kStripQuads = 300;  // 602 vertices at full detail

class WindowProcTest : public WorldTest {
 protected:
  void SetUp() override {
    fleetMesh = MakeStripPMesh(nullptr, kStripQuads);
    playerMesh = MakeStripPMesh(nullptr, kStripQuads);
    ASSERT_NE(fleetMesh, nullptr);
    ASSERT_NE(playerMesh, nullptr);
  }
  void TearDown() override {
    // The ships only borrow the meshes; the reset after the test destroys them.
    fleetMesh->Release();
    playerMesh->Release();
  }

  // The player's ship with a mesh of its own, then fleet ships sharing one mesh.
  void MakeFleet(int fleetShips) {
    std::vector<Ship*> ships = MakeShips(fleetShips);
    ships[0]->mesh = playerMesh;
    for (size_t i = 1; i < ships.size(); ++i) ships[i]->mesh = fleetMesh;
  }

  static LRESULT Press(WPARAM key) { return WindowProc(nullptr, WM_KEYDOWN, key, 0); }

  ID3DXPMesh* fleetMesh = nullptr;
  ID3DXPMesh* playerMesh = nullptr;
};

TEST_F(WindowProcTest, DestroyPostsTheQuitMessage) {
  EXPECT_EQ(WindowProc(nullptr, WM_DESTROY, 0, 0), 0);
  MSG msg{};
  ASSERT_TRUE(TakeQueuedMessage(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(WindowProcTest, UpAsksForAHundredMoreVerticesOncePerFleetShip) {
  MakeFleet(3);
  ASSERT_LE(fleetMesh->GetMinVertices(), 200u);
  ASSERT_GE(fleetMesh->GetMaxVertices(), 500u);
  fleetMesh->SetNumVertices(200);
  Press(VK_UP);
  EXPECT_EQ(fleetMesh->GetNumVertices(), 500u);
  Press(VK_UP);  // 600, then the 602 of full detail twice
  EXPECT_EQ(fleetMesh->GetNumVertices(), fleetMesh->GetMaxVertices());
}

TEST_F(WindowProcTest, DownStepsByAHundredUntilAHundredOrLessAndThenStops) {
  MakeFleet(4);
  Press(VK_DOWN);  // 602, 502, 402, 302, 202
  EXPECT_EQ(fleetMesh->GetNumVertices(), 202u);
  Press(VK_DOWN);  // 202, 102, 2 (or the mesh's minimum), then no more
  const DWORD floor = std::max<DWORD>(2, fleetMesh->GetMinVertices());
  EXPECT_EQ(fleetMesh->GetNumVertices(), floor);
  Press(VK_DOWN);
  EXPECT_EQ(fleetMesh->GetNumVertices(), floor);
}

TEST_F(WindowProcTest, OtherKeysChangeNothingAndReachTheDefaultHandling) {
  MakeFleet(3);
  fleetMesh->SetNumVertices(300);
  for (WPARAM key : {VK_LEFT, VK_RIGHT, VK_ESCAPE, WPARAM{'K'}}) {
    EXPECT_EQ(Press(key), DefWindowProcA(nullptr, WM_KEYDOWN, key, 0));
    EXPECT_EQ(fleetMesh->GetNumVertices(), 300u);
  }
}

TEST_F(WindowProcTest, ThePlayersShipIsPassedOver) {
  MakeFleet(0);
  playerMesh->SetNumVertices(300);
  Press(VK_UP);
  Press(VK_DOWN);
  EXPECT_EQ(playerMesh->GetNumVertices(), 300u);
}

TEST_F(WindowProcTest, FleetShipsWithoutAModelArePassedOver) {
  MakeFleet(2);
  World.ShipList.tail->mesh = nullptr;
  fleetMesh->SetNumVertices(300);
  Press(VK_UP);
  EXPECT_EQ(fleetMesh->GetNumVertices(), 400u);
}

}  // namespace
