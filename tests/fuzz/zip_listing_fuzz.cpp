// The release listing of a zip archive, as publishing reads it: an input starting with "PK" is a
// whole archive whose entry names are read with libzip; any other input is a list of stored entry
// names separated by NUL bytes. Either way the names become a listing and a launch entry is picked
// for both platforms.
#include "native/games/game_text.hpp"
#include "native/games/publish.hpp"
#include "native/games/zip_listing.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/fuzz/scratch_file.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace brisel;
using fuzz::check;

std::vector<std::string> splitNames(std::string_view input) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    names.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void checkListing(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    check(!entry.empty(), "listing lines are not empty");
    check(games::isValidUtf8Text(entry), "listing lines are UTF-8 text", entry);
    check(entry.find('\n') == std::string::npos, "listing lines hold no line break", entry);
    check(entry.find('\\') == std::string::npos, "listing lines use \"/\" only", entry);
    check(entry.back() != '/', "folders are not listed", entry);
    check(games::trimWhiteSpace(entry).size() == entry.size(), "listing lines are trimmed", entry);
  }
  for (std::string_view platform : {"windows-x86_64", "linux-x86_64"}) {
    auto launch = games::pickLaunchEntry(entries, platform);
    if (launch) check(std::find(entries.begin(), entries.end(), *launch) != entries.end(), "the launch entry is listed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.substr(0, 2) == "PK") {
    auto names = games::zipEntryNames(fuzz::scratch().write("release.zip", data, size));
    if (names) {
      check(!names->empty(), "a readable archive lists at least one entry");
      checkListing(games::releaseListing(*names));
    }
    return 0;
  }
  checkListing(games::releaseListing(splitNames(input)));
  return 0;
}
