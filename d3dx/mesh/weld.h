// Vertices joined by position, for the passes that treat vertices split for normals,
// texture coordinates or colours as one point.
#pragma once

#include <cstdint>
#include <memory>

#include "d3dx/mesh/fvf_layout.h"
#include "platform/d3d_types.h"

// Per vertex: the lowest-numbered vertex at the same position. Positions are equal
// when their bits are, with -0 taken as +0. `layout` has a position; with `threaded`
// the work is shared between threads, with the same result.
std::unique_ptr<uint32_t[]> WeldPositions(const BYTE* vertices, const FvfLayout& layout, uint32_t vertexCount,
                                          bool threaded);
