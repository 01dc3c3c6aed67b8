#pragma once
// The server's event loops, one per thread. New connections are spread over them in turn;
// the sockets of one control relay are all moved to the loop its key names, so a relayed
// event never waits for another thread to wake up.
#include <functional>
#include <string>
#include <vector>

#include "net/beast.hpp"

namespace brisel {

class EventLoops {
public:
    explicit EventLoops(std::vector<net::io_context*> loops) : loops_(std::move(loops)) {}
    net::io_context& next() { return *loops_[next_++ % loops_.size()]; }  // called on the accepting loop only
    net::io_context& for_key(const std::string& key) const {
        return *loops_[std::hash<std::string>{}(key) % loops_.size()];
    }

private:
    std::vector<net::io_context*> loops_;
    std::size_t next_ = 0;
};

}  // namespace brisel
