#pragma once
// Peak resident memory of this process, for tests that a large answer is never held whole.
#include <cstdint>
#include <fstream>
#include <string>

namespace brisel::net::testing {

// Bytes since the last reset (VmHWM); 0 where the system has no /proc/self/status.
inline std::uint64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace brisel::net::testing
