#pragma once
// The ship and bolt lists' order in arrays (Objects.ShipOrder, Objects.BoltOrder), kept
// from frame to frame, so that a pass cuts an array into slices instead of walking a
// list. A kept order takes in what was appended at the list's tail since; after any
// other change it walks the list again.
#include <vector>

#include "world/game_state.h"

// Objects.ShipOrder made the order of ShipList, head first.
const std::vector<Ship*>& KeepShipOrder();
// Objects.BoltOrder made the order of BoltList, with room for the bolts the fleet can
// have in flight, and Objects.BoltOutcomes as large.
const std::vector<Bolt*>& KeepBoltOrder();

// After the frame has unlinked and freed the ships or bolts whose entries it set to
// null: the kept order without them, which then holds for the list again.
void DropFreedShips();
void DropFreedBolts();
