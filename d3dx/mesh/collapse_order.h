#pragma once
// The order in which a progressive mesh gives up its vertices: quadric-error
// half-edge collapses chosen through a heap. Positions are merged first, so
// vertices split for normals or texture coordinates collapse together.
#include <cstdint>
#include <vector>

#include "d3dx/mesh/fvf_layout.h"
#include "platform/d3d_types.h"

struct CollapseInput {
  const BYTE* vertices = nullptr;
  FvfLayout layout;  // must have a position
  uint32_t vertexCount = 0;
  const uint32_t* indices = nullptr;  // three per face, each below vertexCount
  const DWORD* attributes = nullptr;  // one per face
  uint32_t faceCount = 0;
  const float* vertexWeights = nullptr;  // optional; larger keeps a vertex longer
};

struct CollapseOrder {
  std::vector<uint32_t> removed;  // every vertex but the survivor, first removed first
  std::vector<uint32_t> target;   // per vertex: the vertex it collapses into (removed later)
  uint32_t survivor = 0;
};

// Needs vertexCount > 0.
void ComputeCollapseOrder(const CollapseInput& input, CollapseOrder* order);
