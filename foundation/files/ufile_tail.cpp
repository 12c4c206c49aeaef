#include <windows.h>

#include <string>

#include "foundation/files/handle_io.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"

namespace utility::ufile {

namespace {

std::error_code lastSystemError() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// The part of the file that is kept: its last keep bytes, from the first line start among
// them. Read through the handle that was checked, never again by name.
bool readTail(HANDLE file, uint64_t size, uint64_t keep, std::string& tail) {
    const uint64_t offset = size - keep;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || !readUpTo(file, keep, tail)) return false;
    if (offset != 0) {
        const size_t lineEnd = tail.find('\n');
        tail.erase(0, lineEnd == std::string::npos ? tail.size() : lineEnd + 1);
    }
    return true;
}

}  // namespace

bool truncateKeepTail(const std::wstring& path, uint64_t limit, uint64_t keep, std::error_code& error) {
    error.clear();
    if (keep == 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    std::string tail;
    {
        const UniqueHandle file =
            openWithoutLinks(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
        LARGE_INTEGER size{};
        if (!file || !::GetFileSizeEx(file.get(), &size)) {
            error = lastSystemError();
            return false;
        }
        const auto bytes = static_cast<uint64_t>(size.QuadPart);
        if (bytes <= limit || bytes <= keep) return true;
        if (!readTail(file.get(), bytes, keep, tail)) {
            error = std::make_error_code(std::errc::io_error);
            return false;
        }
    }
    // Give a writer that has just closed the file a moment before it is replaced.
    ::Sleep(50);
    switch (writeAllAtomically(path, tail, L".trunc.tmp")) {
        case AtomicWrite::Replaced:
            return true;
        case AtomicWrite::WriteFailed:
            error = lastSystemError();
            return false;
        case AtomicWrite::ReplaceFailed:
            // Another process holds the file open (a program writing its output log, for
            // one); when it lets others write, the tail is written over the file in place.
            if (writeAll(path, tail, true)) return true;
            error = lastSystemError();
            return false;
    }
    return false;
}

}  // namespace utility::ufile
