#pragma once
// What a game package (a zip archive) would write, checked before anything is written: every
// entry must land inside the install folder. Refused: absolute names, drive letters, ".."
// components, links whose target is absolute or leads out (also through another link of the
// archive), and entries that would be written through a link of the archive.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::games {

enum class EntryKind { File, Folder, Link };

struct PackageEntry {
  std::uint64_t index = 0;  // position in the archive
  std::string path;         // relative, "/" between components, no "." or ".." components
  EntryKind kind = EntryKind::File;
  std::uint32_t mode = 0;   // permission bits stored in the archive (0 when none were stored)
  std::string linkTarget;   // for links
};

struct PackagePlan {
  std::vector<PackageEntry> entries;
  std::string problem;  // why the archive is refused; empty when it can be unpacked
  bool ok() const { return problem.empty(); }
};

PackagePlan planPackage(const std::filesystem::path& archive);

struct UnpackResult {
  bool ok = false;
  // When not ok: the text that follows "Could not install {name}. " -- the start error of the
  // unpacking program, or "Could not extract game package.".
  std::string error;
  std::string detail;  // what exactly went wrong, for diagnostics
};

// Unpacks the archive into `installFolder` (which exists). Linux: libzip, through a fresh
// folder beside it that replaces it only when complete, keeping the stored permission bits; an
// archive made where files have no such bits (Windows) gets them plain, except `launchEntry`,
// which is made executable so the game can start. Windows: PowerShell Expand-Archive. Both
// refuse what planPackage refuses, writing nothing.
UnpackResult unpackPackage(const std::filesystem::path& archive, const std::filesystem::path& installFolder,
                           std::string_view launchEntry = {});

inline constexpr const char* kExtractFailed = "Could not extract game package.";

}  // namespace brisel::games
