#include "native/platform/user_profile.hpp"

namespace brisel::platform {

std::optional<std::filesystem::path> userProfileFolder(const EnvLookup&) { return std::nullopt; }

}  // namespace brisel::platform
