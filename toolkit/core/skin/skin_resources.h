#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace Weft {

// Resource type and id of the 7z skin package inside the program.
constexpr wchar_t kSkinArchiveResourceType[] = L"ZIPRES";
constexpr UINT kSkinArchiveResourceId = 130;

// The bytes of the "ZIPRES" resource `id` in the resource module, valid for
// the life of the module; null with *size 0 when it is missing or empty.
const void* FindArchiveResource(UINT id, size_t* size);
// The bytes of all files held in the in-memory package.
size_t PackageByteCount();

// Stores a copy of the bytes under the entry path, replacing an older entry.
void AddArchiveFile(const wchar_t* name, const void* bytes, size_t size);

// Reads a skin file: an absolute name as it is (ReadDiskFile, unbounded), a relative
// one from the skin folder, the program's own, links followed and up to 64 MiB; in both
// cases from the package when the disk has no such non-empty copy. Returns a buffer from
// malloc that the caller frees, or null with *size 0. Package paths use "/" and
// are compared case-sensitively.
void* ReadResourceFile(const wchar_t* name, size_t* size);

// Reads a file named as a skin consumer names one on disk (a picture, an animation), whole
// when it holds at most maxBytes, shared for reading: under the data folder (the picture
// cache) only through the link guard, elsewhere links followed. False, with bytes empty,
// when it cannot be read.
bool ReadDiskFile(const wchar_t* name, uint64_t maxBytes, std::string& bytes);

// Reads a skin image through ReadResourceFile. While DPI scaling is on, a
// relative name is first looked for as "enlarge200\" + name, the double-size
// variant, unless the caller opts out with `noDpiVariant`.
void* ReadSkinImageFile(const wchar_t* name, size_t* size, bool noDpiVariant);

}  // namespace Weft
