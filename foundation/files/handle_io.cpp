/*
 * Moves whole runs of bytes through an open Windows handle, split into pieces of at most 1 GiB
 * because ReadFile and WriteFile take a 32-bit count. readWhole uses readUpTo and also demands
 * exactly the file's reported size.
 */
#include "foundation/files/handle_io.h"

namespace utility::ufile {

namespace {

constexpr DWORD kMaxIoChunk = 1u << 30;

// For example, 3 GiB remaining gives a 1 GiB piece, and 500 bytes remaining gives 500.
DWORD chunkOf(uint64_t remaining) {
    return static_cast<DWORD>(remaining < kMaxIoChunk ? remaining : kMaxIoChunk);
}

}  // namespace

bool readUpTo(HANDLE file, uint64_t count, std::string& bytes) {
    bytes.clear();
    if (count > bytes.max_size()) return false;
    bytes.resize(static_cast<size_t>(count));
    uint64_t total = 0;
    while (total < count) {
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + total, chunkOf(count - total), &got, nullptr)) {
            bytes.clear();
            return false;
        }
        // Zero bytes read means the end of the file. The loop stops early, and the resize below
        // trims the unread tail.
        if (got == 0) break;
        total += got;
    }
    bytes.resize(static_cast<size_t>(total));
    return true;
}

bool readWhole(HANDLE file, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > maxBytes) {
        return false;
    }
    const auto expected = static_cast<uint64_t>(size.QuadPart);
    // A file that shrank after its size was taken yields fewer bytes and is refused.
    if (readUpTo(file, expected, bytes) && bytes.size() == expected) return true;
    bytes.clear();
    return false;
}

bool writeEvery(HANDLE file, const std::string& bytes) {
    uint64_t total = 0;
    while (total < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + total, chunkOf(bytes.size() - total), &written, nullptr) ||
            written == 0) {
            return false;
        }
        total += written;
    }
    return ::FlushFileBuffers(file) != FALSE;
}

}  // namespace utility::ufile
