#include "foundation/strings/strings.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace utility {

namespace {

// Both conversions share the argument rules and the two-pass sizing.
template <typename Out, typename In, typename Convert>
Out convertText(const In* input, int length, Convert convert) {
    if (input == nullptr || length < -1 || length == 0) return Out();
    const int needed = convert(input, length, nullptr, 0);
    if (needed <= 0) return Out();
    Out out(static_cast<size_t>(needed), typename Out::value_type());
    const int written = convert(input, length, out.data(), needed);
    if (written <= 0) return Out();
    out.resize(static_cast<size_t>(written));
    if (length == -1 && !out.empty() && out.back() == typename Out::value_type()) out.pop_back();
    return out;
}

int clampedLength(size_t size) {
    return static_cast<int>(std::min<size_t>(size, static_cast<size_t>(std::numeric_limits<int>::max())));
}

}  // namespace

std::wstring multiByteToWide(const char* bytes, int length, unsigned int codePage) {
    return convertText<std::wstring>(bytes, length,
                                     [codePage](const char* in, int inLength, wchar_t* out, int outLength) {
                                         return ::MultiByteToWideChar(codePage, 0, in, inLength, out, outLength);
                                     });
}

std::string wideToMultiByte(const wchar_t* text, int length, unsigned int codePage) {
    return convertText<std::string>(
        text, length, [codePage](const wchar_t* in, int inLength, char* out, int outLength) {
            return ::WideCharToMultiByte(codePage, 0, in, inLength, out, outLength, nullptr, nullptr);
        });
}

std::wstring utf8ToWide(const std::string& utf8) {
    return multiByteToWide(utf8.data(), clampedLength(utf8.size()), CP_UTF8);
}

std::wstring ansiToWide(const std::string& ansi) {
    return multiByteToWide(ansi.data(), clampedLength(ansi.size()), CP_ACP);
}

std::string wideToUtf8(const std::wstring& text) {
    return wideToMultiByte(text.data(), clampedLength(text.size()), CP_UTF8);
}

std::string wideToAnsi(const std::wstring& text) {
    return wideToMultiByte(text.data(), clampedLength(text.size()), CP_ACP);
}

bool isValidUtf8(const std::string& bytes) {
    if (bytes.empty()) return true;
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), clampedLength(bytes.size()), nullptr, 0) >
           0;
}

void trimSpaces(std::wstring& text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(L' ') + 1);
    text.erase(0, first);
}

void removeAllSpaces(std::string& text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
}

namespace {

template <typename Text>
Text withoutBlanks(const Text& text, const typename Text::value_type* blanks) {
    const size_t first = text.find_first_not_of(blanks);
    if (first == Text::npos) return Text();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::wstring trimAndUnquote(const std::wstring& text) {
    std::wstring result = withoutBlanks(text, L" \t");
    if (result.size() > 1 && result.front() == L'"' && result.back() == L'"') {
        result = result.substr(1, result.size() - 2);
    }
    return result;
}

std::string trimBlanks(const std::string& text) {
    return withoutBlanks(text, " \t");
}

std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string percentEncode(const std::string& bytes, std::string_view alsoKept) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const unsigned char c : bytes) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved || (c != 0 && alsoKept.find(static_cast<char>(c)) != std::string_view::npos)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

std::string hexLower(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

}  // namespace utility
