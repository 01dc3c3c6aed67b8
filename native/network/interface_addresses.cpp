#include "native/network/interface_addresses.hpp"

namespace brisel::network {

std::vector<std::string> withoutLoopback(const std::vector<std::string>& addresses) {
  std::vector<std::string> kept;
  for (const std::string& a : addresses) {
    bool loopbackV4 = a.rfind("127.", 0) == 0 && a.find(':') == std::string::npos;
    if (loopbackV4 || a == "::1") continue;
    kept.push_back(a);
  }
  return kept;
}

}  // namespace brisel::network
