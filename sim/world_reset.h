#pragma once
// Empties the world for a fresh start without the process-wide start-up (tests, the
// headless battle): destroys every ship and bolt and puts NextShipId, PlayerShip,
// FrameStats, AiEnabled and TargetKeyLatch back to their start values. Camera,
// TargetIndicator, FleetModel and the models are left alone.
void ResetWorld();
