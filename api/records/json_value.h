#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace korvane {

// Number readers that never throw: a value that is not a number of the JSON
// library, or one that does not fit, yields false and leaves 0 in *out.
// Fractional values are truncated toward zero.
bool TryGetJsonInt(const nlohmann::json& value, int32_t* out) noexcept;
bool TryGetJsonInt64(const nlohmann::json& value, int64_t* out) noexcept;
bool TryGetJsonUInt16(const nlohmann::json& value, uint16_t* out) noexcept;
bool ReadJsonUInt64(const nlohmann::json& value, uint64_t* out) noexcept;

// The two's-complement bits of a JSON integer of either sign kind; nothing for
// any other value, floating-point numbers included.
std::optional<uint64_t> JsonIntegerBits(const nlohmann::json& value) noexcept;

// Texts are UTF-16 inside the program and UTF-8 in JSON.
nlohmann::json JsonFromWide(const std::wstring& text);
std::wstring WideFromJson(const nlohmann::json& value);

// Numbers keep their signedness in the JSON library's number kinds.
nlohmann::json JsonFromInt32(int32_t value);
nlohmann::json JsonFromInt64(int64_t value);
nlohmann::json JsonFromUInt16(uint16_t value);
nlohmann::json JsonFromUInt64(uint64_t value);

}  // namespace korvane
