#include "sim/pilot_ai.h"

#include <array>
#include <cmath>
#include <vector>

#include "d3dx/slices.h"
#include "sim/list_order.h"
#include "world/game_state.h"

namespace {

constexpr uint32_t kFetchAhead = 8;  // pilots

// Squared distances; both are exact in single precision.
constexpr float kBreakAwayInside = 4000000.0f;
constexpr float kAttackBeyond = 64000000.0f;

// Tangents of the cone half-angles about the nose.
constexpr double kFireCone = 0.01;
constexpr double kNoTurnCone = 0.005;
// Bearing thresholds: turn beyond 0.2, roll beyond 0.4.
constexpr double kTurnBearing = 0.2;
constexpr double kRollBearing = 0.4;

double SquaredDistance(const Ship* a, const Ship* b) {
  const Vec3 d = b->position - a->position;
  return static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z;
}

// The first ship after the head that is not the seeker; null when there is none.
Ship* AcquireTarget(const Ship* seeker) {
  for (Ship* s = World.ShipList.head ? World.ShipList.head->next : nullptr; s; s = s->next)
    if (s != seeker) return s;
  return nullptr;
}

}  // namespace

uint32_t DecidePilotTurns(float x, float y, float z) {
  // Distance from the line of flight and the bearing about the nose, all in single precision.
  const float lateral = std::sqrt(x * x + y * y);
  uint32_t bits = 0;
  if (z * kFireCone > lateral) bits |= kFire;
  if (z * kNoTurnCone > lateral) return bits;

  // Outside the no-turn cone a zero lateral distance means the target sits on the
  // line of flight behind (or on) the ship: it has no bearing, so pull up.
  if (!(lateral != 0.0f)) return bits | kPitchUp;

  const float inverse = 1.0f / lateral;
  const float bx = x * inverse;
  const float by = y * inverse;
  if (by > kTurnBearing) bits |= kPitchUp;
  if (by < -kTurnBearing) bits |= kPitchDown;
  if (bx > kTurnBearing) bits |= kYawRight;
  if (bx < -kTurnBearing) bits |= kYawLeft;
  // Far to one side: roll toward whichever of straight above or below is nearer.
  if (bx > kRollBearing && by > 0.0f) bits |= kRollLeftRising;
  if (bx > kRollBearing && by < 0.0f) bits |= kRollRightRising;
  if (bx < -kRollBearing && by > 0.0f) bits |= kRollRightRising;
  if (bx < -kRollBearing && by < 0.0f) bits |= kRollLeftRising;
  if (!(bits & kPitchDown) && z < 0.0f) bits |= kPitchUp;
  return bits;
}

namespace {

// The switch between attack and break-away by the squared distance to the ship's target.
void SwitchMode(const Ship* ship, PilotBrain* brain) {
  const double d2 = SquaredDistance(ship, ship->target);
  if (brain->mode == Attack && d2 < kBreakAwayInside) brain->mode = BreakAway;
  if (brain->mode == BreakAway && d2 > kAttackBeyond) brain->mode = Attack;
}

// What SteerPilot decides: the turns and the fire bit, none when it does nothing.
uint32_t SteerDecision(const PilotBrain* brain, const Ship* ship) {
  if (brain->mode != Attack || !brain->target) return 0;
  const Vec3 d = brain->target->position - ship->position;
  const Vec3 right = ship->world.Row(0), up = ship->world.Row(1), forward = ship->world.Row(2);
  return DecidePilotTurns(DotRoundedOnce(d, right), DotRoundedOnce(d, up), DotRoundedOnce(d, forward));
}

// Each turn acts on the axes as the previous one left them.
void Turn(Ship* ship, uint32_t bits, float dt) {
  if (bits & kPitchUp) RotateAboutAxis(ship, -dt, 0);
  if (bits & kPitchDown) RotateAboutAxis(ship, dt, 0);
  if (bits & kYawLeft) RotateAboutAxis(ship, -dt, 1);
  if (bits & kYawRight) RotateAboutAxis(ship, dt, 1);
  if (bits & kRollRightRising) RotateAboutAxis(ship, dt, 2);
  if (bits & kRollLeftRising) RotateAboutAxis(ship, -dt, 2);
}

// One pilot's whole step.
void FlyPilot(Ship* ship, float dt) {
  PilotBrain* brain = ship->brain;
  if (brain->mode != Inactive) {
    if (!ship->target) {
      Ship* found = AcquireTarget(ship);
      ship->target = found;
      brain->target = found;
      if (!found) brain->mode = Inactive;
    }
    if (ship->target) SwitchMode(ship, brain);
  }
  SteerPilot(brain, ship, dt);
}

}  // namespace

void UpdatePilots(float dt) {
  const std::vector<Ship*>& ships = KeepShipOrder();
  PilotOutcome* outcomes = Objects.PilotOutcomes.data();
  // A pilot reads its own ship and its target's position, which no pilot changes, and
  // turns only its own ship: the pilots are flown in slices. A volley is appended to
  // BoltList and a new target is linked into the ship it names, so a pilot that fires
  // or must look for a target is flown afterwards, in list order; a volley leaves along
  // the nose as it was before the turns.
  std::array<uint32_t, kMaxSlices> first{}, count{};
  const auto n = static_cast<uint32_t>(ships.size());
  InSlices(n, FrameSlices(n), [&](uint32_t begin, uint32_t end, uint32_t slice) {
    uint32_t made = 0;
    for (uint32_t i = begin; i < end; ++i) {
      // The targets lie anywhere, and were last moved on other threads: their positions
      // are fetched a few pilots ahead.
      if (i + kFetchAhead < end) {
        const Ship* later = ships[i + kFetchAhead];
        if (const Ship* target = later->target) __builtin_prefetch(&target->position);
      }
      Ship* ship = ships[i];
      if (ship->aiControlled != 1) continue;
      PilotBrain* brain = ship->brain;
      if (brain->mode != Inactive) {
        if (!ship->target) {
          outcomes[begin + made++] = {i, kWholePilotStep};
          continue;
        }
        SwitchMode(ship, brain);
      }
      const uint32_t bits = SteerDecision(brain, ship);
      if ((bits & kFire) && VolleyReady(ship)) {
        outcomes[begin + made++] = {i, bits};
        continue;
      }
      Turn(ship, bits, dt);
    }
    first[slice] = begin;
    count[slice] = made;
  });
  for (uint32_t s = 0; s < kMaxSlices; ++s)
    for (const PilotOutcome *o = outcomes + first[s], *last = o + count[s]; o != last; ++o) {
      // The ships lie anywhere and were last written on other threads.
      if (o + kFetchAhead < last) {
        const Ship* later = ships[o[kFetchAhead].ship];
        __builtin_prefetch(later);
        __builtin_prefetch(&later->position);
        __builtin_prefetch(&later->fireTimer);
      }
      Ship* ship = ships[o->ship];
      if (o->turns == kWholePilotStep) {
        FlyPilot(ship, dt);
      } else {
        FireVolley(ship);
        Turn(ship, o->turns, dt);
      }
    }
}

void SteerPilot(PilotBrain* brain, Ship* ship, float dt) {
  const uint32_t bits = SteerDecision(brain, ship);
  // The volley leaves along the nose as it was before this pass's turns.
  if (bits & kFire) FireVolley(ship);
  Turn(ship, bits, dt);
}
