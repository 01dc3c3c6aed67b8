#include "native/shell/gtk/platform_facilities.hpp"

#include "native/shell/gtk/autostart.hpp"
#include "native/shell/gtk/clipboard_image.hpp"
#include "native/shell/gtk/notifier.hpp"
#include "native/shell/gtk/opener.hpp"
#include "native/net/server_connection.hpp"

#include <optional>

namespace brisel::shell {

namespace {

class FacilityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FacilityArgs {
  std::string facility;
  Json object;

  [[noreturn]] void fail(const std::string& key, const std::string& problem) const {
    throw FacilityError("Facility \"" + facility + "\": argument \"" + key + "\" " + problem + ".");
  }
  std::string text(const std::string& key) const {
    auto it = object.find(key);
    if (it == object.end()) fail(key, "is missing");
    if (!it->is_string()) fail(key, "must be a text");
    return it->get<std::string>();
  }
  bool flag(const std::string& key) const {
    auto it = object.find(key);
    if (it == object.end()) fail(key, "is missing");
    if (!it->is_boolean()) fail(key, "must be true or false");
    return it->get<bool>();
  }
};

FacilityArgs parseArgs(const std::string& facility, const std::string& text) {
  Json object = Json::parse(text.empty() ? "{}" : text, nullptr, false);
  if (object.is_discarded()) throw FacilityError("Facility \"" + facility + "\": the arguments are not valid JSON.");
  if (!object.is_object()) throw FacilityError("Facility \"" + facility + "\": the arguments must be a JSON object.");
  return {facility, std::move(object)};
}

// A session is 64 lower-case hexadecimal characters; empty clears it.
bool validSession(const std::string& s) {
  if (s.empty()) return true;
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

Answer emptyOrError(const std::string& error) { return error.empty() ? Answer::value(nullptr) : Answer::error(error); }

}  // namespace

void runPlatformFacility(MainWindow& window, const std::string& facility, const std::string& argsJson,
                         std::function<void(Answer)> done) {
  try {
    FacilityArgs args = parseArgs(facility, argsJson);
    if (facility == "opener.open") return done(emptyOrError(openWithSystem(args.text("url"))));
    if (facility == "clipboard.readImage") return readClipboardImage(std::move(done));
    if (facility == "autostart.isEnabled") return done(Answer::value(autostartIsEnabled()));
    if (facility == "autostart.enable") return done(emptyOrError(autostartEnable()));
    if (facility == "autostart.disable") return done(emptyOrError(autostartDisable()));
    if (facility == "window.setFullscreen") {
      window.setFullscreen(args.flag("on"));
      return done(Answer::value(nullptr));
    }
    if (facility == "window.isFullscreen") return done(Answer::value(window.isFullscreen()));
    if (facility == "session.set") {
      // The page signs in; the native layer's own server requests then carry the same session.
      std::string session = args.text("session");
      if (!validSession(session)) args.fail("session", "must be a session token or empty");
      net::processServerConnection().setSession(std::move(session));
      return done(Answer::value(nullptr));
    }
    if (facility == "notification.show") {
      std::string title = args.text("title");
      std::string body = args.text("body");
      return showSystemNotification(title, body, std::move(done));
    }
    done(Answer::error("Unknown platform facility \"" + facility + "\"."));
  } catch (const FacilityError& e) {
    done(Answer::error(e.what()));
  }
}

}  // namespace brisel::shell
