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

// One block header: 16-bit unpacked size, 16-bit packed size, then "CK".
struct BlockHeader {
  size_t unpacked;
  size_t packed;  // the deflate data after "CK"
};

// Deflate never gives more than this many bytes from one byte of input (a
// length-258 match in two bits), so a block cannot honestly claim more.
constexpr size_t kMaxExpansion = 1032;

bool InflateMsZip(const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* reason) {
  out->clear();
  if (size < 4) return Fail(reason, "compressed file ends before its unpacked size");
  const uint32_t statedTotal = ReadLittleEndian32(data);
  if (statedTotal < 16) return Fail(reason, "compressed file states an unpacked size smaller than its header");
  const uint64_t expected = statedTotal - 16u;
  if (expected > kMaxUnpacked) return Fail(reason, "compressed file states an unpacked size too large to load");

  // The chain of block headers first, so the output is one buffer of the size the
  // blocks can really fill, each block inflated straight into its place.
  std::vector<BlockHeader> blocks;
  uint64_t total = 0;
  for (size_t at = 4; total < expected;) {
    if (size - at < 6) return Fail(reason, "compressed file ends inside a block header");
    const BlockHeader b{ReadLittleEndian16(data + at), ReadLittleEndian16(data + at + 2)};
    at += 4;
    if (b.packed < 2 || b.packed > size - at) return Fail(reason, "compressed block runs past the end of the file");
    if (data[at] != 'C' || data[at + 1] != 'K') return Fail(reason, "compressed block lacks its CK signature");
    if (b.unpacked == 0 || total + b.unpacked > expected)
      return Fail(reason, "compressed block unpacks past the stated size");
    if (b.unpacked > (b.packed - 2) * kMaxExpansion) return Fail(reason, "compressed block is not valid deflate data");
    blocks.push_back({b.unpacked, b.packed - 2});
    total += b.unpacked;
    at += b.packed;
  }

  Inflater inflater;
  if (!inflater.Ready()) return Fail(reason, "inflate could not start");
  out->resize(static_cast<size_t>(total));
  const uint8_t* in = data + 4;
  size_t done = 0;
  for (const BlockHeader& b : blocks) {
    in += 6;  // header and "CK"
    const size_t history = std::min(done, kWindow);
    if (!inflater.Block(in, b.packed, out->data() + done - history, history, out->data() + done, b.unpacked)) {
      out->clear();
      return Fail(reason, "compressed block is not valid deflate data");
    }
    in += b.packed;
    done += b.unpacked;
  }
  return true;
}
