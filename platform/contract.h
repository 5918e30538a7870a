#pragma once
// Asserts for the code's own contracts: a broken list link, an index outside its
// range, a count that must not be 0. They catch our bugs; outside data (a model file,
// the configuration) never reaches one but gets the outcome its rules give. On in the
// Debug and RelWithDebInfo builds of the tests and CI; release builds define
// DROVIK_NO_ASSERTS. A broken contract names itself on stderr and aborts.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void ContractBroken(const char* condition, const char* message, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: contract broken: %s (%s)\n", file, line, message, condition);
  std::abort();
}

#ifdef DROVIK_NO_ASSERTS
// The condition is still compiled, never evaluated.
#define DROVIK_ASSERT(condition, message) static_cast<void>(sizeof(!(condition)))
#else
#define DROVIK_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0) : ContractBroken(#condition, message, __FILE__, __LINE__))
#endif
