#include "standins/engine/engine_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "foundation/files/link_guard.h"
#include "foundation/strings/strings.h"

namespace korvane_engine {

EngineLog::EngineLog(const std::string& cacheDir) {
    std::string folder = cacheDir;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    path_ = folder + "korvane_engine.log";
    const std::wstring widePath = utility::utf8ToWide(path_);
    ::CreateDirectoryW(utility::utf8ToWide(folder).c_str(), nullptr);
    // The folder lies in the user's data folder and the host may hold the administrator's
    // token: a link there must not lead the log anywhere else.
    file_ =
        utility::ufile::openWithoutLinks(widePath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
}

void EngineLog::Write(const char* format, ...) {
    if (!file_) return;
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char line[2048];
    int used = std::snprintf(line, sizeof(line), "%04d-%02d-%02d %02d:%02d:%02d.%03d ", now.wYear, now.wMonth, now.wDay,
                             now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(line + used, sizeof(line) - used - 2, format, args);
    va_end(args);
    if (written < 0) return;
    used = std::min<int>(used + written, static_cast<int>(sizeof(line)) - 3);
    line[used++] = '\r';
    line[used++] = '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    DWORD ignored = 0;
    ::WriteFile(file_.get(), line, static_cast<DWORD>(used), &ignored, nullptr);
}

}  // namespace korvane_engine
