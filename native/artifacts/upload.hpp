#pragma once
// The native upload of paths into a room's file share: plain files as they are, folders packed
// into a temporary zip archive first, one after another in input order. One path's failure never
// stops the others; the summary lists what was uploaded and what failed.
#include "native/net/server_connection.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brisel::artifacts {

// One shared file as the server describes it.
struct UploadedArtifact {
  std::string name;
  std::uint64_t size = 0;
  std::string url;
  std::string owner;
};

struct UploadSummary {
  bool ok = false;  // at least one file uploaded
  std::vector<std::string> failed;
  std::vector<UploadedArtifact> files;
  std::size_t count() const { return files.size(); }
};

// Where one upload stands: the input path it belongs to, the name it is uploaded under, bytes
// of the body sent and the body's length.
struct UploadProgressEvent {
  std::string path;
  std::string name;
  std::uint64_t sent = 0;
  std::uint64_t total = 0;
};

struct UploadContext {
  net::ServerConnection& server;
  std::filesystem::path tempFolder;  // where packed folders are written
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  // Told when an upload starts (sent 0), at most every `progressInterval` while it runs, and once
  // more when the whole body has gone out. May be empty.
  std::function<void(const UploadProgressEvent&)> progress = {};
  std::chrono::milliseconds progressInterval{100};
};

inline constexpr const char* kNoRoomError = "Pick a friend before sending files.";
inline constexpr const char* kNoPathsError = "No files were dropped.";

struct UploadOutcome {
  std::optional<UploadSummary> summary;
  std::string error;  // kNoRoomError when the room is blank
};

UploadOutcome uploadArtifactPaths(const std::string& room, const std::vector<std::string>& paths,
                                  const std::string& from, UploadContext& context);

// The name of the temporary archive of a packed folder: "brisel-attachment-{ms}-{archive name}".
std::string temporaryArchiveName(std::chrono::system_clock::time_point now, const std::string& archiveName);

// Reads the server's answer to one upload: the `file` it describes, or the failure text that
// follows "{name}: " ("server returned no file", the HTTP client's or the JSON reader's text).
struct UploadAnswer {
  std::optional<UploadedArtifact> file;
  std::string failure;
};
UploadAnswer readUploadAnswer(const net::HttpResult& result);

}  // namespace brisel::artifacts
