#pragma once
// What the benchmarks that run ours and theirs in turn share: the time of one run and
// the median of the rounds' ratios.
#include <algorithm>
#include <chrono>
#include <vector>

namespace in_turn {

// Seconds that run() takes.
template <typename Run>
double Seconds(Run&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reorders the values; needs at least one.
inline double Median(std::vector<double>& values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace in_turn
