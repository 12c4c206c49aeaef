#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// Whether the launcher of a distribution platform (a startup entry's
// distributeType: 1 Steam .. 8 Rockstar) is installed, found through the URL
// protocol the launcher registers. Each platform is resolved once. Any thread.
class GamePlatformLauncher {
public:
    struct LauncherInfo {
        bool installed = false;
        std::wstring exePath;  // kept only when installed
    };

    // The process's instance, destroyed at exit.
    static GamePlatformLauncher& GetInstance();

    GamePlatformLauncher() = default;
    GamePlatformLauncher(const GamePlatformLauncher&) = delete;
    GamePlatformLauncher& operator=(const GamePlatformLauncher&) = delete;

    bool IsInstalled(int32_t platform);

    // Null outside 1..8.
    static const wchar_t* ProtocolName(int32_t platform);
    // The shell's "open" command of the protocol; empty when there is none.
    static std::wstring QueryProtocolCommand(const std::wstring& protocol);
    // The executable at the start of a command line; empty when there is none.
    static std::wstring ExtractExePath(const std::wstring& commandLine);
    static std::wstring ExePathForProtocol(const wchar_t* protocol);

private:
    void Resolve(int32_t platform);

    std::mutex mutex_;
    std::map<int32_t, LauncherInfo> launchers_;
};
