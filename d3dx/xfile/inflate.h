#pragma once
// A raw deflate decoder for blocks whose history is not known yet, so that
// stretches of one stream can be decoded at the same time. Bytes go straight to
// their place; those that come from the history are marked with where in it
// they come from, to be filled in once it is known.
#include <cstddef>
#include <cstdint>
#include <memory>

constexpr uint32_t kInflateWindow = 32768;

// Decodes a run of blocks one after another into one stretch of the output,
// each block with the ones before it in the run as its history. Bytes that
// come from before the run are marked, with their place in the 32 KB before it.
class HistoryFreeInflater {
 public:
  HistoryFreeInflater();
  ~HistoryFreeInflater();
  HistoryFreeInflater(const HistoryFreeInflater&) = delete;
  HistoryFreeInflater& operator=(const HistoryFreeInflater&) = delete;

  // A new run at `out`, after `before` bytes of data. `marked` has a cleared bit
  // for each byte of the run; `origin` room for each byte.
  void Start(uint8_t* out, size_t before, uint16_t* origin, uint64_t* marked);

  // The run's next block: decodes until `outSize` bytes are out, even if the
  // stream goes on (writers may leave the final-block bit off), writing nothing
  // past them. A byte that comes from before the run gets its bit in `marked`
  // set and its place in the 32 KB before the run in `origin`, and is left
  // unspecified in `out`. False on corrupt data, when the input ends first, or
  // for a byte from before the start of the data.
  bool Inflate(const uint8_t* in, size_t inSize, size_t outSize);

 private:
  class Decoder;
  std::unique_ptr<Decoder> decoder;
};
