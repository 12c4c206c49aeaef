/*
 * Takes paths apart by their text alone: the parent folder by the last separator, and the absolute
 * form through GetFullPathNameW, which is asked first for the size and then to fill the buffer.
 */
#include "foundation/files/path_text.h"

#include <windows.h>

namespace utility::ufile {

std::wstring getParentDir(const std::wstring& path) {
    if (path.size() <= 1) return std::wstring();
    std::wstring trimmed = path;
    // For example, "C:\dir\" loses its last separator and gives "C:\", while "C:\dir\file.txt"
    // gives "C:\dir\".
    if (trimmed.back() == L'\\' || trimmed.back() == L'/') trimmed.pop_back();
    const size_t separator = trimmed.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return std::wstring();
    return trimmed.substr(0, separator + 1);
}

std::wstring getFullPath(const std::wstring& path) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // The first call's size counts the terminator. A result that is not below it means the buffer
    // is now too small, so empty is returned.
    if (written == 0 || written >= needed) return std::wstring();
    full.resize(written);
    return full;
}

}  // namespace utility::ufile
