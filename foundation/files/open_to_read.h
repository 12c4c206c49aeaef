#pragma once

// A writer that has just moved a file into place (a state file, a picture, a report) still
// holds it through the handle that renamed it, until it closes it an instant later; in that
// instant a reader is refused with a sharing violation. Such a refusal says nothing about
// the file, so a read tries again a few times before it stands: it is never to be taken for
// a missing or damaged file. The writer cannot share the instant away instead: its handle
// writes and renames, so a reader would have to share writing and deletion too, and so let
// any writer change what it reads.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/win/win_handle.h"

namespace utility::ufile {

// How a read waits before it tries again.
using ReadPause = std::function<void(uint32_t milliseconds)>;

// Tries after a refusal for sharing, and the first pause; each pause doubles the one
// before, so that a refusal that stands costs about a quarter of a second in all.
inline constexpr int kSharingRetries = 5;
inline constexpr uint32_t kFirstSharingPauseMs = 8;

// Opens a file to read it as openWithoutLinks does (OPEN_EXISTING, GENERIC_READ), trying
// again while it is refused for sharing. After the last try the thread's last error is
// still ERROR_SHARING_VIOLATION, so a caller can tell that the file was in use.
UniqueHandle openToRead(const std::wstring& path, DWORD share = FILE_SHARE_READ);
// The same with the caller's pause (tests).
UniqueHandle openToRead(const std::wstring& path, DWORD share, const ReadPause& pause);

}  // namespace utility::ufile
