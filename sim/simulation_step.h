#pragma once
// The simulation part of one frame, everything but the timer tick, the view and the
// picture. The frame update and the headless battle both run it. Its passes share
// their work among the kept threads (d3dx/slices.h) and give the results of one pass
// over each list in order, on any number of threads.

// Zeroes the counters, applies the player's keys, then the bolt pass, the pilots (while
// AiEnabled) and the ship pass, and shows the first ship.
void StepSimulation(float dt);

// Every bolt, head to tail: its view test before it moves, then its flight and hits
// (sim/bolt_pass.cpp).
void BoltPass(float dt);
// Every ship, head to tail: its view test before it moves, its fire timer, its advance
// (sim/ship_pass.cpp).
void ShipPass(float dt);
