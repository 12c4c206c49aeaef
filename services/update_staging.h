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

// A package copied into a folder of its own, held open for reading and sharing only
// reading, so that nothing changes it until it goes. Unless the installer was started from
// it, the copy and its folder go with it: the user cannot remove what lies there, so
// nothing refused or unstarted may stay. Move-only; UI thread only.
class StagedPackage {
public:
    StagedPackage() = default;
    StagedPackage(std::wstring path, utility::UniqueHandle held);
    ~StagedPackage();
    StagedPackage(StagedPackage&& other) noexcept;
    StagedPackage& operator=(StagedPackage&&) = delete;
    StagedPackage(const StagedPackage&) = delete;
    StagedPackage& operator=(const StagedPackage&) = delete;

    // Empty when nothing was staged.
    const std::wstring& path() const { return path_; }
    HANDLE held() const { return held_.get(); }
    // The product version its version resource gives, "major.minor.build.revision"; empty
    // when it has none. Only a copy whose signature was checked says anything by it.
    std::wstring ProductVersion() const;
    // The installer runs from the copy: the folder stays behind for it.
    void Keep() { kept_ = true; }

private:
    std::wstring path_;
    utility::UniqueHandle held_;
    bool kept_ = false;
};

// %ProgramData%, whose new folders its users may create but never rename or delete, nor
// write in one made with the security below.
std::wstring DefaultStagingRoot();

// A new folder "<root>\TarnvexUpdate-<random>", owned by Administrators, whose DACL, not
// inherited, grants full access to Administrators and the system alone, holding a copy of
// what `source` reads (from its start) under `name`. An empty path on failure, logged.
StagedPackage StagePackage(const std::wstring& root, HANDLE source, const std::wstring& name);

// The security descriptor of such a folder, as SDDL: for tests and logs.
extern const wchar_t kStagingFolderSddl[];
