#include "native/platform/user_profile.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace brisel::platform {

std::optional<std::filesystem::path> userProfileFolder(const EnvLookup& env) {
  wchar_t* folder = nullptr;
  HRESULT found = SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<std::filesystem::path> result;
  if (SUCCEEDED(found) && folder && *folder) result = std::filesystem::path(folder);
  CoTaskMemFree(folder);
  if (result) return result;
  if (auto profile = env("USERPROFILE"); profile && !profile->empty()) return std::filesystem::path(*profile);
  return std::nullopt;
}

}  // namespace brisel::platform
