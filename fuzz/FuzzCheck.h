// What every fuzz target shares: a finding stops the run with a message.
#pragma once

#include <cstdio>
#include <cstdlib>

// A property the input broke: print what, then abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)
