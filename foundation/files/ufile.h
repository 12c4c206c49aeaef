#pragma once

// File-system helpers shared by both programs. Paths are wide strings; failures
// are logged where noted and reported as false or an empty result. Reading, writing,
// moving and deleting refuse links (foundation/files/link_guard.h).

#include <cstdint>
#include <string>
#include <system_error>

#include "foundation/files/path_text.h"
#include "foundation/files/user_folders.h"

namespace utility::ufile {

bool exists(const std::wstring& path);
// Creates the folder and every missing parent; an existing folder is success. Under the data
// folder nothing is made through a link (makeFolderWithoutLinks).
bool makeDir(const std::wstring& path);
// Within one volume; of the flags only MOVEFILE_REPLACE_EXISTING changes anything.
bool moveFile(const std::wstring& from, const std::wstring& to, unsigned long flags);
bool removeFile(const std::wstring& path);
bool getFileSize(const std::wstring& path, uint64_t& size);

// The running executable's full path; empty on failure.
std::wstring getExePath();
// The running executable's folder with its trailing separator; empty on failure.
std::wstring getExeDir();
// Seconds since 1970; 0 on failure.
int64_t fileModTime(const std::wstring& path);

// Shared with writers, it also reads a file that another process writes (a log). A file
// held for a moment by the writer that moved it into place is waited for (open_to_read.h).
bool readAll(const std::wstring& path, std::string& bytes, bool sharedWithWriters = false);
// Writes in place (no temporary file) and flushes to disk. Shared with writers, it
// also overwrites a file that another process holds open for writing and lets
// others write; otherwise any other open handle makes it fail.
bool writeAll(const std::wstring& path, const std::string& bytes, bool sharedWithWriters = false);

// How far writeAllAtomically got. Unless the path was replaced, it holds its old bytes.
enum class AtomicWrite {
    Replaced,
    // The temporary file could not be written; what was written of it stays behind.
    WriteFailed,
    // The temporary file could not take the path's place (another process holds the
    // path open); it is removed.
    ReplaceFailed,
};

// Writes the bytes to a new file named by the path followed by the suffix, beside it (an
// old file of that name is removed first), flushes them to disk and moves that file over
// the path through its handle, so a crash never leaves half the bytes under the path. The
// system's error is the thread's last error on failure.
AtomicWrite writeAllAtomically(const std::wstring& path,
                               const std::string& bytes,
                               const std::wstring& temporarySuffix = L".tmp");

// When the file has grown past limit bytes, keeps only its last keep bytes,
// starting at a line boundary. The error is cleared on success.
bool truncateKeepTail(const std::wstring& path, uint64_t limit, uint64_t keep, std::error_code& error);

}  // namespace utility::ufile
