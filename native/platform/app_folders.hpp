#pragma once
// The user's home folder, the per-user application data folder (with its one-time move of the
// folder the product used under its earlier name) and the temporary folder.
#include "native/platform/env.hpp"

#include <filesystem>
#include <ostream>

namespace brisel::platform {

// HOME; when it is unset or not valid text, the user profile on Windows (userProfileFolder),
// otherwise "/".
std::filesystem::path homeFolder(const EnvLookup& env = processEnv);

// LOCALAPPDATA/Brisel; otherwise <data home>/brisel, moving <data home>/mivo there first when
// only the legacy folder exists. A failed move is reported on `diagnostics` and the new path is
// answered anyway. Nothing is created and nothing is cached.
std::filesystem::path appDataFolder(const EnvLookup& env, std::ostream& diagnostics);
std::filesystem::path appDataFolder();

// appDataFolder()/games
std::filesystem::path gamesFolder();

// The system's temporary folder; /tmp when it cannot be told.
std::filesystem::path systemTempFolder();

}  // namespace brisel::platform
