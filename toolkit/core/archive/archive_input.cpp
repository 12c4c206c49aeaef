/*
 * Adapts a memory block and a Win32 file handle to the LZMA SDK's ISeekInStream. Each object keeps
 * its function table as its first member, so the pointer the decoder passes back can be cast to
 * the object itself. Read may return fewer bytes than asked and reports SZ_ERROR_INPUT_EOF at the
 * end; Seek moves the position and hands back the absolute offset.
 */
#include "toolkit/core/archive/archive_input.h"

#include <string.h>

#include <algorithm>

namespace Weft {

namespace {

// Sound only because vt_ sits at offset 0, as the constructors' static_asserts check.
template <typename Input>
Input* Self(ISeekInStreamPtr p) {
    return const_cast<Input*>(reinterpret_cast<const Input*>(p));
}

}  // namespace

MemoryArchiveInput::MemoryArchiveInput(const void* data, size_t size)
    : vt_{&MemoryArchiveInput::Read, &MemoryArchiveInput::Seek},
      data_(static_cast<const Byte*>(data)),
      size_(data == nullptr ? 0 : size) {
    static_assert(offsetof(MemoryArchiveInput, vt_) == 0);
}

SRes __cdecl MemoryArchiveInput::Read(ISeekInStreamPtr p, void* buf, size_t* size) {
    MemoryArchiveInput* self = Self<MemoryArchiveInput>(p);
    // At or past the end, zero bytes are returned together with SZ_ERROR_INPUT_EOF.
    if (self->position_ >= self->size_) {
        *size = 0;
        return SZ_ERROR_INPUT_EOF;
    }
    // With size 100 and position 90, a 32-byte request copies 10 bytes.
    const size_t count = std::min(*size, self->size_ - self->position_);
    memcpy(buf, self->data_ + self->position_, count);
    self->position_ += count;
    *size = count;
    return SZ_OK;
}

SRes __cdecl MemoryArchiveInput::Seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin) {
    MemoryArchiveInput* self = Self<MemoryArchiveInput>(p);
    Int64 base = 0;
    switch (origin) {
        case SZ_SEEK_SET:
            base = 0;
            break;
        case SZ_SEEK_CUR:
            base = static_cast<Int64>(self->position_);
            break;
        case SZ_SEEK_END:
            base = static_cast<Int64>(self->size_);
            break;
        default:
            return SZ_ERROR_PARAM;
    }
    const Int64 target = base + *pos;
    // A target before the start or past the end is refused and the position is left unchanged;
    // seeking exactly to the end is allowed.
    if (target < 0 || static_cast<UInt64>(target) > self->size_) return SZ_ERROR_INPUT_EOF;
    self->position_ = static_cast<size_t>(target);
    *pos = target;
    return SZ_OK;
}

FileArchiveInput::FileArchiveInput(const wchar_t* path)
    : vt_{&FileArchiveInput::Read, &FileArchiveInput::Seek},
      file_(::CreateFileW(path,
                          GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr,
                          OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {
    static_assert(offsetof(FileArchiveInput, vt_) == 0);
}

SRes __cdecl FileArchiveInput::Read(ISeekInStreamPtr p, void* buf, size_t* size) {
    FileArchiveInput* self = Self<FileArchiveInput>(p);
    // ReadFile takes 32-bit counts; the decoder copes with short reads.
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(*size, 1u << 30));
    DWORD read = 0;
    const BOOL ok = ::ReadFile(self->file_.get(), buf, wanted, &read, nullptr);
    *size = read;
    if (!ok) return SZ_ERROR_READ;
    // Zero bytes for a non-zero request means end of input; a zero-byte request succeeds.
    return read == 0 && wanted != 0 ? SZ_ERROR_INPUT_EOF : SZ_OK;
}

SRes __cdecl FileArchiveInput::Seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin) {
    FileArchiveInput* self = Self<FileArchiveInput>(p);
    DWORD method = FILE_BEGIN;
    switch (origin) {
        case SZ_SEEK_SET:
            method = FILE_BEGIN;
            break;
        case SZ_SEEK_CUR:
            method = FILE_CURRENT;
            break;
        case SZ_SEEK_END:
            method = FILE_END;
            break;
        default:
            return SZ_ERROR_PARAM;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = *pos;
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(self->file_.get(), distance, &position, method)) {
        // Any failure to move the file pointer is reported as end of input.
        return SZ_ERROR_INPUT_EOF;
    }
    *pos = position.QuadPart;
    return SZ_OK;
}

}  // namespace Weft
