#include "enginehost/output_redirection.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"

namespace korvane {

namespace {

std::wstring format(const wchar_t* pattern, ...) {
    wchar_t buffer[1024];
    va_list args;
    va_start(args, pattern);
    _vsnwprintf(buffer, sizeof(buffer) / sizeof(buffer[0]) - 1, pattern, args);
    va_end(args);
    buffer[sizeof(buffer) / sizeof(buffer[0]) - 1] = L'\0';
    return buffer;
}

utility::UniqueHandle openForAppend(const std::wstring& path) {
    return utility::ufile::openWithoutLinks(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
}

}  // namespace

std::vector<std::wstring> RedirectStandardOutput(const std::wstring& folder,
                                                 const std::wstring& outputPath,
                                                 const std::wstring& errorPath) {
    std::vector<std::wstring> problems;
    bool folderReady = false;
    try {
        folderReady = utility::ufile::exists(folder) || utility::ufile::makeDir(folder);
    } catch (const std::exception&) {
    }
    if (!folderReady) problems.push_back(format(L"Failed to create output directory %ls", folder.c_str()));

    utility::UniqueHandle output = openForAppend(outputPath);
    utility::UniqueHandle error = openForAppend(errorPath);
    if (!output || !error) {
        problems.push_back(
            format(L"CreateFileW failed for %ls, error=%d", errorPath.c_str(), static_cast<int>(::GetLastError())));
        return problems;
    }
    for (const auto* file : {&output, &error}) {
        if (!::SetFilePointerEx(file->get(), LARGE_INTEGER{}, nullptr, FILE_END)) {
            problems.push_back(format(L"SetFilePointerEx failed for %ls, error=%d",
                                      (file == &output ? outputPath : errorPath).c_str(),
                                      static_cast<int>(::GetLastError())));
        }
    }
    if (!::SetStdHandle(STD_OUTPUT_HANDLE, output.get())) {
        problems.push_back(
            format(L"SetStdHandle(STD_OUTPUT_HANDLE) failed, error=%d", static_cast<int>(::GetLastError())));
    }
    if (!::SetStdHandle(STD_ERROR_HANDLE, error.get())) {
        problems.push_back(
            format(L"SetStdHandle(STD_ERROR_HANDLE) failed, error=%d", static_cast<int>(::GetLastError())));
    }
    // From here the two handles are the process's standard handles for the rest of its life.
    const int outputDescriptor = _open_osfhandle(reinterpret_cast<intptr_t>(output.release()), _O_APPEND | _O_TEXT);
    const int errorDescriptor = _open_osfhandle(reinterpret_cast<intptr_t>(error.release()), _O_APPEND | _O_TEXT);
    if (outputDescriptor == -1 || errorDescriptor == -1) {
        problems.push_back(format(L"_open_osfhandle failed for %ls", errorPath.c_str()));
        return problems;
    }
    if (_dup2(outputDescriptor, _fileno(stdout)) != 0) problems.push_back(L"_dup2 failed for stdout");
    if (_dup2(errorDescriptor, _fileno(stderr)) != 0) problems.push_back(L"_dup2 failed for stderr");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return problems;
}

}  // namespace korvane
