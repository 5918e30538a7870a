// Arrays left unset, for passes that set every element themselves: a vector would
// write each element once more before the pass does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

template <typename T>
std::unique_ptr<T[]> Unset(size_t count) {
  return std::unique_ptr<T[]>(new T[std::max<size_t>(count, 1)]);
}
