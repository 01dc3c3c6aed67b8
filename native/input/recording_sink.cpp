#include "native/input/recording_sink.hpp"

namespace brisel::input {

RecordingSink::RecordingSink(const std::filesystem::path& file) : file_(std::in_place, file, std::ios::app) {}

std::optional<std::string> RecordingSink::inject(const InputRecord& record) {
  std::lock_guard lock(mutex_);
  if (file_) {
    // A long session in the shell must not grow memory: with a file, the file is the record.
    *file_ << recordToJson(record).dump() << '\n' << std::flush;
    if (!*file_) return "Could not write the remote input record file.";
    return std::nullopt;
  }
  records_.push_back(record);
  return std::nullopt;
}

std::vector<InputRecord> RecordingSink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void RecordingSink::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace brisel::input
