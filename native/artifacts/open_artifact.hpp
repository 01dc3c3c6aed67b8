#pragma once
// Opening a shared file: a local copy in "brisel-artifacts" of the temporary folder, fetched on a
// thread of its own and then handed to the system's "open" action. The caller learns the copy's
// path at once; what happens after is never reported back.
#include "native/net/server_connection.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace brisel::artifacts {

struct OpenContext {
  net::ServerConnection& server;
  std::filesystem::path tempFolder;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  std::chrono::milliseconds downloadLimit{120000};
  // Hands a complete local file to the system; defaults to openFileWithSystem.
  std::function<void(const std::filesystem::path&)> open = {};
};

struct OpenOutcome {
  std::filesystem::path copy;  // set on success
  std::string error;           // the folder could not be made, or the clock is before 1970
};

// The local copy's place: tempFolder/brisel-artifacts/"{ms}-{safe name}".
std::filesystem::path localCopyPath(const std::filesystem::path& tempFolder,
                                    std::chrono::system_clock::time_point now, const std::string& name);

// Makes the folder, fixes the copy's path and starts the download thread, which opens the copy
// when the download succeeded. Answers without waiting for the download.
OpenOutcome openArtifact(const std::string& url, const std::string& name, const OpenContext& context);

// The system's default "open" action for a file (xdg-open; ShellExecute "open" on Windows).
// Failures are ignored: nothing reports back.
void openFileWithSystem(const std::filesystem::path& file);

}  // namespace brisel::artifacts
