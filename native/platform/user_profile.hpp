#pragma once
// Where the system keeps the user's own folder when HOME does not say: Windows sets no HOME
// (and Wine hides the Unix one), so the Windows build asks for the user profile.
#include "native/platform/env.hpp"

#include <filesystem>
#include <optional>

namespace brisel::platform {

// Windows: the known folder FOLDERID_Profile, else USERPROFILE (when set and valid text).
// Linux: none, so HOME alone decides there.
std::optional<std::filesystem::path> userProfileFolder(const EnvLookup& env);

}  // namespace brisel::platform
