#pragma once
// Windows, messages, message boxes and the cursor: the system's own.
#include "platform/d3d_types.h"
