// What every fuzz target uses to say that an invariant broke: the message
// on standard error, then abort(), which libFuzzer reports as a crash and
// saves the input for.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

inline void check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %.*s\n",
               static_cast<int>(what.size()), what.data());
  std::abort();
}
