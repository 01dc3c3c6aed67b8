#include "native/games/package_archive.hpp"

#include "native/games/zip_listing.hpp"

#include <zip.h>

#include <set>
#include <string_view>

namespace brisel::games {
namespace {

constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kLinkType = 0120000;
constexpr std::uint32_t kFolderType = 0040000;
constexpr zip_uint64_t kMaxLinkTarget = 4096;

std::vector<std::string> splitComponents(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool startsLikeAbsolute(std::string_view text) {
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) return true;
  // A drive letter ("C:" or "C:\...") means another volume on Windows.
  return text.size() >= 2 && text[1] == ':' && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

// The entry name as clean relative components, or a problem.
std::string cleanName(std::string_view name, std::vector<std::string>& clean) {
  if (startsLikeAbsolute(name)) return "an absolute path";
  for (std::string& part : splitComponents(name)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") return "a \"..\" component";
    clean.push_back(std::move(part));
  }
  return {};
}

}  // namespace

PackagePlan planPackage(const std::filesystem::path& archive) {
  PackagePlan plan;
  int error = 0;
  zip_t* zip = zip_open(zipPathText(archive).c_str(), ZIP_RDONLY, &error);
  if (!zip) {
    plan.problem = "the package is not a readable zip archive";
    return plan;
  }
  zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count && plan.ok(); ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    if (!rawName) {
      plan.problem = "entry " + std::to_string(i) + " cannot be read";
      break;
    }
    std::string_view name(rawName);
    std::vector<std::string> parts;
    if (std::string why = cleanName(name, parts); !why.empty()) {
      plan.problem = "entry \"" + std::string(name) + "\" has " + why;
      break;
    }
    PackageEntry entry;
    entry.index = index;
    entry.path = joined(parts, parts.size());
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX)
      entry.mode = attributes >> 16;
    bool endsWithSeparator = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (endsWithSeparator || (entry.mode & kTypeMask) == kFolderType) {
      entry.kind = EntryKind::Folder;
    } else if ((entry.mode & kTypeMask) == kLinkType) {
      entry.kind = EntryKind::Link;
      zip_stat_t st;
      zip_stat_init(&st);
      if (zip_stat_index(zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxLinkTarget) {
        plan.problem = "link \"" + entry.path + "\" cannot be read";
        break;
      }
      std::string target(st.size, '\0');
      zip_file_t* file = zip_fopen_index(zip, index, 0);
      zip_int64_t got = file ? zip_fread(file, target.data(), st.size) : -1;
      if (file) zip_fclose(file);
      if (got != static_cast<zip_int64_t>(st.size)) {
        plan.problem = "link \"" + entry.path + "\" cannot be read";
        break;
      }
      entry.linkTarget = target;
    }
    if (entry.path.empty() && entry.kind != EntryKind::Folder) {
      plan.problem = "entry \"" + std::string(name) + "\" has no name";
      break;
    }
    if (!entry.path.empty()) plan.entries.push_back(std::move(entry));
  }
  zip_discard(zip);
  if (!plan.ok()) return plan;

  std::set<std::string> links;
  for (const PackageEntry& e : plan.entries)
    if (e.kind == EntryKind::Link) links.insert(e.path);

  for (const PackageEntry& e : plan.entries) {
    std::vector<std::string> parts = splitComponents(e.path);
    // Nothing may be written through a link of the archive.
    for (std::size_t n = 1; n < parts.size(); ++n) {
      if (links.count(joined(parts, n))) {
        plan.problem = "entry \"" + e.path + "\" lies below a link";
        return plan;
      }
    }
    if (e.kind != EntryKind::Link) continue;
    if (startsLikeAbsolute(e.linkTarget)) {
      plan.problem = "link \"" + e.path + "\" points to an absolute path";
      return plan;
    }
    // Resolve the target from the link's folder, by its text; stepping back out of another
    // link of the archive is refused because that link could lead anywhere inside.
    std::vector<std::string> at(parts.begin(), parts.end() - 1);
    for (const std::string& part : splitComponents(e.linkTarget)) {
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (at.empty() || links.count(joined(at, at.size()))) {
          plan.problem = "link \"" + e.path + "\" points outside the package";
          return plan;
        }
        at.pop_back();
      } else {
        at.push_back(part);
      }
    }
  }
  return plan;
}

}  // namespace brisel::games
