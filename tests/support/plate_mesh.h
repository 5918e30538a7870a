#pragma once
// A square plate of two triangles as a progressive mesh at full detail: the smallest
// model a bolt can hit. The plate lies in the model's z = depth plane, corners at +-half.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3dx_mesh.h"
#include "support/full_detail_pmesh.h"

inline ID3DXPMesh* MakePlateMesh(float half, float depth) {
  constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  auto* mesh = new ID3DXMesh(D3DXMESH_MANAGED, fvf, nullptr);
  const float vertices[4][6] = {{-half, -half, depth, 0, 0, -1},
                                {-half, half, depth, 0, 0, -1},
                                {half, half, depth, 0, 0, -1},
                                {half, -half, depth, 0, 0, -1}};
  mesh->vertexData.resize(sizeof vertices);
  std::memcpy(mesh->vertexData.data(), vertices, sizeof vertices);
  mesh->indices = {0, 1, 2, 0, 2, 3};
  mesh->attributes = {0, 0};
  mesh->SortFacesByAttribute();
  return ToFullDetailPMesh(mesh);
}

// Owns one plate for the length of a test; ships borrow it as fleet ships borrow FleetModel's.
class PlateModel {
 public:
  PlateModel(float half, float depth) : mesh(MakePlateMesh(half, depth)) {}
  ~PlateModel() {
    if (mesh) mesh->Release();
  }
  PlateModel(const PlateModel&) = delete;
  PlateModel& operator=(const PlateModel&) = delete;
  ID3DXPMesh* mesh;
};
