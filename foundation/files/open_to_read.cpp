/*
 * Opens a file to read through openWithoutLinks and tries again while the system refuses it for
 * sharing, pausing between tries for twice as long each time; the two-argument form pauses by
 * sleeping the thread.
 */
#include "foundation/files/open_to_read.h"

#include "foundation/files/link_guard.h"

namespace utility::ufile {

UniqueHandle openToRead(const std::wstring& path, DWORD share) {
    return openToRead(path, share, [](uint32_t milliseconds) { ::Sleep(milliseconds); });
}

UniqueHandle openToRead(const std::wstring& path, DWORD share, const ReadPause& pause) {
    uint32_t pauseMs = kFirstSharingPauseMs;
    for (int retry = 0;; ++retry) {
        UniqueHandle file = openWithoutLinks(path, GENERIC_READ, share, OPEN_EXISTING);
        // Success or any other error returns at once. After pauses of 8, 16, 32, 64 and 128 ms,
        // the sixth refusal stands, with ERROR_SHARING_VIOLATION still the last error.
        if (file || ::GetLastError() != ERROR_SHARING_VIOLATION || retry == kSharingRetries) return file;
        pause(pauseMs);
        pauseMs *= 2;
    }
}

}  // namespace utility::ufile
