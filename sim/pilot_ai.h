#pragma once
// The fleet's pilots: targets, attack runs and break-aways, steering and firing.
#include <cstdint>

#include "world/ship.h"

// What one steering pass decides, as bits; the turns are made in increasing bit order.
constexpr uint32_t kPitchUp = 0x1;
constexpr uint32_t kPitchDown = 0x2;
constexpr uint32_t kYawLeft = 0x4;
constexpr uint32_t kYawRight = 0x8;
constexpr uint32_t kRollRightRising = 0x10;
constexpr uint32_t kRollLeftRising = 0x20;
constexpr uint32_t kFire = 0x100;

// The decisions for a target at (x, y, z) in the ship's own frame (x right, y up, z forward).
uint32_t DecidePilotTurns(float x, float y, float z);

// One pass over ShipList: re-acquires lost targets, switches modes by distance and steers
// every ship whose aiControlled is 1. dt is the frame time in seconds.
void UpdatePilots(float dt);
// Turns an attacking ship toward its brain's target by dt radians per turn and fires
// when the target is in the gun cone.
void SteerPilot(PilotBrain* brain, Ship* ship, float dt);
