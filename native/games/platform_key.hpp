#pragma once
#include <string>

namespace brisel::games {

// The package key of this build's host: "windows-x86_64" or "linux-x86_64".
std::string hostPlatformKey();

}  // namespace brisel::games
