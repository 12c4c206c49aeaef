#include "foundation/files/path_text.h"

namespace utility::ufile {

std::wstring getParentDir(const std::wstring& path) {
    if (path.size() <= 1) return std::wstring();
    std::wstring trimmed = path;
    if (trimmed.back() == L'\\' || trimmed.back() == L'/') trimmed.pop_back();
    const size_t separator = trimmed.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return std::wstring();
    return trimmed.substr(0, separator + 1);
}

}  // namespace utility::ufile
