#pragma once
// The web pages a view serves from memory: 7z archives extracted whole under a package name,
// plus alias names for a package. Names and paths are compared lower-cased with "\" between
// folders, so "Assets/App.js" and "assets\app.js" are one entry.

#include <objidl.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include <wrl/client.h>

#include "web/shared_bytes_stream.h"

namespace WeftEx {

class ResourcePackage {
public:
    // Adds every non-empty file of the archive to the package `name`, replacing entries of the
    // same path. Entries extracted before a failure stay; false on any failure.
    bool Open(const std::wstring& name, const void* bytes, size_t size);
    // The same for resource RT_RCDATA `id` of the program; false when it is missing or empty.
    bool OpenFromResource(const std::wstring& name, int id);
    // A second name for a mounted package; false when the target is not mounted or the alias is
    // the target itself, a package or an alias already.
    bool AddAlias(const std::wstring& alias, const std::wstring& target);
    // A new stream at the start of one file of a package or alias, over bytes shared with the
    // package and kept alive by the stream.
    bool GetStream(const std::wstring& name, const std::wstring& path, Microsoft::WRL::ComPtr<IStream>& out) const;
    bool Contains(const std::wstring& name) const;
    // Whether any package holds a file.
    bool HasEntries() const;

    static std::wstring NormalizePath(std::wstring text);

private:
    using Entries = std::unordered_map<std::wstring, SharedBytes>;

    void AddEntry(const std::wstring& package, const std::wstring& path, const unsigned char* bytes, size_t size);

    mutable std::mutex lock_;
    std::unordered_map<std::wstring, Entries> packages_;
    std::unordered_map<std::wstring, std::wstring> aliases_;
};

}  // namespace WeftEx
