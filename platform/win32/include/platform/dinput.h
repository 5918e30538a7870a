#pragma once
// DirectInput 8 for the system keyboard: the system's own (dinput8.dll, dxguid).
#include "platform/d3d_types.h"

#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0800
#endif
#include <dinput.h>
