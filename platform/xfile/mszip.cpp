#include "platform/xfile/mszip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace {

constexpr size_t kWindow = 32768;
// Unpacked files larger than this are refused rather than risked in memory.
constexpr uint64_t kMaxUnpacked = uint64_t{1} << 30;

bool Fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

// One raw inflate stream, reset for every block.
class Inflater {
 public:
  Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool Ready() const { return ready; }

  // Inflates one block to exactly `outSize` bytes, with `dictionary` as the history.
  bool Block(const uint8_t* in, size_t inSize, const uint8_t* dictionary, size_t dictionarySize, uint8_t* out,
             size_t outSize) {
    if (inflateReset(&stream) != Z_OK) return false;
    if (dictionarySize > 0 && inflateSetDictionary(&stream, dictionary, static_cast<uInt>(dictionarySize)) != Z_OK)
      return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    const int result = inflate(&stream, Z_FINISH);
    if (stream.avail_out != 0) return false;
    // A block that fills its stated size is complete even if its writer left
    // the final-block bit off.
    return result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR;
  }

 private:
  z_stream stream{};
  bool ready = false;
};

}  // namespace

bool InflateMsZip(const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* reason) {
  out->clear();
  if (size < 4) return Fail(reason, "compressed file ends before its unpacked size");
  const uint32_t statedTotal = ReadLittleEndian32(data);
  if (statedTotal < 16) return Fail(reason, "compressed file states an unpacked size smaller than its header");
  const uint64_t expected = statedTotal - 16u;
  if (expected > kMaxUnpacked) return Fail(reason, "compressed file states an unpacked size too large to load");

  Inflater inflater;
  if (!inflater.Ready()) return Fail(reason, "inflate could not start");

  size_t at = 4;
  while (out->size() < expected) {
    if (size - at < 6) return Fail(reason, "compressed file ends inside a block header");
    const size_t unpacked = ReadLittleEndian16(data + at);
    const size_t packed = ReadLittleEndian16(data + at + 2);
    at += 4;
    if (packed < 2 || packed > size - at) return Fail(reason, "compressed block runs past the end of the file");
    if (data[at] != 'C' || data[at + 1] != 'K') return Fail(reason, "compressed block lacks its CK signature");
    if (unpacked == 0 || out->size() + unpacked > expected)
      return Fail(reason, "compressed block unpacks past the stated size");

    const size_t before = out->size();
    out->resize(before + unpacked);
    const size_t history = std::min(before, kWindow);
    if (!inflater.Block(data + at + 2, packed - 2, out->data() + before - history, history, out->data() + before,
                        unpacked))
      return Fail(reason, "compressed block is not valid deflate data");
    at += packed;
  }
  return true;
}
