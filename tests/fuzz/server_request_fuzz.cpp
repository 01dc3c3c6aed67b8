// The server's reading of one raw HTTP request: Beast's request parser fed the bytes, then the
// conversion the HTTP session makes of its header into a brisel::Request (path and decoded
// segments, percent-decoding, the query, the route plan, the allowed origin), and a JSON body of
// a route that takes one through the body reader. Mirrors HttpSession::on_header, which cannot
// run without a socket.
#include "net/beast.hpp"
#include "net/http_session.hpp"
#include "request.hpp"
#include "routes/router.hpp"
#include "text.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using namespace brisel;
using fuzz::check;

// The server's default CORS patterns and limits.
const std::vector<std::string> kOrigins{"brisel://*", "http://localhost:*", "http://127.0.0.1:*", "http://[::1]:*"};
constexpr std::uint32_t kMaxHeader = 16u << 10;
constexpr std::uint64_t kMaxJsonBody = 1u << 20;

void checkSegments(const std::string& path, const std::vector<std::string>& segments) {
  // Every decoded segment encodes back to text that decodes to the same segment.
  for (const std::string& segment : segments) {
    auto again = percent_decode(percent_encode(segment), false);
    check(again && *again == segment, "segments survive encoding", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The header alone first, with no body limit, as the session reads it.
  http::request_parser<http::empty_body> header;
  header.eager(false);
  header.header_limit(kMaxHeader);
  header.body_limit(std::numeric_limits<std::uint64_t>::max());
  beast::error_code ec;
  std::size_t used = 0;
  while (used < size && !header.is_header_done()) {
    std::size_t n = header.put(net::buffer(data + used, size - used), ec);
    used += n;
    if (ec || n == 0) break;
  }
  if (ec || !header.is_header_done()) return 0;

  const auto& h = header.get();
  Request req;
  req.method = std::string(h.method_string());
  std::string target(h.target());
  auto qpos = target.find('?');
  req.path = target.substr(0, qpos);
  auto segments = split_path(req.path);
  auto query = parse_query(qpos == std::string::npos ? std::string_view() : std::string_view(target).substr(qpos + 1));
  if (auto r = h.find(http::field::range); r != h.end()) req.range = std::string(r->value());
  if (auto o = h.find(http::field::origin); o != h.end()) origin_allowed(kOrigins, std::string(o->value()));
  if (auto e = h.find(http::field::expect); e != h.end()) iequals(e->value(), "100-continue");
  if (!segments || !query) return 0;
  req.segments = std::move(*segments);
  req.query = std::move(*query);
  checkSegments(req.path, req.segments);
  if (auto invite = req.query.find("invite"); invite != req.query.end()) constant_time_equal("secret", invite->second);

  RoutePlan plan = plan_route(req.method, req.segments);
  if (plan.websocket || plan.body != BodyKind::json) return 0;
  // A declared length above the route's limit is refused before any body is read.
  if (auto length = header.content_length(); length && *length > kMaxJsonBody) return 0;
  if (!header.is_done()) {
    // Then the body, by a parser that takes over the header, under the route's limit.
    http::request_parser<http::string_body> text(std::move(header));
    text.body_limit(kMaxJsonBody);
    while (used < size && !text.is_done()) {
      std::size_t n = text.put(net::buffer(data + used, size - used), ec);
      used += n;
      if (ec || n == 0) break;
    }
    if (ec || !text.is_done()) return 0;
    req.body = text.get().body();
  }
  try {
    ojson body = parse_body_object(req);
    check(body.is_object(), "a JSON body is an object");
  } catch (const HttpError& e) {
    check(e.status == 400, "bad bodies are refused with 400", e.what());
  }
  return 0;
}
