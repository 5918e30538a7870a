#include <algorithm>
#include <array>
#include <vector>

#include "d3dx/slices.h"
#include "render/visibility.h"
#include "sim/list_order.h"
#include "sim/simulation_step.h"
#include "world/game_state.h"

namespace {

constexpr uint32_t kFetchAhead = 8;  // ships, each an allocation of its own

// Its view test from eye before it moves, its fire timer, its advance; 1 when in view.
uint32_t StepShip(Ship* ship, const ViewPoint* eye, float dt) {
  uint32_t seen = 0;
  if (eye) {
    seen = InView(*ship, *eye) ? 1 : 0;
    ship->visible = static_cast<int>(seen);
  }
  ship->fireTimer += dt;
  AdvanceShip(ship, dt);
  return seen;
}

}  // namespace

void ShipPass(float dt) {
  const std::vector<Ship*>& ships = KeepShipOrder();
  const auto n = static_cast<uint32_t>(ships.size());
  // A ship's step reads only itself and the player's ship, which moves at its place in
  // the list (the first): the ships before it see it where it was, those after it
  // where it went. So it goes first, and the others in slices.
  const Ship* player = World.PlayerShip;
  ViewPoint before, after;
  uint32_t at = n;
  uint64_t visible = 0;
  if (player) {
    before = ViewFrom(*player);
    at = static_cast<uint32_t>(std::find(ships.begin(), ships.end(), player) - ships.begin());
    if (at < n) visible += StepShip(ships[at], &before, dt);
    after = ViewFrom(*player);
  }
  std::array<uint32_t, kMaxSlices> inView{};
  InSlices(n, FrameSlices(n), [&](uint32_t begin, uint32_t end, uint32_t slice) {
    uint32_t seen = 0;
    for (uint32_t i = begin; i < end; ++i) {
      if (i + kFetchAhead < end) {
        const Ship* later = ships[i + kFetchAhead];
        __builtin_prefetch(later);
        __builtin_prefetch(&later->position);
        __builtin_prefetch(&later->fireTimer);
      }
      if (i != at) seen += StepShip(ships[i], player ? (i < at ? &before : &after) : nullptr, dt);
    }
    inView[slice] = seen;
  });
  for (const uint32_t v : inView) visible += v;
  AddCount(&Frame.FrameStats.visibleObjects, visible);
  AddCount(&Frame.FrameStats.shipsUpdated, n);
}
