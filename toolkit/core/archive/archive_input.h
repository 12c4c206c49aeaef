#pragma once

// Seekable inputs of the 7z decoder over a memory block or a file. The decoder
// calls them through C function pointers, hence __cdecl.

#include <lzma/7z.h>

#include "foundation/win/win_handle.h"

namespace Weft {

class MemoryArchiveInput {
public:
    MemoryArchiveInput(const void* data, size_t size);
    MemoryArchiveInput(const MemoryArchiveInput&) = delete;
    MemoryArchiveInput& operator=(const MemoryArchiveInput&) = delete;

    ISeekInStreamPtr stream() const { return &vt_; }

private:
    static SRes __cdecl Read(ISeekInStreamPtr p, void* buf, size_t* size);
    static SRes __cdecl Seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin);

    // First member: the decoder hands back a pointer to it.
    ISeekInStream vt_;
    const Byte* data_;
    size_t size_;
    size_t position_ = 0;
};

class FileArchiveInput {
public:
    explicit FileArchiveInput(const wchar_t* path);
    FileArchiveInput(const FileArchiveInput&) = delete;
    FileArchiveInput& operator=(const FileArchiveInput&) = delete;

    bool IsOpen() const { return file_.valid(); }
    ISeekInStreamPtr stream() const { return &vt_; }

private:
    static SRes __cdecl Read(ISeekInStreamPtr p, void* buf, size_t* size);
    static SRes __cdecl Seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin);

    ISeekInStream vt_;
    utility::UniqueHandle file_;
};

}  // namespace Weft
