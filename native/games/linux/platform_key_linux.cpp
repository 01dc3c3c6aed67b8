#include "native/games/platform_key.hpp"

namespace brisel::games {

std::string hostPlatformKey() { return "linux-x86_64"; }

}  // namespace brisel::games
