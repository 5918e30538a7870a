#pragma once
// The numbers of one data object in file order, as runs of one kind each. A
// binary file's lists stay where they lie in the file's bytes, which the XFile
// keeps; text numbers and single values are kept here as 32-bit words. Every
// value reads as the double it stands for.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

enum class XNumberKind : uint8_t { kUnsigned, kSigned, kFloat, kDouble };

class XNumbers {
 public:
  // `count` values of `kind` at `at`, little-endian, which must outlive this.
  void AddList(const uint8_t* at, size_t count, XNumberKind kind);
  void AddUnsigned(uint32_t v) { AddWord(v, XNumberKind::kUnsigned); }
  void AddSigned(int32_t v) { AddWord(static_cast<uint32_t>(v), XNumberKind::kSigned); }
  void AddFloat(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AddWord(bits, XNumberKind::kFloat);
  }
  void AddDouble(double v);
  // Room for `more` single-word values in one piece: in the last block, or in a new one
  // at least twice its size. Blocks never move, so runs point into them and growing
  // copies nothing.
  void Reserve(size_t more);

  size_t Size() const { return size; }
  std::vector<double> Values() const;

  // Reads the values in order, each checked to be there and to fit.
  class Reader {
   public:
    explicit Reader(const XNumbers& numbers) : numbers(numbers) {}
    size_t Left() const { return numbers.size - done; }
    bool Float(float* out);
    bool Count(uint32_t* out);  // a whole number that fits 32 unsigned bits
    // A count of items of `width` numbers each that the rest of the data can hold.
    bool CountOf(uint32_t* out, size_t width) { return Count(out) && uint64_t{*out} * width <= Left(); }
    // Whole numbers below `limit`; false at one that is not. `count` must be left.
    bool Indices(uint32_t* out, size_t count, uint32_t limit);
    // `count` items of `width` floats each, written `stride` bytes apart;
    // width * count must be left.
    void Floats(uint8_t* out, size_t width, size_t count, size_t stride);
    // The rest of the current run when it holds unsigned values in place of the
    // file, with how many; null otherwise. Pass() goes over those read from it.
    const uint8_t* UnsignedRun(size_t* count);
    // Goes over `count` values, or as many as are left.
    void Pass(size_t count);

   private:
    bool Next(double* out);
    bool Enter();  // the current run, or false at the end

    const XNumbers& numbers;
    size_t done = 0;
    size_t run = 0;  // the run `at` lies in
    const uint8_t* at = nullptr;
    size_t left = 0;  // values still in the current run
    XNumberKind kind = XNumberKind::kUnsigned;
  };

 private:
  struct Run {
    const uint8_t* at;  // in the file's bytes, or in a block of ours
    size_t count;
    XNumberKind kind;
    bool ours;
  };
  // A single-word value; an open run of ours always ends at `nextWord`.
  void AddWord(uint32_t v, XNumberKind kind) {
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) v = __builtin_bswap32(v);
    if (wordRunOpen && runs.back().kind == kind && nextWord != blockEnd) {
      *nextWord++ = v;
      ++runs.back().count;
      ++size;
      return;
    }
    StartWordRun(v, kind);
  }
  void StartWordRun(uint32_t littleEndian, XNumberKind kind);

  std::vector<Run> runs;
  std::vector<std::unique_ptr<uint32_t[]>> blocks;
  uint32_t* nextWord = nullptr;  // the next word of the last block
  uint32_t* blockEnd = nullptr;
  size_t lastBlockWords = 0;
  bool wordRunOpen = false;  // the last run is ours and may go on at `nextWord`
  size_t size = 0;
};

inline size_t XNumberWidth(XNumberKind kind) { return kind == XNumberKind::kDouble ? 8 : 4; }
