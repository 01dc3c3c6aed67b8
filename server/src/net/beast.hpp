#pragma once
// One place that includes Boost.Beast the way this toolchain needs it.
#include <utility>  // before Asio: g++ 12 in C++20 mode misses std::exchange otherwise

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace brisel {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
}  // namespace brisel
