#include "api/records/json_value.h"

#include <cmath>
#include <limits>

#include "foundation/strings/strings.h"

namespace korvane {
namespace {

using json = nlohmann::json;

// Accepts integers inside T's range and finite floating-point values inside
// [T's minimum, T's maximum + 1), the latter truncated toward zero.
template <typename T>
bool TryGetIntegral(const json& value, T* out) noexcept {
    using Limits = std::numeric_limits<T>;
    // Both bounds are exact powers of two (or zero) as doubles.
    constexpr double kLowest = static_cast<double>(Limits::min());
    constexpr double kAboveHighest = static_cast<double>(Limits::max() / 2 + 1) * 2.0;

    *out = 0;
    // The library hands out its signed pointer for unsigned numbers too, so the
    // unsigned kind is asked first.
    if (const auto* n = value.get_ptr<const json::number_unsigned_t*>()) {
        if (*n > static_cast<uint64_t>(Limits::max())) return false;
        *out = static_cast<T>(*n);
        return true;
    }
    if (const auto* n = value.get_ptr<const json::number_integer_t*>()) {
        if (*n < static_cast<json::number_integer_t>(Limits::min()) ||
            (*n > 0 && static_cast<uint64_t>(*n) > static_cast<uint64_t>(Limits::max())))
            return false;
        *out = static_cast<T>(*n);
        return true;
    }
    if (const auto* d = value.get_ptr<const json::number_float_t*>()) {
        if (!std::isfinite(*d) || *d < kLowest || *d >= kAboveHighest) return false;
        *out = static_cast<T>(*d);
        return true;
    }
    return false;
}

}  // namespace

bool TryGetJsonInt(const json& value, int32_t* out) noexcept {
    return TryGetIntegral(value, out);
}

bool TryGetJsonInt64(const json& value, int64_t* out) noexcept {
    return TryGetIntegral(value, out);
}

bool TryGetJsonUInt16(const json& value, uint16_t* out) noexcept {
    return TryGetIntegral(value, out);
}

bool ReadJsonUInt64(const json& value, uint64_t* out) noexcept {
    return TryGetIntegral(value, out);
}

std::optional<uint64_t> JsonIntegerBits(const json& value) noexcept {
    // Asked in this order: the library's signed pointer also serves unsigned numbers.
    if (const auto* n = value.get_ptr<const json::number_unsigned_t*>()) return *n;
    if (const auto* n = value.get_ptr<const json::number_integer_t*>()) return static_cast<uint64_t>(*n);
    return std::nullopt;
}

json JsonFromWide(const std::wstring& text) {
    return json(utility::wideToUtf8(text));
}

std::wstring WideFromJson(const json& value) {
    const auto* text = value.get_ptr<const json::string_t*>();
    return text ? utility::utf8ToWide(*text) : std::wstring();
}

json JsonFromInt32(int32_t value) {
    return json(static_cast<json::number_integer_t>(value));
}

json JsonFromInt64(int64_t value) {
    return json(static_cast<json::number_integer_t>(value));
}

json JsonFromUInt16(uint16_t value) {
    return json(static_cast<json::number_unsigned_t>(value));
}

json JsonFromUInt64(uint64_t value) {
    return json(static_cast<json::number_unsigned_t>(value));
}

}  // namespace korvane
