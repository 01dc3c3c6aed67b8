// The Windows temporary folder is the user's own (under the profile): nothing more to claim.
#include "native/update/install.hpp"

namespace brisel::update {

std::string claimWorkFolder(const std::filesystem::path&) { return {}; }

}  // namespace brisel::update
