#pragma once
// Makes the process-wide objects in their fixed order: the frame timer (started),
// TargetIndicator, KeyboardHolder, Camera and the player's ship (id 1, head of
// ShipList). The program calls it once during static initialisation of its entry
// file, before main; tests build their own worlds instead.
void ConstructProcessObjects();
