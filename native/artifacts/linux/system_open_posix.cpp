#include "native/artifacts/open_artifact.hpp"

#include "native/platform/process.hpp"

namespace brisel::artifacts {

void openFileWithSystem(const std::filesystem::path& file) {
  // An absolute path can never be taken for an option of xdg-open.
  platform::startDetached({"xdg-open", std::filesystem::absolute(file).string()});
}

}  // namespace brisel::artifacts
