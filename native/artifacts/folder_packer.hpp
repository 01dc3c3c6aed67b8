#pragma once
// Packing a folder into a zip archive for upload: its contents depth first, in the order the
// file system lists them; links (and other things that are neither file nor folder) left out;
// Deflate level 6, every time 1980-01-01 00:00:00, Unix modes 0o100644 / 0o40644; no ZIP64, so
// a file of 4 GiB or more fails the packing.
#include <filesystem>
#include <functional>
#include <string>

namespace brisel::artifacts {

// The text a file too large for a plain zip archive fails the packing with.
inline constexpr const char* kLargeFileError = "Large file option has not been set";

// Writes the archive of `folder`'s contents to `archive` (created, or replaced if it exists).
// Empty on success; otherwise the error text (an entry that cannot be examined: "{path}: {error}").
// The archive is never left half written: the bytes go to a temporary file beside it that replaces
// it only when complete. `listed`, when set, runs once every entry is listed and before any file is
// read (the moment a file that goes away fails the packing).
std::string packFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                       const std::function<void()>& listed = {});

}  // namespace brisel::artifacts
