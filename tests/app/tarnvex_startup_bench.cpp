// tarnvex.exe started with an empty Desktop and Steam library, and again with 100,000 files
// under the Desktop and 200,000 under a Steam library: the time from the start to the main
// window's first complete paint, and the longest stall of the UI thread's message loop once
// the window shows. The stall is measured from outside: a WM_NULL is sent to the window every
// 10 ms, and a sent message is handled only when the loop takes messages, so each round trip
// is how late the loop was. The program asks the stand-in service, so that the probe spans
// what it applies from the answers (games, categories, adverts) once shown. It learns its
// Desktop from the shell's "User Shell Folders" value and Steam from "SteamPath"; both point
// into a folder this bench owns, whose large tree is made once and kept for later runs. Each
// case is started `rounds` times in turn and its best round counts, as other programs load
// the machine now and then.
// The same probe goes beside it to a bare window of a process of its own that does nothing
// but take messages: its longest round trip is what the machine's load and Wine's message
// delivery alone cost at that moment, the floor under any program's figure.
// Usage: tarnvex_startup_bench [--rounds=N] [--probe-seconds=N] (defaults 2 and 15).
// With --bare-window the program is that bare window.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bench_timing.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/first_paint.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/programs/program_driver.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarnvex::test::Program;

constexpr std::chrono::seconds kStartLimit{120};
constexpr std::chrono::milliseconds kProbeInterval{10};
constexpr UINT kProbeLimitMs = 120000;
constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kSteamKey[] = L"Software\\Valve\\Steam";
constexpr int kDesktopFolders = 100;
constexpr int kSteamFolders = 200;
constexpr int kFilesPerFolder = 1000;
constexpr wchar_t kBareWindowClass[] = L"TarnvexStartupBenchBareWindow";
constexpr wchar_t kBareWindowSwitch[] = L"--bare-window";

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A text value of HKCU set for the bench's life and then put back as it was.
class ScopedUserValue {
public:
    ScopedUserValue(const wchar_t* key, const wchar_t* name, const std::wstring& text, DWORD type)
        : key_(key), name_(name) {
        DWORD bytes = 0;
        if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr, &bytes) ==
            ERROR_SUCCESS) {
            saved_.emplace(bytes / sizeof(wchar_t) + 1, L'\0');
            ::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, nullptr, saved_->data(), &bytes);
        }
        written_ = tarnvex::test::WriteRegistryText(HKEY_CURRENT_USER, key, name, text, type);
    }
    ~ScopedUserValue() {
        if (saved_) {
            tarnvex::test::WriteRegistryText(HKEY_CURRENT_USER, key_, name_, saved_->c_str(), type_);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
        }
    }
    ScopedUserValue(const ScopedUserValue&) = delete;
    ScopedUserValue& operator=(const ScopedUserValue&) = delete;
    bool written() const { return written_; }

private:
    const wchar_t* key_;
    const wchar_t* name_;
    DWORD type_ = REG_SZ;
    std::optional<std::wstring> saved_;
    bool written_ = false;
};

// A Desktop and a Steam installation with an (empty) library in it.
struct Case {
    const char* name;
    std::wstring desktop;
    std::wstring steam;
};

bool MakeFolder(const std::wstring& path) {
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool MakeFolders(const std::vector<std::wstring>& paths) {
    return std::all_of(paths.begin(), paths.end(), MakeFolder);
}

// `folders` folders of `kFilesPerFolder` empty files each under the parent.
bool MakeFiles(const std::wstring& parent, int folders) {
    for (int f = 0; f < folders; ++f) {
        const std::wstring folder = parent + L"\\d" + std::to_wstring(f);
        if (!MakeFolder(folder)) return false;
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const std::wstring file = folder + L"\\f" + std::to_wstring(i) + L".dat";
            const HANDLE handle =
                ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) return false;
            ::CloseHandle(handle);
        }
    }
    return true;
}

std::optional<Case> MakeCase(const std::wstring& root, const char* name, bool large) {
    const std::wstring base = root + L"\\" + std::wstring(name, name + std::strlen(name));
    Case made{name, base + L"\\Desktop", base + L"\\Steam"};
    if (!MakeFolders({base, made.desktop, made.steam, made.steam + L"\\steamapps"})) return std::nullopt;
    const std::wstring complete = base + L"\\complete";
    if (!large || ::GetFileAttributesW(complete.c_str()) != INVALID_FILE_ATTRIBUTES) return made;
    std::printf("making %d files under %ls once\n", (kDesktopFolders + kSteamFolders) * kFilesPerFolder, base.c_str());
    const std::wstring projects = made.desktop + L"\\Projects";
    const std::wstring game = made.steam + L"\\steamapps\\common\\BigGame";
    if (!MakeFolders({projects, made.steam + L"\\steamapps\\common", game}) || !MakeFiles(projects, kDesktopFolders) ||
        !MakeFiles(game, kSteamFolders))
        return std::nullopt;
    const HANDLE marker =
        ::CreateFileW(complete.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return std::nullopt;
    ::CloseHandle(marker);
    return made;
}

struct Round {
    double firstPaintMs = 0;
    double longestStallMs = 0;
    double bareStallMs = 0;
};

LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A shown window whose thread does nothing but take its messages, until it is closed.
int RunBareWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = BareWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kBareWindowClass;
    if (::RegisterClassW(&windowClass) == 0) return 1;
    // Never active, so that it takes the foreground from nobody.
    const HWND window = ::CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kBareWindowClass, L"", WS_POPUP, 0, 0,
                                          64, 64, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return 1;
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG msg = {};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    return 0;
}

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// The longest round trip of a message sent to the window every interval, for the span.
std::optional<double> LongestStall(HWND window, std::chrono::seconds span) {
    double longest = 0;
    const auto end = Clock::now() + span;
    auto next = Clock::now();
    while (Clock::now() < end) {
        const auto sent = Clock::now();
        DWORD_PTR ignored = 0;
        if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kProbeLimitMs, &ignored)) return std::nullopt;
        longest = std::max(longest, MillisecondsSince(sent));
        next = std::max(next + kProbeInterval, Clock::now());
        std::this_thread::sleep_until(next);
    }
    return longest;
}

std::optional<Round> Measure(const Case& folders, std::chrono::seconds probe) {
    tarnvex::test::ChildProcess bare(ThisProgram(), {kBareWindowSwitch});
    HWND bareWindow = nullptr;
    if (!tarnvex::test::Eventually(
            [&] { return (bareWindow = ::FindWindowW(kBareWindowClass, nullptr)) != nullptr; })) {
        std::printf("%s: the bare window did not show\n", folders.name);
        return std::nullopt;
    }
    ScopedUserValue desktop(kShellFolders, L"Desktop", folders.desktop, REG_EXPAND_SZ);
    ScopedUserValue steam(kSteamKey, L"SteamPath", folders.steam, REG_SZ);
    if (!desktop.written() || !steam.written()) {
        std::printf("%s: cannot point the program at the bench's folders\n", folders.name);
        return std::nullopt;
    }
    // Every start is a first start: what an earlier start stored would tell the program
    // of the other case's folders.
    for (const wchar_t* name : {L"desktop.data", L"steam.data"})
        ::DeleteFileW((tarnvex::test::ProgramDataFolder() + name).c_str());
    const auto started = Clock::now();
    // The Test environment's hosts are the stand-in's.
    Program program(Program::Quoted() + L" --env=Test");
    HWND window = nullptr;
    if (!tarnvex::test::Eventually(
            [&] {
                window = ::FindWindowW(tarnvex::test::kMainFrameClass, nullptr);
                return tarnvex::test::ShowsCompletePaint(window);
            },
            kStartLimit, tarnvex::test::kFinePoll)) {
        std::printf("%s: no complete paint within %lld s\n", folders.name, static_cast<long long>(kStartLimit.count()));
        return std::nullopt;
    }
    Round round;
    round.firstPaintMs = MillisecondsSince(started);
    std::optional<double> bareStall;
    std::thread bareProbe([&] { bareStall = LongestStall(bareWindow, probe); });
    const std::optional<double> stall = LongestStall(window, probe);
    bareProbe.join();
    ::PostMessageW(bareWindow, WM_CLOSE, 0, 0);
    bare.WaitForExit();
    if (!stall || !bareStall) {
        std::printf("%s: a window did not answer within %u ms\n", folders.name, kProbeLimitMs);
        return std::nullopt;
    }
    round.longestStallMs = *stall;
    round.bareStallMs = *bareStall;
    program.ExitThroughTheMenu(window);
    return round;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wcscmp(argv[1], kBareWindowSwitch) == 0) return RunBareWindow();
    int rounds = 2;
    std::chrono::seconds probe{15};
    for (int i = 1; i < argc; ++i) {
        if (std::wcsncmp(argv[i], L"--rounds=", 9) == 0)
            rounds = std::max(1, static_cast<int>(std::wcstol(argv[i] + 9, nullptr, 10)));
        if (std::wcsncmp(argv[i], L"--probe-seconds=", 16) == 0)
            probe = std::chrono::seconds(std::wcstol(argv[i] + 16, nullptr, 10));
    }
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"tarnvex_startup_bench";
    const std::optional<Case> empty = MakeFolder(root) ? MakeCase(root, "empty", false) : std::nullopt;
    const std::optional<Case> large = MakeFolder(root) ? MakeCase(root, "large", true) : std::nullopt;
    if (!empty || !large) {
        std::printf("cannot make the bench's folders under %ls (%lu)\n", root.c_str(), ::GetLastError());
        return 1;
    }
    tarnvex::test::SavedStateFiles saved({L"desktop.data", L"steam.data"});
    tarnvex::test::OfferNoUpdate();
    tarnvex::test::OfferNoPopAdvert();
    std::optional<Round> best[2];
    const Case* cases[2] = {&*empty, &*large};
    for (int r = 0; r < rounds; ++r) {
        for (int c = 0; c < 2; ++c) {
            const std::optional<Round> round = Measure(*cases[c], probe);
            if (!round) return 1;
            std::printf(
                "round %d, %s folders: first paint %.0f ms, longest UI stall %.0f ms, bare window beside it %.0f ms\n",
                r + 1, cases[c]->name, round->firstPaintMs, round->longestStallMs, round->bareStallMs);
            if (!best[c]) best[c] = round;
            best[c]->firstPaintMs = std::min(best[c]->firstPaintMs, round->firstPaintMs);
            best[c]->longestStallMs = std::min(best[c]->longestStallMs, round->longestStallMs);
            best[c]->bareStallMs = std::min(best[c]->bareStallMs, round->bareStallMs);
        }
    }
    std::printf("first paint: empty folders %.0f ms, large folders %.0f ms\n", best[0]->firstPaintMs,
                best[1]->firstPaintMs);
    tarnvex::test::PrintRatio("first paint, large folders / empty folders",
                              best[1]->firstPaintMs / best[0]->firstPaintMs, tarnvex::test::Aim::AtMost, 1.1);
    std::printf("longest UI stall after the window shows (%lld s): empty folders %.0f ms, large folders %.0f ms\n",
                static_cast<long long>(probe.count()), best[0]->longestStallMs, best[1]->longestStallMs);
    std::printf("longest stall of the bare window probed beside it: empty folders %.0f ms, large folders %.0f ms\n",
                best[0]->bareStallMs, best[1]->bareStallMs);
    tarnvex::test::PrintRatio("longest UI stall after the window shows / 100 ms",
                              std::max(best[0]->longestStallMs, best[1]->longestStallMs) / 100.0,
                              tarnvex::test::Aim::AtMost, 1.0);
    // The floor under that figure, against the same aim: a window that does nothing but take
    // its messages stalls this long from the machine's load and Wine's delivery alone.
    tarnvex::test::PrintRatio("longest stall of the bare window beside it / 100 ms",
                              std::max(best[0]->bareStallMs, best[1]->bareStallMs) / 100.0, tarnvex::test::Aim::AtMost,
                              1.0);
    return 0;
}
