#pragma once

// Every JSON text that comes from outside the process (server answers, pipe
// messages and the JSON texts they carry) is read through here. Copying,
// comparing and writing a value recurse once per nesting level, so a small
// but deeply nested document would end the reading thread on its stack.

#include <string_view>

#include <nlohmann/json.hpp>

namespace utility {

// Objects and arrays inside one another, the outermost counting as the first.
inline constexpr int kMaxJsonDepth = 512;

// Parses like nlohmann::json::parse, in time that grows with the text's length as
// a plain parse does. A document nested deeper than kMaxJsonDepth is refused
// before anything is built, with the library's parse_error (id 116, after the
// library's own), so callers handle it as any bad text.
// A parse_error's message names the kind of fault and its byte only, never the
// text around it: callers log it and send it on.
nlohmann::json parseBoundedJson(std::string_view text);

// As json::parse with allow_exceptions false: a bad or too deeply nested text gives a
// discarded value (is_discarded()) instead of an exception.
nlohmann::json parseBoundedJsonOrDiscarded(std::string_view text);

}  // namespace utility
