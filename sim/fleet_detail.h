#pragma once
// The fleet model's detail, stepped by the Up and Down keys (the window procedure)
// and by a game controller's D-pad or hat.
#include "platform/win32.h"

// VK_UP: 100 more vertices, VK_DOWN: 100 fewer, once per fleet ship; any other key nothing.
void ChangeFleetDetail(WPARAM key);
