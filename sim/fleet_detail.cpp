#include "sim/fleet_detail.h"

#include "world/game_state.h"

namespace {

constexpr DWORD kDetailStep = 100;

}  // namespace

// Every fleet ship borrows FleetModel's one progressive mesh, so this steps that
// mesh once per fleet ship, each step from the count the previous one left.
void ChangeFleetDetail(WPARAM key) {
  if (World.ShipList.head == nullptr) return;
  for (Ship* ship = World.ShipList.head->next; ship != nullptr; ship = ship->next) {
    if (ship->mesh == nullptr) continue;  // the fleet model did not load
    const DWORD vertices = ship->mesh->GetNumVertices();
    if (key == VK_UP) {
      ship->mesh->SetNumVertices(vertices + kDetailStep);
    } else if (key == VK_DOWN && vertices >= kDetailStep + 1) {
      ship->mesh->SetNumVertices(vertices - kDetailStep);
    }
  }
}
