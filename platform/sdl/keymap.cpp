/*
 * Translates SDL keys into the two codes Windows programs expect. DikFromScancode looks up a key's
 * position in a table built at compile time and ignores the layout. VirtualKeyFromKey first tries
 * the symbol the layout gives the key and, when that is no plain letter or digit, falls back to
 * the position through VirtualKeyFromScancode. Both answer 0 for a key they don't know, and one
 * may know a key that the other doesn't. Nothing here keeps state between calls.
 */
#include "platform/sdl/keymap.h"

#include <SDL.h>

#include <array>

namespace {

using DikTable = std::array<BYTE, SDL_NUM_SCANCODES>;

// Indexed by SDL scancode; t{} zeroes it, so a key left out reads as 0, no code. Where two keys
// share a base code, the high bit tells them apart: RETURN is 0x1C and KP_ENTER 0x9C, which is
// 0x1C + 0x80. KeyMessageBits in window.cpp splits the code along that bit, so the values can't be
// renumbered freely.
constexpr DikTable MakeDikTable() {
  DikTable t{};
  t[SDL_SCANCODE_ESCAPE] = 0x01;
  t[SDL_SCANCODE_1] = 0x02;
  t[SDL_SCANCODE_2] = 0x03;
  t[SDL_SCANCODE_3] = 0x04;
  t[SDL_SCANCODE_4] = 0x05;
  t[SDL_SCANCODE_5] = 0x06;
  t[SDL_SCANCODE_6] = 0x07;
  t[SDL_SCANCODE_7] = 0x08;
  t[SDL_SCANCODE_8] = 0x09;
  t[SDL_SCANCODE_9] = 0x0A;
  t[SDL_SCANCODE_0] = 0x0B;
  t[SDL_SCANCODE_MINUS] = 0x0C;
  t[SDL_SCANCODE_EQUALS] = 0x0D;
  t[SDL_SCANCODE_BACKSPACE] = 0x0E;
  t[SDL_SCANCODE_TAB] = 0x0F;
  t[SDL_SCANCODE_Q] = 0x10;
  t[SDL_SCANCODE_W] = 0x11;
  t[SDL_SCANCODE_E] = 0x12;
  t[SDL_SCANCODE_R] = 0x13;
  t[SDL_SCANCODE_T] = 0x14;
  t[SDL_SCANCODE_Y] = 0x15;
  t[SDL_SCANCODE_U] = 0x16;
  t[SDL_SCANCODE_I] = 0x17;
  t[SDL_SCANCODE_O] = 0x18;
  t[SDL_SCANCODE_P] = 0x19;
  t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
  t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
  t[SDL_SCANCODE_RETURN] = 0x1C;
  t[SDL_SCANCODE_LCTRL] = 0x1D;
  t[SDL_SCANCODE_A] = 0x1E;
  t[SDL_SCANCODE_S] = 0x1F;
  t[SDL_SCANCODE_D] = 0x20;
  t[SDL_SCANCODE_F] = 0x21;
  t[SDL_SCANCODE_G] = 0x22;
  t[SDL_SCANCODE_H] = 0x23;
  t[SDL_SCANCODE_J] = 0x24;
  t[SDL_SCANCODE_K] = 0x25;
  t[SDL_SCANCODE_L] = 0x26;
  t[SDL_SCANCODE_SEMICOLON] = 0x27;
  t[SDL_SCANCODE_APOSTROPHE] = 0x28;
  t[SDL_SCANCODE_GRAVE] = 0x29;
  t[SDL_SCANCODE_LSHIFT] = 0x2A;
  t[SDL_SCANCODE_BACKSLASH] = 0x2B;
  t[SDL_SCANCODE_NONUSHASH] = 0x2B;  // the same key position on ISO boards
  t[SDL_SCANCODE_Z] = 0x2C;
  t[SDL_SCANCODE_X] = 0x2D;
  t[SDL_SCANCODE_C] = 0x2E;
  t[SDL_SCANCODE_V] = 0x2F;
  t[SDL_SCANCODE_B] = 0x30;
  t[SDL_SCANCODE_N] = 0x31;
  t[SDL_SCANCODE_M] = 0x32;
  t[SDL_SCANCODE_COMMA] = 0x33;
  t[SDL_SCANCODE_PERIOD] = 0x34;
  t[SDL_SCANCODE_SLASH] = 0x35;
  t[SDL_SCANCODE_RSHIFT] = 0x36;
  t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
  t[SDL_SCANCODE_LALT] = 0x38;
  t[SDL_SCANCODE_SPACE] = 0x39;
  t[SDL_SCANCODE_CAPSLOCK] = 0x3A;
  t[SDL_SCANCODE_F1] = 0x3B;
  t[SDL_SCANCODE_F2] = 0x3C;
  t[SDL_SCANCODE_F3] = 0x3D;
  t[SDL_SCANCODE_F4] = 0x3E;
  t[SDL_SCANCODE_F5] = 0x3F;
  t[SDL_SCANCODE_F6] = 0x40;
  t[SDL_SCANCODE_F7] = 0x41;
  t[SDL_SCANCODE_F8] = 0x42;
  t[SDL_SCANCODE_F9] = 0x43;
  t[SDL_SCANCODE_F10] = 0x44;
  // PAUSE below is this code plus 0x80, 0xC5.
  t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
  t[SDL_SCANCODE_SCROLLLOCK] = 0x46;
  // Apart from KP_5, the keypad digits and the navigation keys differ only in the high bit: KP_7
  // is 0x47 and HOME 0xC7, KP_0 is 0x52 and INSERT 0xD2.
  t[SDL_SCANCODE_KP_7] = 0x47;
  t[SDL_SCANCODE_KP_8] = 0x48;
  t[SDL_SCANCODE_KP_9] = 0x49;
  t[SDL_SCANCODE_KP_MINUS] = 0x4A;
  t[SDL_SCANCODE_KP_4] = 0x4B;
  t[SDL_SCANCODE_KP_5] = 0x4C;
  t[SDL_SCANCODE_KP_6] = 0x4D;
  t[SDL_SCANCODE_KP_PLUS] = 0x4E;
  t[SDL_SCANCODE_KP_1] = 0x4F;
  t[SDL_SCANCODE_KP_2] = 0x50;
  t[SDL_SCANCODE_KP_3] = 0x51;
  t[SDL_SCANCODE_KP_0] = 0x52;
  t[SDL_SCANCODE_KP_PERIOD] = 0x53;
  t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;  // OEM 102
  t[SDL_SCANCODE_F11] = 0x57;
  t[SDL_SCANCODE_F12] = 0x58;
  // F13 to F15 have codes; F16 to F24 stay 0 here although VirtualKeyFromScancode knows them.
  t[SDL_SCANCODE_F13] = 0x64;
  t[SDL_SCANCODE_F14] = 0x65;
  t[SDL_SCANCODE_F15] = 0x66;
  t[SDL_SCANCODE_INTERNATIONAL2] = 0x70;  // kana
  t[SDL_SCANCODE_INTERNATIONAL1] = 0x73;  // ABNT C1 / ro
  t[SDL_SCANCODE_INTERNATIONAL4] = 0x79;  // convert
  t[SDL_SCANCODE_INTERNATIONAL5] = 0x7B;  // no convert
  t[SDL_SCANCODE_INTERNATIONAL3] = 0x7D;  // yen
  t[SDL_SCANCODE_KP_EQUALS] = 0x8D;
  t[SDL_SCANCODE_AUDIOPREV] = 0x90;
  t[SDL_SCANCODE_STOP] = 0x95;
  t[SDL_SCANCODE_AUDIONEXT] = 0x99;
  t[SDL_SCANCODE_KP_ENTER] = 0x9C;
  t[SDL_SCANCODE_RCTRL] = 0x9D;
  // Two scancodes may share a code, as here and for AC_HOME and WWW, so the table can't be
  // inverted.
  t[SDL_SCANCODE_MUTE] = 0xA0;
  t[SDL_SCANCODE_AUDIOMUTE] = 0xA0;
  t[SDL_SCANCODE_CALCULATOR] = 0xA1;
  t[SDL_SCANCODE_AUDIOPLAY] = 0xA2;
  t[SDL_SCANCODE_AUDIOSTOP] = 0xA4;
  t[SDL_SCANCODE_VOLUMEDOWN] = 0xAE;
  t[SDL_SCANCODE_VOLUMEUP] = 0xB0;
  t[SDL_SCANCODE_AC_HOME] = 0xB2;
  t[SDL_SCANCODE_WWW] = 0xB2;
  t[SDL_SCANCODE_KP_COMMA] = 0xB3;
  t[SDL_SCANCODE_KP_DIVIDE] = 0xB5;
  t[SDL_SCANCODE_PRINTSCREEN] = 0xB7;
  t[SDL_SCANCODE_SYSREQ] = 0xB7;
  t[SDL_SCANCODE_RALT] = 0xB8;
  t[SDL_SCANCODE_PAUSE] = 0xC5;
  t[SDL_SCANCODE_HOME] = 0xC7;
  t[SDL_SCANCODE_UP] = 0xC8;
  t[SDL_SCANCODE_PAGEUP] = 0xC9;
  t[SDL_SCANCODE_LEFT] = 0xCB;
  t[SDL_SCANCODE_RIGHT] = 0xCD;
  t[SDL_SCANCODE_END] = 0xCF;
  t[SDL_SCANCODE_DOWN] = 0xD0;
  t[SDL_SCANCODE_PAGEDOWN] = 0xD1;
  t[SDL_SCANCODE_INSERT] = 0xD2;
  t[SDL_SCANCODE_DELETE] = 0xD3;
  t[SDL_SCANCODE_LGUI] = 0xDB;
  t[SDL_SCANCODE_RGUI] = 0xDC;
  t[SDL_SCANCODE_APPLICATION] = 0xDD;
  t[SDL_SCANCODE_POWER] = 0xDE;
  t[SDL_SCANCODE_SLEEP] = 0xDF;
  t[SDL_SCANCODE_AC_SEARCH] = 0xE5;
  t[SDL_SCANCODE_AC_BOOKMARKS] = 0xE6;
  t[SDL_SCANCODE_AC_REFRESH] = 0xE7;
  t[SDL_SCANCODE_AC_STOP] = 0xE8;
  t[SDL_SCANCODE_AC_FORWARD] = 0xE9;
  t[SDL_SCANCODE_AC_BACK] = 0xEA;
  t[SDL_SCANCODE_COMPUTER] = 0xEB;
  t[SDL_SCANCODE_MAIL] = 0xEC;
  t[SDL_SCANCODE_MEDIASELECT] = 0xED;
  return t;
}

// Being constexpr, the table is filled by the compiler and ready before any code runs.
constexpr DikTable kDikTable = MakeDikTable();

// VK_NUMPAD0, VK_F1 and VK_F13 are bases that the ranges below count up from; the OEM codes name
// positions on a US board.
constexpr WPARAM VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
                 VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
                 VK_HOME = 0x24, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
                 VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
                 VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F13 = 0x7C, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
                 VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
                 VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
                 VK_OEM_102 = 0xE2;

// Reached when the symbol is no Latin letter or digit, as on a Cyrillic layout, so letters and
// digits are handled here as well. The range checks rely on both sides numbering these keys in one
// unbroken run.
WPARAM VirtualKeyFromScancode(int scancode) {
  // Virtual-key codes of letters are their capital ASCII codes: C is two after A, so 'A' + 2 =
  // 'C'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  // SDL places 0 after 9, so 0 can't join this run: '1' + 9 would be ':'.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  // F5 gives 0x70 + 4 = 0x74.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return VK_F1 + (scancode - SDL_SCANCODE_F1);
  // A range of its own because SDL's scancodes jump between F12 and F13, although the virtual-key
  // codes run on from 0x7B to 0x7C.
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return VK_F13 + (scancode - SDL_SCANCODE_F13);
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    // KP_7 gives 0x60 + 1 + 6 = 0x67. SDL puts KP_0 after KP_9, so it has its own case below;
    // counted on here it would become 0x6A, VK_MULTIPLY.
    return VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_RETURN:
      return VK_RETURN;
    // Both Enter keys carry one virtual-key code; a window procedure tells them apart by the
    // extended bit in lParam.
    case SDL_SCANCODE_KP_ENTER:
      return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
      return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
      return VK_BACK;
    case SDL_SCANCODE_TAB:
      return VK_TAB;
    case SDL_SCANCODE_SPACE:
      return VK_SPACE;
    case SDL_SCANCODE_MINUS:
      return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS:
      return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET:
      return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET:
      return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH:
      return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH:
      return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON:
      return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE:
      return VK_OEM_7;
    case SDL_SCANCODE_GRAVE:
      return VK_OEM_3;
    case SDL_SCANCODE_COMMA:
      return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD:
      return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
      return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK:
      return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN:
      return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK:
      return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
      return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
      return VK_INSERT;
    case SDL_SCANCODE_HOME:
      return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
      return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
      return VK_DELETE;
    case SDL_SCANCODE_END:
      return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
      return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
      return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
      return VK_LEFT;
    case SDL_SCANCODE_DOWN:
      return VK_DOWN;
    case SDL_SCANCODE_UP:
      return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE:
      return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
      return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
      return VK_ADD;
    case SDL_SCANCODE_KP_0:
      return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD:
      return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION:
      return VK_APPS;
    // Key-down messages name the shift, control and alt keys without their side.
    case SDL_SCANCODE_LCTRL:
      return VK_CONTROL;
    case SDL_SCANCODE_RCTRL:
      return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
      return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT:
      return VK_SHIFT;
    case SDL_SCANCODE_LALT:
      return VK_MENU;
    case SDL_SCANCODE_RALT:
      return VK_MENU;
    case SDL_SCANCODE_LGUI:
      return VK_LWIN;
    case SDL_SCANCODE_RGUI:
      return VK_RWIN;
    // Keys such as KP_EQUALS end here though they have a DIK.
    default:
      return 0;
  }
}

}  // namespace

BYTE DikFromScancode(int scancode) {
  // Both bounds are checked because scancode indexes the table directly.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return kDikTable[scancode];
}

WPARAM VirtualKeyFromKey(int keycode, int scancode) {
  // On a French layout the key in the Q position has the symbol a and gives 'A', while its DIK
  // stays 0x10. SDL's letter symbols are lower case, with Shift held or not.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  // A top-row key whose unshifted symbol is & misses this range and gets its digit from its
  // position.
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
  return VirtualKeyFromScancode(scancode);
}
