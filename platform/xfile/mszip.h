#pragma once
// MSZip, the packing of "tzip" and "bzip" .x files: after the 16-byte header a
// 32-bit size of the unpacked file (header included), then blocks of
//   16-bit unpacked size, 16-bit packed size, "CK", raw deflate data,
// where each block's deflate stream may refer back into the previous 32 KB of
// unpacked output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Unpacks the bytes that follow the file header. Fails on a truncated or
// corrupt stream, or one that unpacks to more than its stated size.
bool InflateMsZip(const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* reason);
