#pragma once
// A mesh made in code as a progressive mesh at full detail, made from the mesh's own
// adjacency the way the model loader makes one of a loaded mesh.
#include <gtest/gtest.h>

#include "platform/d3dx_mesh.h"
#include "render/model_mesh.h"

// Takes over the caller's reference to mesh; null (and a failed expectation) when no
// progressive mesh can be made.
inline ID3DXPMesh* ToFullDetailPMesh(ID3DXMesh* mesh) {
  ID3DXBuffer* adjacency = nullptr;
  EXPECT_TRUE(SUCCEEDED(GenerateAdjacency(mesh, &adjacency)));
  ID3DXPMesh* progressive = nullptr;
  EXPECT_TRUE(SUCCEEDED(GenerateModelPMesh(mesh, adjacency, &progressive)));
  if (adjacency) adjacency->Release();
  mesh->Release();
  if (progressive) progressive->SetNumVertices(0xFFFFFFFF);
  return progressive;
}
