#pragma once
// Who is signed in to the operating system and this computer's tailnet address.
#include "native/platform/env.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brisel::network {

struct SystemIdentity {
  std::string osUser;
  std::string tailscaleIp;
};

struct CommandOutput {
  bool started = false;
  bool succeeded = false;  // exited by itself with status 0 before the time-out
  std::string out;         // its standard output as read
};

// Runs `program` (looked up on PATH) without a console window, with its standard output
// captured; one that is still running after `timeout` is ended.
CommandOutput runForOutput(const std::string& program, const std::vector<std::string>& args,
                           std::chrono::milliseconds timeout);

// The first line of `tailscale ip -4` output that is a tailnet address; lines end at "\n", one
// "\r" before it is dropped, each is trimmed; invalid UTF-8 does not matter to the test.
std::optional<std::string> tailnetAddressInOutput(const std::string& out);

struct IdentitySources {
  platform::EnvLookup env;
  std::function<CommandOutput()> tailscaleIp4;
  std::function<std::optional<std::vector<std::string>>()> interfaceAddresses;
};

SystemIdentity readSystemIdentity(const IdentitySources& sources);

// The process's own sources; `tailscale` gets BRISEL_TAILSCALE_TIMEOUT_MS (default 5000) to answer.
SystemIdentity readSystemIdentity();

}  // namespace brisel::network
