#pragma once
// The player's keys and game controller; the toggles AiEnabled, TurnRate and TargetKeyLatch are in
// world/game_state.h.

// Reads the keyboard and applies the player's keys for this frame.
void HandlePlayerKeys();
// The same with the frame time given (the frame timer's elapsed is what HandlePlayerKeys() uses).
void HandlePlayerKeys(float dt);
