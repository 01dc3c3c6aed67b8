// A game package (zip archive bytes) checked and unpacked the way launching installs it: whatever
// the archive holds, everything written must land inside the install folder, every link there
// must resolve inside it, and a refused archive writes nothing.
#include "native/games/package_archive.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/fuzz/scratch_file.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace brisel;
using fuzz::check;

// The link's target resolved by its text from the link's folder, staying under `root`.
bool linkStaysInside(const fs::path& root, const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec || target.is_absolute()) return false;
  fs::path resolved = (link.parent_path() / target).lexically_normal();
  fs::path relative = resolved.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

void checkInstalled(const fs::path& install) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(install, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink(ec)) check(linkStaysInside(install, it->path()), "links stay inside the install folder",
                                  it->path().string());
  }
}

// Only the archive and the install folder may exist in the sandbox after an unpack.
void checkNothingElseWritten(const fs::path& sandbox) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(sandbox, ec)) {
    std::string name = entry.path().filename().string();
    check(name == "package.zip" || name == "install", "nothing is written beside the install folder", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path sandbox = fuzz::scratch().root();
  const fs::path install = sandbox / "install";
  std::error_code ec;
  fs::remove_all(install, ec);
  fs::path archive = fuzz::scratch().write("package.zip", data, size);

  games::PackagePlan plan = games::planPackage(archive);
  for (const games::PackageEntry& entry : plan.entries) {
    check(!entry.path.empty(), "planned entries have a path");
    check(fs::path(entry.path).is_relative(), "planned entries are relative", entry.path);
    for (const fs::path& part : fs::path(entry.path))
      check(part != ".." && part != ".", "planned entries have no dot components", entry.path);
  }

  fs::create_directory(install, ec);
  games::UnpackResult result = games::unpackPackage(archive, install, "game.x86_64");
  if (!plan.ok()) check(!result.ok, "a refused plan installs nothing", plan.problem);
  if (result.ok) {
    checkInstalled(install);
  } else {
    check(result.error == games::kExtractFailed, "a failed unpack answers the extract failure", result.error);
    check(fs::is_empty(install, ec), "a failed unpack leaves the install folder as it was", result.detail);
  }
  checkNothingElseWritten(sandbox);
  return 0;
}
