/*
 * Serves skin files from disk and from an in-memory package that AddArchiveFile fills entry by
 * entry while an archive is unpacked. ReadResourceFile tries the disk first and falls back to the
 * package. ReadSkinImageFile puts a lookup of the double-size variant ahead of that while DPI
 * scaling is on. Both hand back a fresh malloc copy, so no caller holds a pointer into the table.
 */
#include "toolkit/core/skin/skin_resources.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "foundation/files/program_file.h"
#include "foundation/files/whole_file.h"
#include "toolkit/core/base/weft_string.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Under DPI scaling "btn.png" is first looked for as "enlarge200\btn.png", which the package
// lookup turns into "enlarge200/btn.png".
constexpr wchar_t kDoubleSizeFolder[] = L"enlarge200\\";
// The skin's largest files are pictures of some hundred KiB; a file past this is no
// skin's, and reading it whole would only hold the UI thread and the memory.
constexpr uint64_t kMaxSkinFileBytes = 64u << 20;

// The values are raw bytes and may hold NULs; the table is created on first use.
std::map<CWeftString, std::string>& PackageTable() {
    // Destroyed at exit: plain data of the UI thread.
    static std::map<CWeftString, std::string> table;
    return table;
}

void* CopyOut(const void* bytes, size_t size) {
    // One byte at least, so that an empty file is a buffer and not a failure.
    void* buffer = malloc(size == 0 ? 1 : size);
    if (buffer != nullptr && size != 0) memcpy(buffer, bytes, size);
    return buffer;
}

void* ReadPackageFile(const wchar_t* name, size_t* size) {
    CWeftString path(name);
    // Entries are looked up with "/", so "img\a.png" finds "img/a.png".
    path.Replace(L"\\", L"/");
    const auto& table = PackageTable();
    const auto found = table.find(path);
    if (found == table.end()) return nullptr;
    void* buffer = CopyOut(found->second.data(), found->second.size());
    if (buffer != nullptr) *size = found->second.size();
    return buffer;
}

}  // namespace

size_t PackageByteCount() {
    size_t bytes = 0;
    for (const auto& entry : PackageTable())
        bytes += entry.second.size();
    return bytes;
}

void AddArchiveFile(const wchar_t* name, const void* bytes, size_t size) {
    if (name == nullptr) return;
    // operator[] reuses an entry of the same name, so a repeated path keeps only the last bytes.
    // Null or empty bytes still store an entry, which is later read back as a one-byte buffer with
    // *size 0.
    std::string& entry = PackageTable()[CWeftString(name)];
    if (bytes == nullptr || size == 0) {
        entry.clear();
    } else {
        entry.assign(static_cast<const char*>(bytes), size);
    }
}

const void* FindArchiveResource(UINT id, size_t* size) {
    *size = 0;
    const HMODULE module = CWindowManagerUI::GetResourceInstance();
    // Resources of a loaded module need no release.
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), kSkinArchiveResourceType);
    const HGLOBAL loaded = resource == nullptr ? nullptr : ::LoadResource(module, resource);
    const void* data = loaded == nullptr ? nullptr : ::LockResource(loaded);
    // An empty resource counts as missing, so callers test only the returned pointer.
    const DWORD length = resource == nullptr ? 0 : ::SizeofResource(module, resource);
    if (data == nullptr || length == 0) return nullptr;
    *size = length;
    return data;
}

void* ReadResourceFile(const wchar_t* name, size_t* size) {
    *size = 0;
    if (name == nullptr || *name == L'\0') return nullptr;
    // A second character ':' marks a drive path such as "C:\a.xml". Reading it stays in range
    // because the first character is not the terminator.
    const bool drivePath = name[1] == L':';
    const CWeftString& skinFolder = CWindowManagerUI::GetResourcePath();
    std::string bytes;
    bool read = false;
    if (drivePath) {
        read = ReadDiskFile(name, UINT64_MAX, bytes);
    } else if (!skinFolder.IsEmpty()) {
        read = utility::ufile::readProgramFile((skinFolder + name).GetData(), kMaxSkinFileBytes, bytes) ==
               utility::ufile::WholeFileRead::Read;
    }
    // An empty disk file counts as absent and falls through to the package. Every relative name
    // does the same when no skin folder is set.
    if (read && !bytes.empty()) {
        void* buffer = CopyOut(bytes.data(), bytes.size());
        if (buffer != nullptr) *size = bytes.size();
        return buffer;
    }
    return ReadPackageFile(name, size);
}

bool ReadDiskFile(const wchar_t* name, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    return name != nullptr &&
           utility::ufile::readWholeFile(name, utility::ufile::LinkRule::GuardedInDataFolder, FILE_SHARE_READ, maxBytes,
                                         bytes) == utility::ufile::WholeFileRead::Read;
}

void* ReadSkinImageFile(const wchar_t* name, size_t* size, bool noDpiVariant) {
    *size = 0;
    if (name == nullptr || *name == L'\0') return nullptr;
    const bool drivePath = name[1] == L':';
    if (!drivePath && !noDpiVariant && IsDpiScaling()) {
        const CWeftString variant = CWeftString(kDoubleSizeFolder) + name;
        // The variant also goes to disk first, then to the package; the plain name is read only
        // when the variant is found in neither.
        if (void* bytes = ReadResourceFile(variant, size)) return bytes;
    }
    return ReadResourceFile(name, size);
}

}  // namespace Weft
