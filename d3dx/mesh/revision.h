#pragma once
// Geometry revisions are unique across all meshes: a revision names one state of one
// mesh's drawable data, so caches keyed by it (device uploads, ray-test trees) never mix
// up two meshes, even when one is made where another was freed.
#include <cstdint>

uint64_t NextMeshRevision();
