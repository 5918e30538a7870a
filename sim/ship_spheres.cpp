#include "sim/ship_spheres.h"

#include "platform/contract.h"

namespace {

// Ships tested at once without a branch; a block that holds a hit is then searched one by one.
constexpr size_t kBlock = 16;

}  // namespace

void GatherShipSpheres(ShipSpheres* spheres) {
  size_t n = 0;
  for (const Ship* ship = ShipList.head; ship; ship = ship->next) ++n;
  if (spheres->ships.size() < n) {
    spheres->x.resize(n);
    spheres->y.resize(n);
    spheres->z.resize(n);
    spheres->radiusSquared.resize(n);
    spheres->ships.resize(n);
  }
  size_t i = 0;
  for (Ship* ship = ShipList.head; ship; ship = ship->next, ++i) {
    spheres->x[i] = ship->position.x;
    spheres->y[i] = ship->position.y;
    spheres->z[i] = ship->position.z;
    spheres->radiusSquared[i] = ship->radius * ship->radius;
    spheres->ships[i] = ship;
  }
  spheres->count = n;
}

size_t FindSphereHit(const ShipSpheres& spheres, size_t from, const Vec3& end) {
  DROVIK_ASSERT(from <= spheres.count && spheres.count <= spheres.ships.size(),
                "the sphere index is past the gathered ships");
  const float* x = spheres.x.data();
  const float* y = spheres.y.data();
  const float* z = spheres.z.data();
  const float* r2 = spheres.radiusSquared.data();
  const size_t n = spheres.count;
  const float ex = end.x, ey = end.y, ez = end.z;
  size_t i = from;
  for (; i + kBlock <= n; i += kBlock) {
    int any = 0;
    for (size_t k = 0; k < kBlock; ++k) {
      const float dx = ex - x[i + k], dy = ey - y[i + k], dz = ez - z[i + k];
      any |= dx * dx + dy * dy + dz * dz < r2[i + k];  // EndInsideSphere, in a form that vectorises
    }
    if (any) break;
  }
  for (; i < n; ++i)
    if (EndInsideSphere(end, x[i], y[i], z[i], r2[i])) return i;
  return n;
}

void RemoveShipSphere(ShipSpheres* spheres, size_t i) {
  const size_t n = spheres->count;
  DROVIK_ASSERT(i < n, "the sphere index is past the gathered ships");
  for (size_t k = i + 1; k < n; ++k) {
    spheres->x[k - 1] = spheres->x[k];
    spheres->y[k - 1] = spheres->y[k];
    spheres->z[k - 1] = spheres->z[k];
    spheres->radiusSquared[k - 1] = spheres->radiusSquared[k];
    spheres->ships[k - 1] = spheres->ships[k];
  }
  spheres->count = n - 1;
}
