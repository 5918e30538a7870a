#pragma once
// Puts Camera on the player's ship, writes the HUD's target lines and places
// TargetIndicator 100 units ahead, shifted and rolled toward the target.
void UpdateCockpitView();
