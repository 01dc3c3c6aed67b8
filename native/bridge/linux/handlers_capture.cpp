#include "native/bridge/command_handlers.hpp"

#include <chrono>

#include "native/capture/process_screen_relay.hpp"
#include "native/net/percent_encoding.hpp"
#include "native/net/server_connection.hpp"

namespace brisel::handlers {

Answer nativeScreenStart(const Arguments& args, const CallContext&) {
  const std::string room = args.requiredText("room");
  const std::string sender = args.requiredText("sender");
  const std::string quality = args.optionalText("quality").value_or("1080p");
  if (room.empty() || sender.empty()) return Answer::error("A screen share needs a room and a sender.");

  net::ServerConnection& server = net::processServerConnection();
  capture::RelaySettings settings;
  settings.post = server.request(server.base() + "/screen/" + net::percentEncode(room) + "/" + net::percentEncode(sender));
  settings.post.headers.emplace_back("Content-Type", "image/jpeg");
  // A server that stops answering must not hold the loop (or a stop) for long.
  settings.post.timeout = std::chrono::seconds(10);
  settings.quality = quality;
  std::string failure = capture::startProcessScreenRelay(std::move(settings));
  if (!failure.empty()) return Answer::error(failure);
  return Answer::text("Sharing your screen.");
}

Answer nativeScreenStop(const Arguments&, const CallContext&) {
  capture::stopProcessScreenRelay();
  return Answer::text("Stopped sharing your screen.");
}

}  // namespace brisel::handlers
