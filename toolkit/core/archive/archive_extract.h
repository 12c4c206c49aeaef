#pragma once

#include <stddef.h>

#include "toolkit/core/archive/archive_entries.h"

namespace Weft {

// Unpacks every file entry of a 7z archive held in memory, in archive order.
// Entries handed over before a failure stay handed over.
int ExtractArchiveFromMemory(const void* data, size_t size, const ArchiveEntryCallback& callback);
// The same for an archive file on disk.
int ExtractArchiveFromFile(const wchar_t* path, const ArchiveEntryCallback& callback);
// Writes every entry of a 7z archive file below `destination`, creating
// folders as needed. Entries written before a failure stay on disk.
int ExtractArchiveFileToFolder(const wchar_t* path, const wchar_t* destination, IArchiveProgress* progress);

// Maps a result of the 7z decoder to an `ArchiveResult`.
int MapArchiveResult(int decoderResult);

}  // namespace Weft
