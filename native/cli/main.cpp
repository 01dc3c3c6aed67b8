// brisel-cli: runs one command of the desktop app's command table without a window, for tests,
// benchmarks and build scripts.
//   brisel-cli invoke NAME 'JSON-ARGS'
// The environment variable BRISEL_SESSION holds the signed-in user's server session, if any.
// Success: the answer as JSON on standard output, exit 0. Failure: the error on standard error,
// exit 1. Wrong usage: exit 2.
#include "native/bridge/command_table.hpp"
#include "native/net/server_connection.hpp"
#include "native/platform/command_line.hpp"
#include "native/platform/env.hpp"

#include <iostream>
#include <string>
#include <vector>

namespace {

int usage() {
  std::cerr << "usage: brisel-cli invoke NAME ['JSON-ARGS']\n"
               "       brisel-cli list\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  brisel::platform::useByteExactStandardStreams();
  std::vector<std::string> arguments = brisel::platform::commandLineArguments(argc, argv);
  argc = static_cast<int>(arguments.size());
  if (argc < 2) return usage();
  std::string verb = arguments[1];
  if (verb == "list" && argc == 2) {
    for (const brisel::Command& command : brisel::commandTable()) std::cout << command.name << "\n";
    return 0;
  }
  if (verb != "invoke" || argc < 3 || argc > 4) return usage();

  std::string args = argc == 4 ? arguments[3] : "{}";
  // A build script signs in once and exports the session; the commands' server requests carry it.
  if (auto session = brisel::platform::processEnv("BRISEL_SESSION")) brisel::net::processServerConnection().setSession(*session);
  brisel::CallContext context{brisel::Injected{}, brisel::defaultServices()};
  brisel::Answer answer = brisel::dispatch(arguments[2], args, context);
  if (!answer.ok()) {
    std::cerr << answer.errorText() << "\n";
    return 1;
  }
  std::cout << answer.json().dump() << "\n";
  return 0;
}
