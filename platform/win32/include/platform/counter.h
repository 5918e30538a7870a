#pragma once
// The high-resolution counter: QueryPerformanceCounter and QueryPerformanceFrequency of the system.
#include "platform/d3d_types.h"
