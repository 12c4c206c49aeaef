#include "discovery/platforms/epic_cache.h"

#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "foundation/json/bounded_json.h"
#include "foundation/strings/strings.h"

namespace {

// A name in the ANSI code page is rarely valid UTF-8, which the JSON library insists on: each
// byte above 0x7F travels through it as the character of that number, and comes back.
std::string bytesAsCharacters(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// The reverse of bytesAsCharacters over valid UTF-8; a character above U+00FF, which only an
// escape in the text can give, stays as its UTF-8.
std::string charactersAsBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if ((lead & 0xE0) == 0xC0 && lead <= 0xC3 && i + 1 < text.size()) {
            bytes += static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            i += 2;
            continue;
        }
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        bytes.append(text.substr(i, length));
        i += length;
    }
    return bytes;
}

// Every name and text of the value as the bytes the file held.
void restoreBytes(nlohmann::json& value) {
    if (value.is_string()) {
        value = charactersAsBytes(value.get_ref<const std::string&>());
    } else if (value.is_array()) {
        for (nlohmann::json& element : value)
            restoreBytes(element);
    } else if (value.is_object()) {
        nlohmann::json restored = nlohmann::json::object();
        for (auto& [name, member] : value.items()) {
            restoreBytes(member);
            restored[charactersAsBytes(name)] = std::move(member);
        }
        value = std::move(restored);
    }
}

}  // namespace

std::string SerializeEpicCache(const std::map<std::wstring, GameInfo>& games) {
    std::map<std::string, const GameInfo*> byAnsiName;
    for (const auto& [path, game] : games) {
        std::string ansi = utility::wideToAnsi(path);
        if (utility::ansiToWide(ansi) == path) byAnsiName.emplace(std::move(ansi), &game);
    }
    std::string text = "{";
    for (const auto& [ansi, game] : byAnsiName) {
        if (text.size() > 1) text += ',';
        // The library escapes the name as JSON wants; the bytes are then the ANSI ones again.
        text += charactersAsBytes(nlohmann::json(bytesAsCharacters(ansi)).dump());
        text += ':';
        text += GameInfoToJson(*game).dump();
    }
    text += '}';
    return text;
}

bool ParseEpicCache(const std::string& text, std::map<std::wstring, GameInfo>& games) {
    nlohmann::json root = utility::parseBoundedJsonOrDiscarded(bytesAsCharacters(text));
    if (!root.is_object()) return false;
    games.clear();
    for (auto& [name, value] : root.items()) {
        restoreBytes(value);
        try {
            GameInfo game;
            GameInfoFromJson(value, game);
            games[utility::ansiToWide(charactersAsBytes(name))] = std::move(game);
        } catch (const nlohmann::json::exception&) {
            // An unreadable record is left out; the others are taken.
        }
    }
    return true;
}
