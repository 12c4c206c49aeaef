#include "foundation/files/app_paths.h"

#include "foundation/files/ufile.h"
#include "foundation/task/seam_slot.h"

namespace {

// The tests' data folder. Destroyed at exit: plain data, set and cleared by the tests.
utility::SeamSlot<std::wstring>& overrideFolder() {
    static utility::SeamSlot<std::wstring> folder;
    return folder;
}

std::wstring withSeparator(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

std::wstring dataFolder() {
    const std::wstring overridden = overrideFolder().get();
    if (!overridden.empty()) return overridden;
    const std::wstring appData = utility::ufile::getAppDataDir();
    if (!appData.empty()) return appData + L"\\Tarnvex\\";
    return utility::ufile::getExeDir() + L"Tarnvex\\";
}

}  // namespace

std::wstring AppPaths::GetDataDir() {
    const std::wstring folder = dataFolder();
    utility::ufile::makeDir(folder);
    return folder;
}

std::wstring AppPaths::GetDataSubDir(const std::wstring& name) {
    if (name.empty()) return GetDataDir();
    const std::wstring folder = withSeparator(dataFolder() + name);
    utility::ufile::makeDir(folder);
    return folder;
}

std::wstring AppPaths::GetDataFilePath(const std::wstring& fileName) {
    return dataFolder() + fileName;
}

AppPaths::ScopedOverride::ScopedOverride(const std::wstring& folder)
    : previous_(overrideFolder().exchange(withSeparator(folder))) {}

AppPaths::ScopedOverride::~ScopedOverride() {
    overrideFolder().set(previous_);
}
