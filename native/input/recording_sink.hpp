#pragma once
// A sink that injects nothing and remembers every record: for tests, benchmarks and brisel-cli
// runs with BRISEL_INPUT_RECORD=FILE (one JSON object per line, appended).
#include "native/input/input_sink.hpp"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

namespace brisel::input {

class RecordingSink : public InputSink {
 public:
  RecordingSink() = default;
  // Appends each record to `file` as a JSON line instead, flushed at once so that a reader sees
  // it; records() then stays empty.
  explicit RecordingSink(const std::filesystem::path& file);

  std::optional<std::string> inject(const InputRecord& record) override;

  std::vector<InputRecord> records() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<InputRecord> records_;
  std::optional<std::ofstream> file_;
};

}  // namespace brisel::input
