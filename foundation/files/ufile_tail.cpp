#include <windows.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"

namespace utility::ufile {

namespace {

std::error_code lastSystemError() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// The part of the file that is kept: its last keep bytes, from the first line start among them.
bool readTail(const std::filesystem::path& target, uint64_t size, uint64_t keep, std::string& tail) {
    std::ifstream input(target, std::ios::binary);
    if (!input) return false;
    const uint64_t offset = size - keep;
    input.seekg(static_cast<std::streamoff>(offset));
    if (!input) return false;
    if (offset != 0) input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    tail.clear();
    if (input.peek() == std::char_traits<char>::eof()) return true;
    std::ostringstream rest;
    rest << input.rdbuf();
    tail = std::move(rest).str();
    return true;
}

}  // namespace

bool truncateKeepTail(const std::wstring& path, uint64_t limit, uint64_t keep, std::error_code& error) {
    error.clear();
    if (keep == 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    if (passesThroughLink(path)) {
        error = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    const std::filesystem::path target(path);
    const uint64_t size = std::filesystem::file_size(target, error);
    if (error) return false;
    if (size <= limit || size <= keep) return true;

    std::string tail;
    if (!readTail(target, size, keep, tail)) {
        error = std::make_error_code(std::errc::io_error);
        return false;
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
