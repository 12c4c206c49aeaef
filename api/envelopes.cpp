#include "api/envelopes.h"

#include "foundation/json/bounded_json.h"

namespace korvane {
namespace {

using json = nlohmann::json;

constexpr uint32_t kFirstSuccessStatus = 200;
constexpr uint32_t kSuccessStatusSpan = 99;

std::optional<int32_t> ReadTopLevelCode(const json& document) {
    if (!document.is_object()) return std::nullopt;
    const auto it = document.find("code");
    return it == document.end() ? std::nullopt : LowInt32Bits(*it);
}

// Appends an object, takes over an array; other values add nothing.
void CollectData(const json& data, json& out) {
    if (data.is_array())
        out = data;
    else if (data.is_object())
        out.push_back(data);
}

}  // namespace

ParsedRestResult ParseRestResult(int32_t status, const std::string& transportError, const std::string& body) {
    ParsedRestResult result;
    // Unsigned, so that 0, negative values and everything outside 2xx fall out.
    if (static_cast<uint32_t>(status) - kFirstSuccessStatus > kSuccessStatusSpan) {
        result.error = transportError.empty() ? "http status " + std::to_string(status) : transportError;
        return result;
    }
    try {
        json document = utility::parseBoundedJson(body);
        result.code = ReadTopLevelCode(document);
        result.json = std::move(document);
        result.ok = true;
    } catch (const json::exception& e) {
        result.error = e.what();
    }
    return result;
}

void from_json(const json& value, ResponseViewUpdateInfoVo& out) {
    out.sentData = json();
    from_json(value, static_cast<ResponseView<UpdateInfoVo>&>(out));
    const auto data = value.find("data");  // only objects have members
    if (data != value.end()) out.sentData = *data;
}

EnvelopeDataText ExtractEnvelopeDataText(const ParsedRestResult& parsed) {
    EnvelopeDataText result;
    result.code = parsed.code;
    if (!parsed.ok) {
        result.error = parsed.error;
        return result;
    }
    try {
        json data = json::array();
        const json& document = parsed.json;
        const auto member = document.find("data");  // only objects have members
        if (member != document.end()) {
            const auto* text = member->get_ptr<const json::string_t*>();
            if (text && json::accept(*text))
                CollectData(utility::parseBoundedJson(*text), data);
            else
                CollectData(*member, data);
        } else if (document.is_array()) {
            data = document;
        }
        result.text = data.dump();
        result.ok = true;
    } catch (const json::exception& e) {
        result.error = e.what();
    }
    return result;
}

}  // namespace korvane
