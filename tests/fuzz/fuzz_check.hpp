#pragma once
// What every fuzz target uses to state a property: a broken one aborts, which libFuzzer reports
// as a crash and saves the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace brisel::fuzz {

[[noreturn]] inline void broken(std::string_view property, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz property broken: %.*s %.*s\n", static_cast<int>(property.size()), property.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, std::string_view property, std::string_view detail = {}) {
  if (!holds) broken(property, detail);
}

inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace brisel::fuzz
