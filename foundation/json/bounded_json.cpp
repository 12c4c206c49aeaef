#include "foundation/json/bounded_json.h"

#include <cstddef>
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

// Counts the nesting and builds nothing, so that the check costs what a plain parse costs.
// The library's parser callback, the usual way to bound the depth, looks through the parent
// array at the end of every container: an answer of many small objects in one array would
// cost time growing with the square of its size.
class DepthCheck final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool tooDeep() const { return tooDeep_; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return opens(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return closes(); }
    bool start_array(std::size_t) override { return opens(); }
    bool end_array() override { return closes(); }
    // A fault in the text is left to the plain parse, which reports it.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    bool opens() {
        tooDeep_ = ++depth_ > kMaxJsonDepth;
        return !tooDeep_;
    }
    bool closes() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

nlohmann::json parseBoundedJson(std::string_view text) {
    using json = nlohmann::json;
    DepthCheck depth;
    if (!json::sax_parse(text, &depth) && depth.tooDeep()) {
        throw json::parse_error::create(kTooDeepErrorId, 0,
                                        "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
    }
    try {
        return json::parse(text);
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
