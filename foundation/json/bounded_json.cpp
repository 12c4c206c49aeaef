#include "foundation/json/bounded_json.h"

#include <string>

namespace utility {

namespace {

constexpr int kTooDeepErrorId = 116;

// The library quotes the text read just before a fault ("; last read: '...'"), which for
// a credentials answer is part of a secret; callers log and report the message, so only
// the kind of fault and its byte position are kept.
[[noreturn]] void rethrowWithoutInput(const nlohmann::json::parse_error& error) {
    std::string kind = error.what();
    const size_t afterPosition = kind.find(": ");
    kind = afterPosition == std::string::npos ? std::string() : kind.substr(afterPosition + 2);
    const size_t quote = kind.find("; last read:");
    if (quote != std::string::npos) kind.resize(quote);
    throw nlohmann::json::parse_error::create(error.id, error.byte, kind, nullptr);
}

}  // namespace

nlohmann::json parseBoundedJson(std::string_view text) {
    using json = nlohmann::json;
    try {
        // The depth is the number of containers around the one that starts.
        return json::parse(text, [](int depth, json::parse_event_t event, json&) {
            const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
            if (opens && depth >= kMaxJsonDepth) {
                throw json::parse_error::create(
                    kTooDeepErrorId, 0, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
            }
            return true;
        });
    } catch (const json::parse_error& error) {
        rethrowWithoutInput(error);
    }
}

nlohmann::json parseBoundedJsonOrDiscarded(std::string_view text) {
    try {
        return parseBoundedJson(text);
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

}  // namespace utility
