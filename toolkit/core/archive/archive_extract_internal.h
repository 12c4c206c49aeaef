#pragma once

// The extraction's internals over the LZMA SDK's 7z decoder, shared by archive_extract.cpp
// and archive_extract_file_output.cpp.

#include <string>
#include <utility>

#include <lzma/7z.h>

#include "toolkit/core/archive/archive_entries.h"

namespace Weft {

// Where the extraction puts the entries it decodes.
class IExtractStream {
public:
    static constexpr int kFileOutput = 0;
    static constexpr int kMemoryOutput = 1;

    static constexpr int kPathUnits = 260;

    explicit IExtractStream(int kind = kMemoryOutput) : kind(kind) {}
    virtual ~IExtractStream() = default;

    // Names the entry that failed, or the last entry handled (cut to fit).
    void SetCurrentPath(const std::wstring& path);

    int kind;
    // The opened archive, set while an extraction runs.
    const CSzArEx* database = nullptr;
    wchar_t currentPath[kPathUnits] = {};
    // What the extraction itself found; 0 for nothing.
    int errorCode = 0;
};

// Hands every file entry to a callback.
class CMemoryOutContext : public IExtractStream {
public:
    explicit CMemoryOutContext(ArchiveEntryCallback callback)
        : IExtractStream(kMemoryOutput), callback(std::move(callback)) {}

    ArchiveEntryCallback callback;
};

// Writes every entry below a destination folder.
class CFileOutContext : public IExtractStream {
public:
    CFileOutContext(std::wstring destination, IArchiveProgress* progress)
        : IExtractStream(kFileOutput), destination(std::move(destination)), progress(progress) {}

    // False (with the error code set) when the walk must stop.
    bool ShouldContinue();
    // Creates the folder of a folder entry; false for an unsafe path.
    bool CreateFolderEntry(const std::wstring& path);
    // Writes one file entry and reports progress; false (with the error code
    // set) for an unsafe path, a file that cannot be written or a cancel.
    bool WriteEntry(const std::wstring& path, const Byte* data, size_t size, UInt32 index);

    std::wstring destination;
    IArchiveProgress* progress;
    UInt64 bytesDone = 0;
    UInt64 bytesTotal = 0;
};

// Walks the whole archive read from `input` and hands the entries to the
// context. Returns the decoder's result; the context's error code says what
// the extraction itself found.
SRes ExtractArchive(ISeekInStreamPtr input, IExtractStream* context);

// The path of an entry as stored in the archive.
std::wstring GetArchiveEntryName(const CSzArEx* database, UInt32 index);

}  // namespace Weft
