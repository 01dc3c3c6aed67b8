#pragma once
// Limits failed sign-ins per user name and per client address over a sliding window, so
// password guessing costs the guesser time and never the hashing threads of everyone else.
// Tries still being checked count as failures until they end: a burst of parallel guesses
// is refused as soon as it exceeds the limit, before any of them has been hashed.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace brisel {

class SignInLimiter {
public:
    struct Limits {
        std::size_t per_name = 5;
        std::size_t per_address = 20;
        double window = 60;  // seconds a failure is remembered
    };
    enum class Outcome { succeeded, failed, abandoned };

    explicit SignInLimiter(Limits limits) : limits_(limits) {}

    // Reserves a try for `name` from `address`: nothing when it may go ahead (then `finish`
    // must follow), else the whole seconds to wait before trying again.
    std::optional<long> begin(const std::string& name, const std::string& address, double now);
    void finish(const std::string& name, const std::string& address, Outcome outcome, double now);

    // Names and addresses currently remembered (for tests of the clean-up).
    std::size_t remembered();

private:
    struct Entry {
        std::deque<double> failures;  // oldest first
        std::size_t in_flight = 0;
    };
    using Table = std::unordered_map<std::string, Entry>;
    void forget_old(Entry& e, double now) const;
    std::optional<long> wait_for(Entry& e, std::size_t limit, double now) const;
    void end_try(Table& table, const std::string& key, bool failed, double now);
    void sweep(double now);

    Limits limits_;
    std::mutex mutex_;
    Table names_, addresses_;
    double next_sweep_ = 0;
};

// "Too many failed sign-ins. Try again in 30 seconds."
std::string sign_in_wait_text(long seconds);

}  // namespace brisel
