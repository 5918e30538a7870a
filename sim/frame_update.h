#pragma once
// One frame: the timer tick, the simulation step, the cockpit view and the picture.
void UpdateFrame();
