#pragma once
// Beast body types: answers from a shared buffer (never copied per answer), and uploads
// streamed to a file while hashing. File answers go out with sendfile (HttpSession).
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "net/beast.hpp"
#include "response.hpp"

namespace brisel {

struct SharedBody {
    using value_type = std::shared_ptr<const std::string>;
    static std::uint64_t size(const value_type& v) { return v ? v->size() : 0; }

    class writer {
    public:
        using const_buffers_type = net::const_buffer;
        template <bool isRequest, class Fields>
        writer(const http::header<isRequest, Fields>&, const value_type& b) : body_(b) {}
        void init(beast::error_code& ec) { ec = {}; }
        boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec) {
            ec = {};
            if (!body_ || body_->empty()) return boost::none;
            return {{net::const_buffer(body_->data(), body_->size()), false}};
        }

    private:
        const value_type& body_;
    };
};

struct UploadBody {
    struct value_type {
        int fd = -1;
        bool hash = false;
        std::uint64_t size = 0;
        crypto_hash_sha256_state sha{};
    };

    // Hashes (when asked) and writes `n` bytes at the end of the file; answers the bytes
    // written, with `ec` set when the disk refused.
    static std::size_t append(value_type& body, const char* p, std::size_t n, beast::error_code& ec) {
        ec = {};
        if (body.hash) crypto_hash_sha256_update(&body.sha, reinterpret_cast<const unsigned char*>(p), n);
        std::size_t total = 0;
        while (total < n) {
            ssize_t w = ::write(body.fd, p + total, n - total);
            if (w < 0) {
                if (errno == EINTR) continue;
                ec = beast::error_code(errno, boost::system::generic_category());
                break;
            }
            total += static_cast<std::size_t>(w);
        }
        body.size += total;
        return total;
    }

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(http::header<isRequest, Fields>&, value_type& b) : body_(b) {}
        void init(const boost::optional<std::uint64_t>&, beast::error_code& ec) { ec = {}; }
        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, beast::error_code& ec) {
            ec = {};
            std::size_t total = 0;
            for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers); ++it) {
                net::const_buffer b = *it;
                total += append(body_, static_cast<const char*>(b.data()), b.size(), ec);
                if (ec) break;
            }
            return total;
        }
        void finish(beast::error_code& ec) { ec = {}; }

    private:
        value_type& body_;
    };
};

}  // namespace brisel
