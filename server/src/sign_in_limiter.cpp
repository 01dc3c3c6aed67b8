#include "sign_in_limiter.hpp"

#include <cmath>

namespace brisel {

void SignInLimiter::forget_old(Entry& e, double now) const {
    while (!e.failures.empty() && now - e.failures.front() >= limits_.window) e.failures.pop_front();
}

std::optional<long> SignInLimiter::wait_for(Entry& e, std::size_t limit, double now) const {
    forget_old(e, now);
    if (e.failures.size() + e.in_flight < limit) return std::nullopt;
    // Only tries in flight: they will most likely fail, so the whole window lies ahead.
    double left = e.failures.empty() ? limits_.window : e.failures.front() + limits_.window - now;
    return std::max(1L, static_cast<long>(std::ceil(left)));
}

std::optional<long> SignInLimiter::begin(const std::string& name, const std::string& address, double now) {
    std::lock_guard lock(mutex_);
    sweep(now);
    Entry& by_name = names_[name];
    Entry& by_address = addresses_[address];
    auto wait_name = wait_for(by_name, limits_.per_name, now);
    auto wait_address = wait_for(by_address, limits_.per_address, now);
    if (wait_name || wait_address) return std::max(wait_name.value_or(0), wait_address.value_or(0));
    ++by_name.in_flight;
    ++by_address.in_flight;
    return std::nullopt;
}

void SignInLimiter::end_try(Table& table, const std::string& key, bool failed, double now) {
    auto it = table.find(key);
    if (it == table.end()) return;
    Entry& e = it->second;
    if (e.in_flight > 0) --e.in_flight;
    if (failed) e.failures.push_back(now);
    forget_old(e, now);
    if (e.in_flight == 0 && e.failures.empty()) table.erase(it);
}

void SignInLimiter::finish(const std::string& name, const std::string& address, Outcome outcome, double now) {
    std::lock_guard lock(mutex_);
    const bool failed = outcome == Outcome::failed;
    end_try(names_, name, failed, now);
    end_try(addresses_, address, failed, now);
    // The right password ends the lock-out of that name; the address keeps its record.
    if (outcome == Outcome::succeeded) {
        auto it = names_.find(name);
        if (it != names_.end()) {
            it->second.failures.clear();
            if (it->second.in_flight == 0) names_.erase(it);
        }
    }
}

// Entries are dropped as their failures age out, but only when they are touched again; a
// periodic pass drops those nobody comes back to, so guessing many names costs no memory.
void SignInLimiter::sweep(double now) {
    if (now < next_sweep_) return;
    next_sweep_ = now + limits_.window;
    for (Table* t : {&names_, &addresses_})
        for (auto it = t->begin(); it != t->end();) {
            forget_old(it->second, now);
            if (it->second.in_flight == 0 && it->second.failures.empty())
                it = t->erase(it);
            else
                ++it;
        }
}

std::size_t SignInLimiter::remembered() {
    std::lock_guard lock(mutex_);
    return names_.size() + addresses_.size();
}

std::string sign_in_wait_text(long seconds) {
    return "Too many failed sign-ins. Try again in " + std::to_string(seconds) +
           (seconds == 1 ? " second." : " seconds.");
}

}  // namespace brisel
