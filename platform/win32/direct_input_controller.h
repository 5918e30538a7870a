#pragma once
// A DirectInput 8 game controller as the game's snapshot (win32/game_controller.cpp).
// The device is set to the joystick data format with every axis across
// -32768..32767, shared with other programs and read while the main window is in
// the foreground, as the keyboard is. A device of the game pad type has the layout
// DirectInput gives the common pads: X and Y the left stick, Z the two triggers (the
// left one toward +, the right one toward -), button 1 A, 2 B, 8 Start, the first
// point-of-view hat the D-pad. Any other is a plain joystick, its first slider, when
// it has one, the throttle.
#include "platform/dinput.h"
#include "platform/game_controller.h"

// The controllers on one created device, whose reference they take over, with the
// DirectInput object that made it (null when there is none to release); null when the
// device cannot be set up as a joystick (it is released). The unit tests give it a
// stand-in device.
GameControllers* ControllersOnDevice(IDirectInput8A* directInput, IDirectInputDevice8A* device, HWND window);
