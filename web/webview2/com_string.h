#pragma once
// WebView2's string out-parameters: copies in the COM allocator, freed by whoever receives them.

#include <windows.h>

#include <objbase.h>

#include <cstring>
#include <string>

namespace WeftEx {

inline HRESULT CopyOutString(const std::wstring& text, LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *value = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (*value == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*value, text.c_str(), bytes);
    return S_OK;
}

// The text of a received out-parameter, which is freed; empty for null.
inline std::wstring TakeOutString(LPWSTR text) {
    std::wstring value = text != nullptr ? text : L"";
    ::CoTaskMemFree(text);
    return value;
}

}  // namespace WeftEx
