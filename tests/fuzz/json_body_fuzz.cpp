// Request bodies of the JSON routes: brisel::parse_body_object with any body, then the member
// readers the routes use on what it accepts. Every bad body must end as an HttpError with status
// 400 (which the router answers as {"ok":false,"error":...}), never as another exception or a crash.
#include "request.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brisel;
  Request req;
  req.method = "POST";
  req.body.assign(reinterpret_cast<const char*>(data), size);
  try {
    ojson body = parse_body_object(req);
    fuzz::check(body.is_object(), "an accepted body is an object");
    // The members the routes read most, in each reader they use.
    for (const char* key : {"name", "from", "to", "requester", "text"}) {
      try {
        text_member(body, key, false);
        name_member(body, key);
      } catch (const HttpError& e) {
        fuzz::check(e.status == 400, "member refusals are 400", e.what());
      }
    }
    for (const char* key : {"id", "last_id"}) {
      try {
        integer_member(body, key, false);
      } catch (const HttpError& e) {
        fuzz::check(e.status == 400, "member refusals are 400", e.what());
      }
    }
    for (const char* key : {"accept", "typing"}) {
      try {
        flag_member(body, key);
      } catch (const HttpError& e) {
        fuzz::check(e.status == 400, "member refusals are 400", e.what());
      }
    }
  } catch (const HttpError& e) {
    fuzz::check(e.status == 400, "bad bodies are refused with 400", e.what());
  }
  return 0;
}
