#include "services/update_staging.h"

#include <bcrypt.h>
#include <sddl.h>
#include <shlobj.h>
#include <winver.h>

#include <utility>
#include <vector>

#include "foundation/log/log.h"
#include "foundation/strings/strings.h"

// Owned by Administrators: where an administrator's objects belong to their creator, the
// user who started the program would own the folder and could rewrite its DACL.
const wchar_t kStagingFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

namespace {

constexpr int kFolderAttempts = 8;
constexpr DWORD kCopyChunk = 64 * 1024;

std::wstring RandomSuffix() {
    char bytes[8] = {};
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes), sizeof(bytes),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::wstring();
    return utility::utf8ToWide(utility::hexLower(std::string_view(bytes, sizeof(bytes))));
}

// Made here, so that no one else had it first: a folder that already exists under the
// name is someone else's and is not used.
std::wstring CreatePrivateFolder(const std::wstring& root) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kStagingFolderSddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
        ULOG(L"UpdateStaging: the folder's security cannot be made (%lu)", ::GetLastError());
        return std::wstring();
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    std::wstring folder;
    for (int attempt = 0; attempt < kFolderAttempts && folder.empty(); ++attempt) {
        const std::wstring suffix = RandomSuffix();
        if (suffix.empty()) break;
        const std::wstring candidate = root + L"\\TarnvexUpdate-" + suffix;
        if (::CreateDirectoryW(candidate.c_str(), &attributes)) {
            folder = candidate;
        } else if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            ULOG(L"UpdateStaging: cannot create %ls (%lu)", candidate.c_str(), ::GetLastError());
            break;
        }
    }
    ::LocalFree(descriptor);
    return folder;
}

bool CopyAll(HANDLE source, HANDLE target) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) return false;
    std::vector<char> chunk(kCopyChunk);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(source, chunk.data(), kCopyChunk, &read, nullptr)) return false;
        if (read == 0) return true;
        DWORD written = 0;
        if (!::WriteFile(target, chunk.data(), read, &written, nullptr) || written != read) return false;
    }
}

// Made and written only by this program, in a folder only administrators can write: no
// one else can have put a link or another file there, so the names are used as they are.
void RemoveCopyAndFolder(const std::wstring& path) {
    if (!::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        ULOG(L"UpdateStaging: cannot remove the copy %ls (%lu)", path.c_str(), ::GetLastError());
    }
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    if (!::RemoveDirectoryW(folder.c_str())) {
        ULOG(L"UpdateStaging: cannot remove the folder %ls (%lu)", folder.c_str(), ::GetLastError());
    }
}

}  // namespace

StagedPackage::StagedPackage(std::wstring path, utility::UniqueHandle held)
    : path_(std::move(path)), held_(std::move(held)) {}

StagedPackage::StagedPackage(StagedPackage&& other) noexcept
    : path_(std::exchange(other.path_, std::wstring())),
      held_(std::move(other.held_)),
      kept_(std::exchange(other.kept_, false)) {}

StagedPackage::~StagedPackage() {
    held_.reset();
    if (!path_.empty() && !kept_) RemoveCopyAndFolder(path_);
}

std::wstring StagedPackage::ProductVersion() const {
    // The copy lies alone in a folder only administrators may change, so no language file
    // beside it can lend it another version. The 32-bit import library lacks the Ex forms.
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    if (size == 0) return std::wstring();
    std::vector<unsigned char> resource(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!::GetFileVersionInfoW(path_.c_str(), 0, size, resource.data()) ||
        !::VerQueryValueW(resource.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE) {
        return std::wstring();
    }
    return std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwProductVersionMS)) + L"." +
           std::to_wstring(HIWORD(fixed->dwProductVersionLS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwProductVersionLS));
}

std::wstring DefaultStagingRoot() {
    PWSTR path = nullptr;
    std::wstring root;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path))) root = path;
    ::CoTaskMemFree(path);
    return root;
}

StagedPackage StagePackage(const std::wstring& root, HANDLE source, const std::wstring& name) {
    if (root.empty() || name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) {
        ULOG(L"UpdateStaging: no place to stage \"%ls\" in \"%ls\"", name.c_str(), root.c_str());
        return {};
    }
    const std::wstring folder = CreatePrivateFolder(root);
    if (folder.empty()) return {};
    const std::wstring path = folder + L"\\" + name;
    {
        utility::UniqueHandle copy(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!copy || !CopyAll(source, copy.get()) || !::FlushFileBuffers(copy.get())) {
            ULOG(L"UpdateStaging: cannot copy the package to %ls (%lu)", path.c_str(), ::GetLastError());
            copy.reset();
            RemoveCopyAndFolder(path);
            return {};
        }
    }
    utility::UniqueHandle held(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held) {
        ULOG(L"UpdateStaging: cannot hold the copy %ls (%lu)", path.c_str(), ::GetLastError());
        RemoveCopyAndFolder(path);
        return {};
    }
    return StagedPackage(path, std::move(held));
}
