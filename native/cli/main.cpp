// brisel-cli: runs one command of the desktop app's command table without a window, for tests,
// benchmarks and build scripts.
//   brisel-cli invoke NAME 'JSON-ARGS'
//   brisel-cli session
// `session` runs many commands in one process (a screen share or a voice call outlives the call
// that started it): each line of standard input is NAME or NAME JSON-ARGS, run in order; each
// answer is a line {"command":NAME,"answer":...} or {"command":NAME,"error":TEXT}, and native
// events come as lines {"event":NAME,"payload":...} whenever they happen. Ends at end of input.
// The environment variable BRISEL_SESSION holds the signed-in user's server session, if any.
// Success: the answer as JSON on standard output, exit 0. Failure: the error on standard error,
// exit 1. Wrong usage: exit 2.
#include "native/bridge/command_table.hpp"
#include "native/net/server_connection.hpp"
#include "native/platform/command_line.hpp"
#include "native/platform/env.hpp"

#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

int usage() {
  std::cerr << "usage: brisel-cli invoke NAME ['JSON-ARGS']\n"
               "       brisel-cli session\n"
               "       brisel-cli list\n";
  return 2;
}

std::mutex outputMutex;

void printLine(const nlohmann::json& line) {
  std::lock_guard lock(outputMutex);
  std::cout << line.dump() << std::endl;
}

int runSession(const brisel::CallContext& context) {
  context.services.events = [](std::string name, std::string payload) {
    nlohmann::json line{{"event", name}};
    line["payload"] = nlohmann::json::parse(payload, nullptr, false);
    if (line["payload"].is_discarded()) line["payload"] = payload;
    printLine(line);
  };
  std::string text;
  while (std::getline(std::cin, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    std::size_t space = text.find(' ');
    std::string name = text.substr(0, space);
    std::string args = space == std::string::npos ? "{}" : text.substr(space + 1);
    brisel::Answer answer = brisel::dispatch(name, args, context);
    nlohmann::json line{{"command", name}};
    if (answer.ok())
      line["answer"] = answer.json();
    else
      line["error"] = answer.errorText();
    printLine(line);
  }
  context.services.events = nullptr;
  return 0;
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
    for (const brisel::Command& command : brisel::platformCommandTable()) std::cout << command.name << "\n";
    return 0;
  }
  bool session = verb == "session" && argc == 2;
  if (!session && (verb != "invoke" || argc < 3 || argc > 4)) return usage();

  // A build script signs in once and exports the session; the commands' server requests carry it.
  if (auto serverSession = brisel::platform::processEnv("BRISEL_SESSION"))
    brisel::net::processServerConnection().setSession(*serverSession);
  brisel::CallContext context{brisel::Injected{}, brisel::defaultServices()};
  if (session) return runSession(context);

  std::string args = argc == 4 ? arguments[3] : "{}";
  brisel::Answer answer = brisel::dispatch(arguments[2], args, context);
  if (!answer.ok()) {
    std::cerr << answer.errorText() << "\n";
    return 1;
  }
  std::cout << answer.json().dump() << "\n";
  return 0;
}
