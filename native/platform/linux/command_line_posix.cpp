#include "native/platform/command_line.hpp"

namespace brisel::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

void useByteExactStandardStreams() {}

}  // namespace brisel::platform
