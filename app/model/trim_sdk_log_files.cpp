/*
 * Builds both log paths from the data folder. When invoked, it hands each path to truncateKeepTail
 * with its own limit and kept tail, and ignores any errors.
 */
#include "app/model/trim_sdk_log_files.h"

#include <system_error>

#include "foundation/files/ufile.h"

TrimSdkLogFiles TrimSdkLogFiles::InDataFolder(const std::wstring& dataFolder) {
    return {dataFolder + L"SDK\\std_output.log", dataFolder + L"SDK\\err_output.log"};
}

void TrimSdkLogFiles::operator()() const {
    std::error_code ignored;
    utility::ufile::truncateKeepTail(stdOutput, kStdOutputLimit, kStdOutputKeep, ignored);
    utility::ufile::truncateKeepTail(errOutput, kErrOutputLimit, kErrOutputKeep, ignored);
}
