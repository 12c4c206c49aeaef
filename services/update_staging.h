#pragma once
// Where a verified update package is started from. The updates folder lies in the user's
// data folder, which any of the user's processes can write: a package started there could
// be swapped after its check, and the installer would load DLLs planted beside it, all
// with the administrator token. So the package's bytes are copied into a new folder that
// only administrators and the system can write, checked again there and started from
// there.

#include <windows.h>

#include <string>

#include "foundation/win/win_handle.h"

// A package copied into a folder of its own; the handle holds the copy open for reading
// and shares only reading, so that nothing changes it until the caller lets go.
struct StagedPackage {
    std::wstring path;
    utility::UniqueHandle held;
};

// %ProgramData%, whose new folders its users may create but never rename or delete, nor
// write in one made with the security below.
std::wstring DefaultStagingRoot();

// A new folder "<root>\TarnvexUpdate-<random>" whose DACL, not inherited, grants full
// access to Administrators and the system alone, holding a copy of what `source` reads
// (from its start) under `name`. An empty path on failure, logged.
StagedPackage StagePackage(const std::wstring& root, HANDLE source, const std::wstring& name);

// The security descriptor of such a folder, as SDDL: for tests and logs.
extern const wchar_t kStagingFolderSddl[];
