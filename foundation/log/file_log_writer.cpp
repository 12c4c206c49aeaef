#include "foundation/log/file_log_writer.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "foundation/files/link_guard.h"
#include "foundation/win/win_handle.h"

namespace utility::ulog {
namespace {

UniqueHandle openShared(const std::wstring& path, DWORD disposition) {
    return ufile::openWithoutLinks(path, GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition);
}

uint64_t fileSize(HANDLE file) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

bool seekTo(HANDLE file, uint64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

void writeAll(HANDLE file, const char* data, size_t size) {
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr) || written == 0) return;
        data += written;
        size -= written;
    }
}

// An older build wrote UTF-16 logs; mixing UTF-8 lines into one would make it unreadable.
bool startsWithUtf16Mark(HANDLE file) {
    unsigned char head[2] = {};
    DWORD read = 0;
    return seekTo(file, 0) && ::ReadFile(file, head, 2, &read, nullptr) && read == 2 && head[0] == 0xFF &&
           head[1] == 0xFE;
}

// Keeps only the last keepSize bytes; the cut falls at a byte position, not a line boundary.
void cutToTail(HANDLE file, uint64_t position, uint32_t keepSize) {
    uint64_t keep = std::min<uint64_t>(keepSize, position);
    std::vector<char> tail(static_cast<size_t>(keep));
    DWORD read = 0;
    if (!seekTo(file, position - keep) || !::ReadFile(file, tail.data(), static_cast<DWORD>(keep), &read, nullptr)) {
        return;
    }
    seekTo(file, 0);
    writeAll(file, tail.data(), read);
    ::SetEndOfFile(file);
}

}  // namespace

FileLogWriter::FileLogWriter(std::wstring path)
    : thread_([this, path = std::move(path)]() mutable { Run(std::move(path)); }) {}

FileLogWriter::~FileLogWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void FileLogWriter::Append(std::string line) {
    bool first;
    bool full;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        first = pending_.empty();
        if (pending_.size() <= kPendingCap) pending_ += line;
        full = pending_.size() >= kPendingCap;
    }
    // The first line of a batch wakes the writer, which then lets the batch gather.
    if (first || full) wake_.notify_one();
}

void FileLogWriter::SetMaxSize(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxSize_ = bytes;
}

void FileLogWriter::SetKeepSize(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    keepSize_ = bytes;
}

void FileLogWriter::Run(std::wstring path) {
    UniqueHandle file = openShared(path, OPEN_ALWAYS);
    if (file && startsWithUtf16Mark(file.get())) {
        seekTo(file.get(), 0);
        ::SetEndOfFile(file.get());
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Nothing pending means nothing to time: an idle program's writer sleeps until a
        // line comes, then gives the batch up to half a second to gather.
        wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        wake_.wait_for(lock, kBatchTime, [this] { return stop_ || pending_.size() >= kPendingCap; });
        if (!pending_.empty() && file) {
            uint64_t end = fileSize(file.get());
            seekTo(file.get(), end);
            writeAll(file.get(), pending_.data(), pending_.size());
            uint64_t position = end + pending_.size();
            if (position >= maxSize_) cutToTail(file.get(), position, keepSize_);
        }
        pending_.clear();
        if (stop_) break;
    }
}

}  // namespace utility::ulog
