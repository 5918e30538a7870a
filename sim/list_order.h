#pragma once
// The ship and bolt lists' order in arrays (Objects.ShipOrder, Objects.BoltOrder), kept
// from frame to frame, so that a pass cuts an array into slices instead of walking a
// list. A kept order takes in what was appended at the list's tail since; after any
// other change it walks the list again.
#include <vector>

#include "world/game_state.h"

// How many slices the frame's passes cut `count` ships or bolts into: one per 512 at
// the least, or per the smaller size a test sets. An item takes tens of nanoseconds,
// so slices finer than the loader's cost little and even out the threads' shares.
uint32_t FrameSlices(uint32_t count);

// Objects.ShipOrder made the order of ShipList, head first.
const std::vector<Ship*>& KeepShipOrder();
// Objects.BoltOrder made the order of BoltList, with room for the bolts the fleet can
// have in flight, and Objects.BoltOutcomes as large.
const std::vector<Bolt*>& KeepBoltOrder();

// After the frame has unlinked and freed the ships or bolts whose entries it set to
// null: the kept order without them, which then holds for the list again.
void DropFreedShips();
void DropFreedBolts();
