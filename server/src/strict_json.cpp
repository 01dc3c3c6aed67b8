#include "strict_json.hpp"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brisel {
namespace {

// Builds the value from parser events. Members are appended to the object's storage
// directly: inserting through the ordered object searches every earlier key, which makes a
// body of many keys cost the square of its length.
class StrictBuilder {
public:
    using number_integer_t = ojson::number_integer_t;
    using number_unsigned_t = ojson::number_unsigned_t;
    using number_float_t = ojson::number_float_t;
    using string_t = ojson::string_t;
    using binary_t = ojson::binary_t;

    StrictBuilder(const JsonLimits& limits, ojson& root) : limits_(limits), root_(root) {}

    JsonFault fault() const { return fault_; }

    bool null() { return place(ojson(nullptr)) != nullptr; }
    bool boolean(bool v) { return place(ojson(v)) != nullptr; }
    bool number_integer(number_integer_t v) { return place(ojson(v)) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return place(ojson(v)) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return place(ojson(v)) != nullptr; }
    bool string(string_t& v) { return place(ojson(std::move(v))) != nullptr; }
    bool binary(binary_t&) { return refuse(JsonFault::syntax); }  // never produced by the text reader

    bool start_object(std::size_t) { return open(ojson::value_t::object); }
    bool start_array(std::size_t) { return open(ojson::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k) {
        Frame& f = stack_.back();
        auto& members = *f.value->get_ptr<ojson::object_t*>();
        if (members.size() >= limits_.max_members) return refuse(JsonFault::too_many_members);
        if (is_duplicate(f, members, k)) return refuse(JsonFault::duplicate_member);
        members.emplace_back(k, nullptr);
        member_ = &members.back().second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return refuse(JsonFault::syntax);
    }

private:
    struct Frame {
        ojson* value;
        std::unordered_set<std::string> keys;  // filled only once the object grows past a few members
    };
    static constexpr std::size_t kScanned = 8;  // below this, a scan is cheaper than hashing

    bool refuse(JsonFault f) {
        if (fault_ == JsonFault::none) fault_ = f;
        return false;
    }

    bool is_duplicate(Frame& f, const ojson::object_t& members, const std::string& k) {
        if (members.size() < kScanned) {
            for (const auto& m : members)
                if (m.first == k) return true;
            return false;
        }
        if (f.keys.empty())
            for (const auto& m : members) f.keys.insert(m.first);
        return !f.keys.insert(k).second;
    }

    // Puts a finished or freshly opened value where the parser is; answers where it lives.
    ojson* place(ojson&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        ojson* top = stack_.back().value;
        if (top->is_array()) {
            auto& items = *top->get_ptr<ojson::array_t*>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *member_ = std::move(v);
        return member_;
    }

    bool open(ojson::value_t type) {
        if (stack_.size() >= limits_.max_depth) return refuse(JsonFault::too_deep);
        ojson* at = place(ojson(type));
        stack_.push_back(Frame{at, {}});
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    const JsonLimits& limits_;
    ojson& root_;
    std::vector<Frame> stack_;
    ojson* member_ = nullptr;  // the value slot of the member whose key was read last
    JsonFault fault_ = JsonFault::none;
};

}  // namespace

StrictJson parse_strict_json(std::string_view text, const JsonLimits& limits) {
    StrictJson out;
    StrictBuilder builder(limits, out.value);
    const char* begin = text.data();
    const bool ok = ojson::sax_parse(begin, begin + text.size(), &builder, nlohmann::json::input_format_t::json, true);
    if (!ok) {
        out.fault = builder.fault() == JsonFault::none ? JsonFault::syntax : builder.fault();
        out.value = nullptr;
    }
    return out;
}

}  // namespace brisel
