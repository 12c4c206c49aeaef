#include "web/resource_package.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <vector>

#include "toolkit/core/archive/archive_extract.h"

namespace WeftEx {

std::wstring ResourcePackage::NormalizePath(std::wstring text) {
    for (wchar_t& c : text)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool ResourcePackage::Open(const std::wstring& name, const void* bytes, size_t size) {
    if (bytes == nullptr || size == 0 || name.empty()) return false;
    const std::wstring package = NormalizePath(name);
    {
        std::lock_guard<std::mutex> guard(lock_);
        packages_.try_emplace(package);
    }
    const int result = Weft::ExtractArchiveFromMemory(
        bytes, size, [this, &package](const std::wstring& path, const unsigned char* data, size_t length) {
            AddEntry(package, path, data, length);
        });
    return result == Weft::kArchiveOk;
}

bool ResourcePackage::OpenFromResource(const std::wstring& name, int id) {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (found == nullptr) return false;
    const HGLOBAL loaded = ::LoadResource(module, found);
    const DWORD size = ::SizeofResource(module, found);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0) return false;
    return Open(name, bytes, size);
}

void ResourcePackage::AddEntry(const std::wstring& package,
                               const std::wstring& path,
                               const unsigned char* bytes,
                               size_t size) {
    if (path.empty() || bytes == nullptr || size == 0) return;
    const std::wstring key = NormalizePath(path);
    auto shared = std::make_shared<const std::vector<unsigned char>>(bytes, bytes + size);
    std::lock_guard<std::mutex> guard(lock_);
    Entries& entries = packages_[package];
    entries[key] = shared;
    if (key.size() > 1 && key[0] == L'\\') entries[key.substr(1)] = shared;
}

bool ResourcePackage::AddAlias(const std::wstring& alias, const std::wstring& target) {
    if (alias.empty() || target.empty()) return false;
    const std::wstring a = NormalizePath(alias);
    const std::wstring t = NormalizePath(target);
    std::lock_guard<std::mutex> guard(lock_);
    if (!packages_.contains(t) || a == t || packages_.contains(a) || aliases_.contains(a)) return false;
    aliases_[a] = t;
    return true;
}

bool ResourcePackage::GetStream(const std::wstring& name,
                                const std::wstring& path,
                                Microsoft::WRL::ComPtr<IStream>& out) const {
    if (name.empty() || path.empty()) return false;
    const std::wstring key = NormalizePath(path);
    std::wstring package = NormalizePath(name);
    SharedBytes bytes;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (const auto alias = aliases_.find(package); alias != aliases_.end()) package = alias->second;
        const auto entries = packages_.find(package);
        if (entries == packages_.end()) return false;
        const auto entry = entries->second.find(key);
        if (entry == entries->second.end() || !entry->second) return false;
        bytes = entry->second;
    }
    out = MakeSharedBytesStream(std::move(bytes));
    return out != nullptr;
}

bool ResourcePackage::Contains(const std::wstring& name) const {
    const std::wstring key = NormalizePath(name);
    std::lock_guard<std::mutex> guard(lock_);
    return packages_.contains(key) || aliases_.contains(key);
}

bool ResourcePackage::HasEntries() const {
    std::lock_guard<std::mutex> guard(lock_);
    return std::any_of(packages_.begin(), packages_.end(), [](const auto& p) { return !p.second.empty(); });
}

}  // namespace WeftEx
