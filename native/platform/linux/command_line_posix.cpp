#include "native/platform/command_line.hpp"

namespace brisel::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace brisel::platform
