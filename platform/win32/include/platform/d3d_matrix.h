#pragma once
// The matrix record the device takes: the system's D3DMATRIX.
#include "platform/d3d_types.h"

using MatrixStorage = D3DMATRIX;
