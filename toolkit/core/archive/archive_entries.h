#pragma once

// What an extraction hands out and answers, shared by the extraction and its outputs.

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

namespace Weft {

// Receives one file entry of an archive: its path as stored, with "/" between
// folders (empty for an entry stored without a name), and its bytes, valid
// only during the call.
using ArchiveEntryCallback = std::function<void(const std::wstring& path, const unsigned char* data, size_t size)>;

// Result codes of the extraction; 0 means every entry was processed.
enum ArchiveResult : int {
    kArchiveOk = 0,
    kArchiveUnknownError = 1000,
    kArchiveDataError = 1001,
    kArchiveOutOfMemory = 1002,
    kArchiveUnsupported = 1003,
    kArchiveBadParameter = 1004,
    kArchiveCrcMismatch = 1005,
    kArchiveInputEnded = 1006,
    kArchiveOutputEnded = 1007,
    kArchiveReadError = 1008,
    kArchiveWriteError = 1009,
    kArchiveProgressError = 1010,
    kArchiveFailure = 1011,
    kArchiveThreadError = 1012,
    kArchiveBroken = 1013,
    kArchiveNotAnArchive = 1014,
    // Extraction to a folder only.
    kArchiveCannotCreateFile = 1015,
    kArchiveCannotWriteFile = 1016,
    kArchiveCancelled = 1017,
    // An entry path that would leave the destination: "..", a drive or an absolute path.
    kArchiveUnsafeEntryPath = 1018,
};

// Follows an extraction to a folder.
class IArchiveProgress {
public:
    virtual ~IArchiveProgress() = default;
    // False cancels the extraction.
    virtual bool ShouldContinue() = 0;
    virtual void OnProgress(const wchar_t* path,
                            uint64_t index,
                            uint64_t count,
                            uint64_t bytesDone,
                            uint64_t bytesTotal) = 0;
};

}  // namespace Weft
