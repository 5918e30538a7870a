#pragma once
#include <cstdint>

extern int32_t AiEnabled;       // the pilots run while non-zero; initially 1
extern float TurnRate;          // radians per second; fixed at 1.0
extern int32_t TargetKeyLatch;  // set once T has cycled the target, cleared while T is up

// Reads the keyboard and applies the player's keys for this frame.
void HandlePlayerKeys();
// The same with the frame time given (the frame timer's elapsed is what HandlePlayerKeys() uses).
void HandlePlayerKeys(float dt);
