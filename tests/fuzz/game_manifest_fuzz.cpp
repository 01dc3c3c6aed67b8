// The game manifest as the server serves it (GameManifest, GamePackage, GameNetwork): any body is
// either read or refused with the reader's own error texts.
#include "native/games/manifest.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using brisel::fuzz::check;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  brisel::games::ManifestRead read = brisel::games::parseGameManifest(body);
  if (read.manifest) {
    check(read.error.empty(), "a read manifest carries no error");
  } else {
    check(read.error == "The game manifest is not valid JSON." ||
              brisel::fuzz::startsWith(read.error, "The game manifest is not valid: "),
          "refusals use the manifest texts", read.error);
  }
  return 0;
}
