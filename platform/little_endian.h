#pragma once
// Numbers stored least significant byte first, as the .x, MSZip and DDS formats keep
// them, read the same on any machine.
#include <cstdint>

constexpr uint16_t ReadLittleEndian16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
constexpr uint32_t ReadLittleEndian32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
