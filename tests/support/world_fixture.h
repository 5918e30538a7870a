#pragma once
// Ships for world tests, made in code; the test starts from the game's reset state and
// the reset after it empties the world again.
#include <gtest/gtest.h>

#include <vector>

#include "world/game_state.h"

class WorldTest : public testing::Test {
 protected:
  // The player's ship followed by count ships, all made by the plain construction.
  std::vector<Ship*> MakeShips(int count) {
    std::vector<Ship*> ships;
    World.PlayerShip = CreateShip();
    ships.push_back(World.PlayerShip);
    for (int i = 0; i < count; ++i) ships.push_back(CreateShip());
    return ships;
  }

  // A fleet ship as SpawnFleet leaves it, but placed by the test.
  static Ship* MakeFleetShip(const Vec3& position) {
    Ship* ship = CreateShip();
    ship->aiControlled = 1;
    ship->brain->mode = Attack;
    ship->position = position;
    ship->world.SetRow(3, position);
    return ship;
  }

  static std::vector<const Ship*> ListForward() {
    std::vector<const Ship*> out;
    for (const Ship* s = World.ShipList.head; s; s = s->next) out.push_back(s);
    return out;
  }
  static std::vector<const Ship*> ListBackward() {
    std::vector<const Ship*> out;
    for (const Ship* s = World.ShipList.tail; s; s = s->prev) out.insert(out.begin(), s);
    return out;
  }
};
