#pragma once
// The program's arguments as UTF-8 text. Windows hands main() its arguments in the ANSI code
// page, which loses every character outside it; the Windows build reads the UTF-16 command line.
#include <string>
#include <vector>

namespace brisel::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv);

// Standard output and error write exactly the bytes given: Windows' text mode would turn every
// "\n" into "\r\n", so a script would read different answers on the two systems.
void useByteExactStandardStreams();

}  // namespace brisel::platform
