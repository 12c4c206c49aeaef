#pragma once

// Text is UTF-16 inside the program and UTF-8 (or the ANSI code page) at its
// edges; these conversions never throw for bad input: invalid sequences become
// U+FFFD.

#include <string>
#include <string_view>

namespace utility {

// length -1 means "up to the terminating zero" (which is not kept); a null
// pointer or a length below -1 gives an empty string.
std::wstring multiByteToWide(const char* bytes, int length, unsigned int codePage);
std::string wideToMultiByte(const wchar_t* text, int length, unsigned int codePage);

std::wstring utf8ToWide(const std::string& utf8);
std::wstring ansiToWide(const std::string& ansi);
std::string wideToUtf8(const std::wstring& text);
std::string wideToAnsi(const std::wstring& text);

bool isValidUtf8(const std::string& bytes);

// Removes leading and trailing U+0020 only; tabs and line breaks stay.
void trimSpaces(std::wstring& text);
void removeAllSpaces(std::string& text);
// Strips blanks and tabs at both ends, then one pair of enclosing double quotes.
std::wstring trimAndUnquote(const std::wstring& text);
// Strips blanks and tabs at both ends.
std::string trimBlanks(const std::string& text);
// Only A-Z change: protocol names (HTTP headers) compare without the locale.
std::string asciiLower(std::string text);

// Every byte as %XX (upper-case digits) except the unreserved characters of RFC 3986
// (letters, digits, "-", ".", "_", "~") and the characters of alsoKept.
std::string percentEncode(const std::string& bytes, std::string_view alsoKept = {});

// Two lower-case hexadecimal digits for every byte, as digests are written.
std::string hexLower(std::string_view bytes);

}  // namespace utility
