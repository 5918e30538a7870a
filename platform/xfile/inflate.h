#pragma once
// A raw deflate decoder for blocks whose history is not known yet, so that the
// blocks of one stream can be decoded at the same time. Each output value is a
// byte (0..255), or kHistoryBase + i for "byte i of the 32 KB that came before
// this block", to be filled in once those bytes are known.
#include <cstddef>
#include <cstdint>

constexpr uint32_t kInflateWindow = 32768;
constexpr uint16_t kHistoryBase = 256;

// Decodes until `outSize` values are out, even if the stream goes on (writers
// may leave the final-block bit off). False on corrupt data or when the input
// ends first.
bool InflateWithoutHistory(const uint8_t* in, size_t inSize, uint16_t* out, size_t outSize);
