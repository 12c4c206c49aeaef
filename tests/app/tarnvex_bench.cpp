// tarnvex.exe against a plain Win32 window program, all measured the same way in the
// same run: the time from the start to the first complete paint (known pixels on the
// screen, polled), the private memory after the idle span, and the CPU used while idle,
// shown and hidden. The same plain window drawn through Direct2D is a second baseline: it
// shows what Direct2D itself costs on this machine (under Wine, a software OpenGL
// renderer), apart from what the program adds. Usage: tarnvex_bench [--idle-seconds=N]
// (default 60).
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <sstream>
#include <string>

#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"
#include "tests/support/first_paint.h"
#include "tests/support/program_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

using tarnvex::test::Within;

constexpr std::chrono::seconds kStartLimit{60};

struct Program {
    const char* name;
    std::wstring path;
    const wchar_t* arguments;
    const wchar_t* windowClass;
    // Where a click hides the window: the main window's close button.
    POINT hidePoint;
    UINT exitMessage;
};

struct Figures {
    double firstPaintMs = 0;
    double pagefileMb = 0;
    double linuxPrivateMb = 0;
    double cpuShownPercent = 0;
    double cpuShownSecondHalfPercent = 0;
    double cpuHiddenPercent = 0;
};

double CpuSeconds(HANDLE process) {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Files of /proc report no size: read until the end.
std::string ReadProcFile(const std::wstring& path) {
    const utility::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, OPEN_EXISTING, 0, nullptr));
    std::string text;
    if (!file) return text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

// The /proc folder (through Wine's view of the root) of the Linux process that runs the
// program, found by its full path on the command line; empty when there is none.
std::wstring LinuxProcessFolder(const std::wstring& programPath) {
    const std::string wanted(programPath.begin(), programPath.end());
    WIN32_FIND_DATAW entry = {};
    const utility::UniqueFindHandle find(::FindFirstFileW(L"Z:\\proc\\*", &entry));
    if (!find) return L"";
    do {
        if (std::iswdigit(entry.cFileName[0]) == 0) continue;
        const std::wstring folder = std::wstring(L"Z:\\proc\\") + entry.cFileName;
        if (ReadProcFile(folder + L"\\cmdline").find(wanted) != std::string::npos) return folder;
    } while (::FindNextFileW(find.get(), &entry));
    return L"";
}

// Private_Clean + Private_Dirty of the Linux process.
double LinuxPrivateMb(const std::wstring& folder) {
    std::istringstream lines(ReadProcFile(folder + L"\\smaps_rollup"));
    double kb = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) {
            kb += std::stod(line.substr(line.find(':') + 1));
        }
    }
    return kb / 1024;
}

// User and system time of the Linux process (all its threads), in seconds.
double LinuxCpuSeconds(const std::wstring& folder) {
    const std::string stat = ReadProcFile(folder + L"\\stat");
    // The fields after the command name, which is in parentheses and may hold blanks.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // State is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) ticks += std::stod(field);
    }
    return ticks / 100.0;
}

std::optional<Figures> Measure(const Program& program, std::chrono::seconds idle) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::wstring commandLine = L"\"" + program.path + L"\" " + program.arguments;
    const auto started = Clock::now();
    if (!::CreateProcessW(program.path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info)) {
        std::printf("%s: cannot start (%lu)\n", program.name, ::GetLastError());
        return std::nullopt;
    }
    const utility::UniqueHandle process(info.hProcess);
    const utility::UniqueHandle thread(info.hThread);
    HWND window = nullptr;
    const bool painted = Within(kStartLimit, [&] {
        window = ::FindWindowW(program.windowClass, nullptr);
        return tarnvex::test::ShowsCompletePaint(window);
    });
    if (!painted) {
        std::printf("%s: no complete paint within %lld s\n", program.name, static_cast<long long>(kStartLimit.count()));
        ::TerminateProcess(process.get(), 1);
        return std::nullopt;
    }
    Figures figures;
    figures.firstPaintMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();

    const std::wstring linux = LinuxProcessFolder(program.path);
    if (linux.empty()) std::printf("%s: its Linux process was not found\n", program.name);
    const auto cpuSeconds = [&] { return linux.empty() ? CpuSeconds(process.get()) : LinuxCpuSeconds(linux); };
    // The span's first half still holds what the start leaves to do after the first paint;
    // the second half alone is the steady idle.
    const double shownCpu = cpuSeconds();
    const DWORD halfSpanMs = static_cast<DWORD>(idle.count() * 500);
    ::Sleep(halfSpanMs);
    const double halfwayCpu = cpuSeconds();
    ::Sleep(halfSpanMs);
    const double endCpu = cpuSeconds();
    figures.cpuShownPercent = (endCpu - shownCpu) * 100 / static_cast<double>(idle.count());
    figures.cpuShownSecondHalfPercent = (endCpu - halfwayCpu) * 200 / static_cast<double>(idle.count());
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    ::GetProcessMemoryInfo(process.get(), &memory, sizeof(memory));
    figures.pagefileMb = static_cast<double>(memory.PagefileUsage) / (1024 * 1024);
    figures.linuxPrivateMb = linux.empty() ? 0 : LinuxPrivateMb(linux);

    const LPARAM at = MAKELPARAM(program.hidePoint.x, program.hidePoint.y);
    Within(std::chrono::seconds(30), [&] {
        ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
        ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(window, WM_LBUTTONUP, 0, at);
        return Within(std::chrono::milliseconds(500), [&] { return !::IsWindowVisible(window); });
    });
    const double hiddenCpu = cpuSeconds();
    ::Sleep(static_cast<DWORD>(idle.count() * 1000));
    figures.cpuHiddenPercent = (cpuSeconds() - hiddenCpu) * 100 / static_cast<double>(idle.count());

    ::PostMessageW(window, program.exitMessage, 0, 0);
    if (::WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) ::TerminateProcess(process.get(), 1);
    return figures;
}

// A baseline that used nothing measurable has no ratio.
void Ratio(double product, double baseline) {
    if (baseline > 0) {
        std::printf("ratio %6.2f", product / baseline);
    } else {
        std::printf("ratio    n/a");
    }
}

void Line(const char* what, double product, double plain, double direct2d, const char* unit, const char* goal) {
    std::printf("%-25s %9.2f %-2s  goal %-8s  plain %8.2f  ", what, product, unit, goal, plain);
    Ratio(product, plain);
    std::printf("  Direct2D %8.2f  ", direct2d);
    Ratio(product, direct2d);
    std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::chrono::seconds idle{60};
    for (int i = 1; i < argc; ++i) {
        if (std::wcsncmp(argv[i], L"--idle-seconds=", 15) == 0)
            idle = std::chrono::seconds(std::wcstol(argv[i] + 15, nullptr, 10));
    }
    const std::wstring folder = utility::ufile::getExeDir();
    const Program tarnvex{"tarnvex", folder + L"tarnvex.exe", L"", L"TarnvexMainFrame", {1048, 28}, 1125};
    const std::wstring minimal = folder + L"minimal_window.exe";
    const Program plain{"minimal window", minimal, L"", L"TarnvexMinimalWindow", {1048, 28}, WM_CLOSE};
    const Program direct2d{"Direct2D window", minimal, L"--direct2d", L"TarnvexMinimalWindow", {1048, 28}, WM_CLOSE};
    const std::optional<Figures> product = Measure(tarnvex, idle);
    const std::optional<Figures> base = Measure(plain, idle);
    const std::optional<Figures> drawn = Measure(direct2d, idle);
    if (!product || !base || !drawn) return 1;
    std::printf("idle span %lld s; ratio = tarnvex / baseline (plain window, Direct2D window)\n",
                static_cast<long long>(idle.count()));
    Line("first complete paint", product->firstPaintMs, base->firstPaintMs, drawn->firstPaintMs, "ms", "1000 ms");
    Line("private (pagefile)", product->pagefileMb, base->pagefileMb, drawn->pagefileMb, "MB", "60 MB");
    Line("private (Linux pages)", product->linuxPrivateMb, base->linuxPrivateMb, drawn->linuxPrivateMb, "MB", "60 MB");
    Line("idle CPU, shown", product->cpuShownPercent, base->cpuShownPercent, drawn->cpuShownPercent, "%", "0.5 %");
    Line("idle CPU, shown, 2nd half", product->cpuShownSecondHalfPercent, base->cpuShownSecondHalfPercent,
         drawn->cpuShownSecondHalfPercent, "%", "0.5 %");
    Line("idle CPU, hidden", product->cpuHiddenPercent, base->cpuHiddenPercent, drawn->cpuHiddenPercent, "%", "0.5 %");
    return 0;
}
