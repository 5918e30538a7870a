/*
 * Keeps a sequence of numbers of mixed kinds as runs, each a pointer, a count and a kind, and
 * reads them back in order. Lists stay where the caller has them, so those bytes must outlive the
 * runs; single numbers go as little-endian words into blocks owned here. A reader goes from run to
 * run through Enter, and its bulk reads take a stretch of one run at a time where the kind allows,
 * else number by number through Next.
 */
#include "d3dx/xfile/numbers.h"

#include <algorithm>
#include <memory>

#include "platform/little_endian.h"

namespace {

uint64_t ReadLittleEndian64(const uint8_t* at) {
  return uint64_t{ReadLittleEndian32(at)} | uint64_t{ReadLittleEndian32(at + 4)} << 32;
}

void WriteLittleEndian32(uint32_t v, uint8_t* to) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A float as it comes back from a double: a signalling NaN comes back quiet.
uint32_t QuietFloatBits(uint32_t bits) {
  // Infinity has a zero fraction and passes unchanged; the NaN 0x7F800001 becomes 0x7FC00001.
  const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
  return nan ? bits | 0x00400000u : bits;
}

float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

double ValueAt(const uint8_t* at, XNumberKind kind) {
  switch (kind) {
    case XNumberKind::kUnsigned:
      return ReadLittleEndian32(at);
    case XNumberKind::kSigned:
      return static_cast<int32_t>(ReadLittleEndian32(at));
    case XNumberKind::kFloat:
      return FloatOf(QuietFloatBits(ReadLittleEndian32(at)));
    case XNumberKind::kDouble: {
      const uint64_t bits = ReadLittleEndian64(at);
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
  }
  return 0;
}

}  // namespace

void XNumbers::AddList(const uint8_t* at, size_t count, XNumberKind kind) {
  if (count == 0) return;
  size += count;
  wordRunOpen = false;
  if (!runs.empty()) {
    Run& last = runs.back();
    // A list that starts where the last one ended extends its run: 3 unsigned numbers at byte 0,
    // then 2 at byte 12, make one run of 5.
    if (!last.ours && last.kind == kind && last.at + last.count * XNumberWidth(kind) == at) {
      last.count += count;
      return;
    }
  }
  runs.push_back({at, count, kind, false});
}

void XNumbers::Reserve(size_t more) {
  if (static_cast<size_t>(blockEnd - nextWord) >= more) return;
  // Earlier blocks are kept and never moved, because runs point into them. Doubling keeps blocks
  // few: after 16 words come at least 32.
  lastBlockWords = std::max({more, 2 * lastBlockWords, size_t{16}});
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  blocks.push_back(std::make_unique_for_overwrite<uint32_t[]>(lastBlockWords));
#else
  blocks.push_back(std::unique_ptr<uint32_t[]>(new uint32_t[lastBlockWords]));  // the same, left uninitialised
#endif
  nextWord = blocks.back().get();
  blockEnd = nextWord + lastBlockWords;
  wordRunOpen = false;
}

void XNumbers::StartWordRun(uint32_t littleEndian, XNumberKind kind) {
  Reserve(1);
  ++size;
  runs.push_back({reinterpret_cast<const uint8_t*>(nextWord), 1, kind, true});
  *nextWord++ = littleEndian;
  wordRunOpen = true;
}

void XNumbers::AddDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  // Must come before the test of wordRunOpen: a new block closes the open run, which could not
  // continue into memory that does not adjoin it.
  Reserve(2);
  ++size;
  auto* to = reinterpret_cast<uint8_t*>(nextWord);
  if (wordRunOpen && runs.back().kind == XNumberKind::kDouble) {
    ++runs.back().count;
  } else {
    runs.push_back({to, 1, XNumberKind::kDouble, true});
  }
  WriteLittleEndian32(static_cast<uint32_t>(bits), to);
  WriteLittleEndian32(static_cast<uint32_t>(bits >> 32), to + 4);
  nextWord += 2;
  wordRunOpen = true;
}

std::vector<double> XNumbers::Values() const {
  std::vector<double> out;
  out.reserve(size);
  for (const Run& r : runs) {
    const uint8_t* at = r.at;
    for (size_t i = 0; i < r.count; ++i) out.push_back(ValueAt(at + i * XNumberWidth(r.kind), r.kind));
  }
  return out;
}

bool XNumbers::Reader::Enter() {
  while (left == 0) {
    if (run >= numbers.runs.size()) return false;
    const Run& r = numbers.runs[run++];
    at = r.at;
    left = r.count;
    kind = r.kind;
  }
  return true;
}

bool XNumbers::Reader::Next(double* out) {
  if (!Enter()) return false;
  *out = ValueAt(at, kind);
  at += XNumberWidth(kind);
  --left;
  ++done;
  return true;
}

bool XNumbers::Reader::Float(float* out) {
  double v;
  if (!Next(&v)) return false;
  *out = static_cast<float>(v);
  return true;
}

bool XNumbers::Reader::Count(uint32_t* out) {
  double v;
  // Written as a negated range so that NaN fails too, and checked before the cast, which is
  // undefined out of range. 2.5 gets past this, becomes 2 and fails the comparison below.
  if (!Next(&v) || !(v >= 0 && v <= 4294967295.0)) return false;
  *out = static_cast<uint32_t>(v);
  return static_cast<double>(*out) == v;
}

bool XNumbers::Reader::Indices(uint32_t* out, size_t count, uint32_t limit) {
  while (count > 0) {
    if (!Enter()) return false;
    if (kind == XNumberKind::kUnsigned || kind == XNumberKind::kSigned) {
      const size_t n = count < left ? count : left;
      // The sign bit matters when limit is above 0x80000000; below that, a negative number read as
      // unsigned is already past the limit.
      const uint32_t negative = kind == XNumberKind::kSigned ? 0x80000000u : 0u;
      bool bad = false;
      for (size_t k = 0; k < n; ++k) {
        const uint32_t v = ReadLittleEndian32(at + 4 * k);
        bad |= v >= limit || (v & negative) != 0;
        out[k] = v;
      }
      // On failure `out` already holds the refused values and the reader has not moved past them.
      if (bad) return false;
      at += 4 * n, left -= n, done += n, out += n, count -= n;
      continue;
    }
    double v;
    Next(&v);
    if (!(v >= 0 && v < limit)) return false;
    *out = static_cast<uint32_t>(v);
    if (static_cast<double>(*out) != v) return false;
    ++out, --count;
  }
  return true;
}

namespace {

template <size_t kWidth>
void CopyFloats(const uint8_t* from, uint8_t* to, size_t items, size_t stride) {
  for (size_t i = 0; i < items; ++i, from += 4 * kWidth, to += stride) {
    for (size_t c = 0; c < kWidth; ++c) {
      const uint32_t bits = QuietFloatBits(ReadLittleEndian32(from + 4 * c));
      std::memcpy(to + 4 * c, &bits, 4);
    }
  }
}

}  // namespace

void XNumbers::Reader::Floats(uint8_t* out, size_t width, size_t count, size_t stride) {
  while (count > 0) {
    // An item split between runs takes the slow path: with width 3 and 7 floats left, two items
    // are copied here, and the third takes the last float and two numbers from what follows.
    if (Enter() && kind == XNumberKind::kFloat && left >= width) {
      // Whole items from a run of floats.
      const size_t items = std::min(count, left / width);
      if (width == 3) {
        CopyFloats<3>(at, out, items, stride);
      } else if (width == 2) {
        CopyFloats<2>(at, out, items, stride);
      } else {
        for (size_t i = 0; i < items; ++i) CopyFloats<1>(at + 4 * width * i, out + stride * i, width, 4);
      }
      at += 4 * width * items, left -= width * items, done += width * items;
      out += stride * items, count -= items;
      continue;
    }
    for (size_t c = 0; c < width; ++c) {
      float f = 0;
      // Past the end this leaves f at 0, so missing numbers are written as zeros and `done` does
      // not count them.
      Float(&f);
      std::memcpy(out + 4 * c, &f, 4);
    }
    out += stride, --count;
  }
}

void XNumbers::Reader::Pass(size_t count) {
  while (count > 0 && Enter()) {
    const size_t n = std::min(count, left);
    at += n * XNumberWidth(kind), left -= n, done += n, count -= n;
  }
}

// Gives the unread rest of the current run without consuming it; Pass moves the reader on. Null at
// the end or for another kind, with `count` untouched.
const uint8_t* XNumbers::Reader::UnsignedRun(size_t* count) {
  if (!Enter() || kind != XNumberKind::kUnsigned) return nullptr;
  *count = left;
  return at;
}
