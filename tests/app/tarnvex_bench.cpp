// tarnvex.exe against a plain Win32 window program, all measured the same way in the
// same run: the time from the start to the first complete paint (known pixels on the
// screen, polled), the private memory after the idle span, and the CPU used while idle,
// shown and hidden. The same plain window drawn through Direct2D is a second baseline: it
// shows what Direct2D itself costs on this machine (under Wine, a software OpenGL
// renderer), apart from what the program adds. The program runs three times: with still
// adverts (one still banner and bubble, no pop-up advert), for every figure above; with no
// advert, for its CPU while shown idle; and with the stand-in's own adverts, whose
// animated pop-up advert dims the window, for its CPU while shown; a third
// baseline, the Direct2D window playing a picture of that advert's size, shows what such
// an animation costs Direct2D itself, and a fourth, the Direct2D window asking for the
// pointer's hover and leave reports, what Wine's polling of a pointer resting on such a
// window costs, and a fifth, that window also repainting a search box every 5 s as the
// program's placeholder does, what such a repaint costs Direct2D itself, and a sixth, the
// Direct2D window animating the picture while, under a translucent dim, a banner slides and a
// bubble changes every 3 s, what the home page's carousels under the pop-up advert cost
// Direct2D itself; the shown and hidden
// figures are printed beside those baselines as well, where Wine alone spends more than the aim
// in percent allows. Last comes where the program's private memory goes beside the Direct2D
// window's: the Linux pages by kind of mapping (the pages of files the process has not written
// are shown apart and not counted), the Windows threads and what the toolkit says its pictures
// and bitmaps hold. Usage: tarnvex_bench
// [--idle-seconds=N] (default 60) [--first-paint] (only the first paints of tarnvex and the
// Direct2D window, started in turn) [--rounds=N] (how many times each, with --first-paint;
// default 3) [--memory] (only the memory of tarnvex with still adverts beside the Direct2D
// window's, with its breakdown) [--pop] (only the CPU with the pop-up advert animating, beside the
// Direct2D window animating its picture, with and without the carousels).
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "dialogs/splash_window.h"
#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"
#include "tests/support/bench_timing.h"
#include "tests/support/first_paint.h"
#include "tests/support/programs/program_driver.h"
#include "tests/support/programs/standin_service.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/memory_use.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kStartLimit{60};
// Aims, in percent of one core.
constexpr double kStillAdvertsAim = 1.0;
constexpr double kShownIdleAim = 0.5;
constexpr double kHiddenAim = 0.2;

bool Dimmed(COLORREF shown, COLORREF own) {
    return shown != 0 && GetRValue(shown) < GetRValue(own) && GetGValue(shown) < GetGValue(own) &&
           GetBValue(shown) < GetBValue(own);
}

// An overlay dims both: the pop-up advert shows.
bool DimmedPaint(HWND window) {
    using namespace tarnvex::test;
    return Dimmed(ScreenColour(window, kTitlePoint), kTitleBarColour) &&
           Dimmed(ScreenColour(window, kPagePoint), kPageColour);
}

struct Program {
    const char* name;
    std::wstring path;
    const wchar_t* arguments;
    const wchar_t* windowClass;
    // Where a click hides the window: the main window's close button.
    POINT hidePoint;
    UINT exitMessage;
    // The first paint that counts as complete.
    bool (*painted)(HWND window) = &tarnvex::test::ShowsCompletePaint;
    // Whether the CPU while hidden is measured too.
    bool measureHidden = true;
    // The window the program shows before its own, if any.
    const wchar_t* splashClass = nullptr;
};

struct Breakdown;

struct Figures {
    double firstPaintMs = 0;
    // When the splash and then the window itself were first seen visible; 0 when not seen.
    double splashShownMs = 0;
    double windowShownMs = 0;
    double pagefileMb = 0;
    double linuxPrivateMb = 0;
    double cpuShownPercent = 0;
    double cpuShownSecondHalfPercent = 0;
    double cpuHiddenPercent = 0;
    std::shared_ptr<Breakdown> memory;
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

// Where the private memory goes: the Linux pages by kind of mapping, the Windows threads,
// and what the toolkit itself says it holds. The pages of a file that the process has not
// written are not counted: Linux calls them private only while no other process maps the
// same file, so with other Wine programs running they come and go by tens of MiB between
// runs, and the system may drop them and read them again at any time.
struct Breakdown {
    double programImageMb = 0;
    double windowsAnonymousMb = 0;
    double windowsLibrariesMb = 0;
    double linuxLibrariesMb = 0;
    double linuxAnonymousMb = 0;
    double otherFilesMb = 0;
    double unwrittenFilePagesMb = 0;
    int windowsThreads = 0;
    // In KiB (the picture count as it is); empty when the window does not answer.
    std::optional<Weft::MemoryUse> toolkit;

    // The private memory as counted: written pages of files and every anonymous page.
    double CountedMb() const {
        return programImageMb + windowsAnonymousMb + windowsLibrariesMb + linuxLibrariesMb + linuxAnonymousMb +
               otherFilesMb;
    }
};

// Linux places its own mappings (libraries, malloc arenas, Mesa's buffers) just below
// 128 TiB; Wine keeps the Windows allocations of a 64-bit process far lower.
constexpr unsigned long long kLinuxMappingsFrom = 0x700000000000ULL;

// The size of the program's image in memory, from its PE header; 0 when unreadable.
unsigned long long ImageSize(const std::wstring& path) {
    const utility::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    IMAGE_DOS_HEADER dos = {};
    IMAGE_NT_HEADERS nt = {};
    DWORD read = 0;
    if (!file || !::ReadFile(file.get(), &dos, sizeof(dos), &read, nullptr) || read != sizeof(dos) ||
        ::SetFilePointer(file.get(), dos.e_lfanew, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !::ReadFile(file.get(), &nt, sizeof(nt), &read, nullptr) || read != sizeof(nt)) {
        return 0;
    }
    return nt.OptionalHeader.SizeOfImage;
}

int WindowsThreads(DWORD processId) {
    const utility::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    int count = 0;
    if (!snapshot || !::Thread32First(snapshot.get(), &entry)) return 0;
    do {
        if (entry.th32OwnerProcessID == processId) ++count;
    } while (::Thread32Next(snapshot.get(), &entry));
    return count;
}

bool EndsWith(const std::string& text, const char* tail) {
    const size_t length = std::strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

void SortMappings(const std::wstring& folder, const std::wstring& programPath, Breakdown& out) {
    const std::wstring fileName = programPath.substr(programPath.find_last_of(L"\\/") + 1);
    const std::string programName(fileName.begin(), fileName.end());
    const unsigned long long imageSize = ImageSize(programPath);
    unsigned long long imageStart = 0;
    double* into = nullptr;
    bool fileBacked = false;
    std::istringstream lines(ReadProcFile(folder + L"\\smaps"));
    for (std::string line; std::getline(lines, line);) {
        const bool clean = line.rfind("Private_Clean:", 0) == 0;
        if (clean || line.rfind("Private_Dirty:", 0) == 0) {
            double* const row = clean && fileBacked ? &out.unwrittenFilePagesMb : into;
            if (row != nullptr) *row += std::stod(line.substr(line.find(':') + 1)) / 1024;
            continue;
        }
        if (line.empty() || std::isxdigit(static_cast<unsigned char>(line[0])) == 0 ||
            line.find('-') == std::string::npos)
            continue;
        // A mapping's header: start-end perms offset device inode [path].
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        const unsigned long long start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        std::string lower = path;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fileBacked = !path.empty() && path[0] == '/';
        if (imageStart == 0 && EndsWith(path, programName.c_str())) imageStart = start;
        if (imageStart != 0 && start >= imageStart && start < imageStart + imageSize) {
            into = &out.programImageMb;
        } else if (EndsWith(lower, ".dll") || EndsWith(lower, ".drv") || EndsWith(lower, ".exe")) {
            into = &out.windowsLibrariesMb;
        } else if (lower.find(".so") != std::string::npos && lower[0] == '/') {
            into = &out.linuxLibrariesMb;
        } else if (path.empty() || path == "[heap]" || path[0] == '[') {
            into = start >= kLinuxMappingsFrom || path == "[heap]" ? &out.linuxAnonymousMb : &out.windowsAnonymousMb;
        } else {
            into = &out.otherFilesMb;
        }
    }
}

std::shared_ptr<Breakdown> ReadBreakdown(DWORD processId,
                                         HWND window,
                                         const std::wstring& linuxFolder,
                                         const std::wstring& programPath) {
    auto out = std::make_shared<Breakdown>();
    if (!linuxFolder.empty()) SortMappings(linuxFolder, programPath, *out);
    out->windowsThreads = WindowsThreads(processId);
    const UINT message = ::RegisterWindowMessageW(Weft::kMemoryUseMessageName);
    Weft::MemoryUse use = {};
    for (size_t item = 0; item < use.size(); ++item) {
        DWORD_PTR answer = 0;
        if (!::SendMessageTimeoutW(window, message, item, 0, SMTO_ABORTIFHUNG, 10000, &answer)) return out;
        use[item] = answer;
    }
    // A window that does not know the message answers 0 to all of it.
    if (use[static_cast<size_t>(Weft::MemoryItem::kPictures)] != 0) out->toolkit = use;
    return out;
}

void PrintBreakdown(const Figures& product, const Figures& direct2d) {
    const double above = product.linuxPrivateMb - direct2d.linuxPrivateMb;
    std::printf(
        "memory: private (Linux pages, unwritten file pages apart) %.1f MiB, Direct2D window %.1f MiB, above it "
        "%.1f MiB\n",
        product.linuxPrivateMb, direct2d.linuxPrivateMb, above);
    // The pool's shared workers and each host's request workers stay for the whole run, as the
    // design asks, each with a Windows thread's stack: the aim is out of reach so.
    tarnvex::test::PrintRatio("private memory above the Direct2D window / 40 MiB", above / 40,
                              tarnvex::test::Aim::AtMost, 1.0, tarnvex::test::Reach::OutOfReach);
    if (!product.memory || !direct2d.memory) return;
    const Breakdown& p = *product.memory;
    const Breakdown& d = *direct2d.memory;
    const auto row = [](const char* what, double mine, double base) {
        std::printf("  %-46s %8.1f MiB  Direct2D window %8.1f MiB  above %7.1f\n", what, mine, base, mine - base);
    };
    row("program image (code and data of the .exe)", p.programImageMb, d.programImageMb);
    row("Windows heaps and thread stacks", p.windowsAnonymousMb, d.windowsAnonymousMb);
    row("Wine's DLLs", p.windowsLibrariesMb, d.windowsLibrariesMb);
    row("Linux libraries (Mesa, LLVM, X11)", p.linuxLibrariesMb, d.linuxLibrariesMb);
    row("Linux heap and buffers (llvmpipe, GL textures)", p.linuxAnonymousMb, d.linuxAnonymousMb);
    row("other files (fonts, shader cache, shared memory)", p.otherFilesMb, d.otherFilesMb);
    row("not counted: unwritten file pages", p.unwrittenFilePagesMb, d.unwrittenFilePagesMb);
    std::printf("  %-46s %8d      Direct2D window %8d\n", "Windows threads", p.windowsThreads, d.windowsThreads);
    if (!p.toolkit) {
        std::printf("  the toolkit did not answer its memory message\n");
        return;
    }
    const auto kib = [&](Weft::MemoryItem item) {
        return static_cast<double>((*p.toolkit)[static_cast<size_t>(item)]) / 1024;
    };
    std::printf("  toolkit, %zu pictures in the image caches:\n",
                (*p.toolkit)[static_cast<size_t>(Weft::MemoryItem::kPictures)]);
    std::printf("    %-44s %8.2f MiB\n", "decoded still pictures (CPU pixels)", kib(Weft::MemoryItem::kDecodedPixels));
    std::printf("    %-44s %8.2f MiB\n", "frames of animated pictures (CPU pixels)",
                kib(Weft::MemoryItem::kAnimationFrames));
    std::printf("    %-44s %8.2f MiB\n", "pictures' GDI copies", kib(Weft::MemoryItem::kGdiPictureCopies));
    std::printf("    %-44s %8.2f MiB\n", "pictures' Direct2D copies", kib(Weft::MemoryItem::kDirect2DPictureCopies));
    std::printf("    %-44s %8.2f MiB\n", "SVG rasters", kib(Weft::MemoryItem::kSvgRasters));
    std::printf("    %-44s %8.2f MiB\n", "window bitmaps (layers, offscreen surfaces)",
                kib(Weft::MemoryItem::kWindowBitmaps));
    std::printf("    %-44s %8.2f MiB\n", "skin package", kib(Weft::MemoryItem::kSkinPackage));
    std::printf("    %-44s %8.2f MiB\n", "in-memory fonts", kib(Weft::MemoryItem::kMemoryFonts));
    const auto count = [&](Weft::MemoryItem item) { return (*p.toolkit)[static_cast<size_t>(item)]; };
    std::printf("    %-44s %8zu      (a bare control alone is %zu bytes)\n", "controls in the windows' trees",
                count(Weft::MemoryItem::kControls), sizeof(Weft::CControlUI));
    std::printf("    %-44s %8zu      hidden %zu\n", "windows holding a Direct2D target",
                count(Weft::MemoryItem::kRenderTargets), count(Weft::MemoryItem::kHiddenRenderTargets));
    std::printf("  %-46s %8.1f MiB  (every allocation of the process, the toolkit's items above included)\n",
                "Windows heaps' busy blocks", kib(Weft::MemoryItem::kHeapBlocks));
}

void CloseProgram(const Program& program, HWND window, HANDLE process) {
    ::PostMessageW(window, program.exitMessage, 0, 0);
    if (::WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) ::TerminateProcess(process, 1);
}

// With firstPaintOnly the program is closed as soon as it has painted.
std::optional<Figures> Measure(const Program& program, std::chrono::seconds idle, bool firstPaintOnly = false) {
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
    Figures figures;
    const auto sinceStart = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };
    const auto seenVisible = [](const wchar_t* windowClass) {
        const HWND found = ::FindWindowW(windowClass, nullptr);
        return found != nullptr && ::IsWindowVisible(found);
    };
    const bool painted = tarnvex::test::Eventually(
        [&] {
            if (program.splashClass != nullptr && figures.splashShownMs == 0 && seenVisible(program.splashClass))
                figures.splashShownMs = sinceStart();
            window = ::FindWindowW(program.windowClass, nullptr);
            if (window == nullptr || !::IsWindowVisible(window)) return false;
            if (figures.windowShownMs == 0) figures.windowShownMs = sinceStart();
            return program.painted(window);
        },
        kStartLimit, tarnvex::test::kFinePoll);
    if (!painted) {
        std::printf("%s: no complete paint within %lld s\n", program.name, static_cast<long long>(kStartLimit.count()));
        ::TerminateProcess(process.get(), 1);
        return std::nullopt;
    }
    figures.firstPaintMs = sinceStart();
    if (firstPaintOnly) {
        CloseProgram(program, window, process.get());
        return figures;
    }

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
    figures.memory = ReadBreakdown(info.dwProcessId, window, linux, program.path);
    figures.linuxPrivateMb = figures.memory->CountedMb();

    if (program.measureHidden) {
        const LPARAM at = MAKELPARAM(program.hidePoint.x, program.hidePoint.y);
        tarnvex::test::Eventually(
            [&] {
                ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
                ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
                ::PostMessageW(window, WM_LBUTTONUP, 0, at);
                return tarnvex::test::Eventually([&] { return !::IsWindowVisible(window); },
                                                 std::chrono::milliseconds(500), tarnvex::test::kFinePoll);
            },
            std::chrono::seconds(30), tarnvex::test::kFinePoll);
        const double hiddenCpu = cpuSeconds();
        ::Sleep(static_cast<DWORD>(idle.count() * 1000));
        figures.cpuHiddenPercent = (cpuSeconds() - hiddenCpu) * 100 / static_cast<double>(idle.count());
    }

    CloseProgram(program, window, process.get());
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

// A CPU share against its aim in percent of a core, with the figure itself.
void PercentAimLine(const char* what, double percent, double aimPercent) {
    char text[200];
    std::snprintf(text, sizeof(text), "%s / %.1f %% of a core", what, aimPercent);
    tarnvex::test::PrintRatio(text, percent / aimPercent, tarnvex::test::Aim::AtMost, 1.0);
    std::printf("  (%s: %.2f %%)\n", what, percent);
}

// A CPU share beside the same share of a bare window in the same state, which the program
// cannot go below: where that baseline alone passes a percent aim, it shows how far out of
// reach the aim is under Wine.
void BaselineLine(const char* what, double percent, double baselinePercent) {
    std::printf("%s: tarnvex %.2f %%, the baseline %.2f %%", what, percent, baselinePercent);
    if (baselinePercent > 0) std::printf(", %.2f times", percent / baselinePercent);
    std::printf("\n");
}

// The splash plays for a set time by design before the main window shows: its share is
// printed, and the ratio without it, so that what the start costs beside it stays visible.
void PrintFirstPaint(const Figures& product, const Figures& drawn) {
    tarnvex::test::PrintRatio("first paint, tarnvex / Direct2D window", product.firstPaintMs / drawn.firstPaintMs,
                              tarnvex::test::Aim::AtMost, 1.2);
    if (product.splashShownMs == 0) {
        std::printf("  (the splash was not seen)\n");
        return;
    }
    const double splashMs = product.windowShownMs - product.splashShownMs;
    std::printf(
        "  tarnvex: splash shown at %.0f ms, main window shown at %.0f ms, complete paint at %.0f ms; "
        "the splash's play (%d frames of %u ms by design) took %.0f ms\n",
        product.splashShownMs, product.windowShownMs, product.firstPaintMs, SplashWindow::kFrameCount,
        SplashWindow::kIntervalMs, splashMs);
    tarnvex::test::PrintRatio("first paint without the splash's play, tarnvex / Direct2D window",
                              (product.firstPaintMs - splashMs) / drawn.firstPaintMs, tarnvex::test::Aim::AtMost, 1.2);
}

// The stand-in answers the advert list at that path with the adverts.
void OfferAdverts(const char* path, const nlohmann::json& adverts) {
    tarnvex::test::StandinService::AddRule(
        {{"path", path},
         {"status", 200},
         {"body", nlohmann::json{{"code", 200}, {"msg", "success"}, {"data", adverts}, {"time", 0}}.dump()}});
}

nlohmann::json StillAdvert(int id) {
    return nlohmann::json::array(
        {{{"id", id},
          {"cover", tarnvex::test::StandinService::BaseUrl() + "/img/adverts/" + std::to_string(id) + ".png"},
          {"jumpType", 2},
          {"jumpUrl", "/x"}}});
}

// The stand-in offers one still banner, one still bubble and no pop-up advert, or no advert
// at all: nothing on the page moves but the search box's placeholder. No update is offered
// either, so no installer runs.
void OfferStillAdverts(bool none = false) {
    tarnvex::test::StandinService::Reset();
    tarnvex::test::OfferNoUpdate();
    tarnvex::test::OfferNoPopAdvert();
    OfferAdverts("/api/advert/getBannerAdvertList", none ? nlohmann::json::array() : StillAdvert(702));
    OfferAdverts("/api/advert/getBubbleAdvertList", none ? nlohmann::json::array() : StillAdvert(601));
}

// The stand-in's own adverts, with the pop-up advert's display rule starting afresh so
// that it shows.
void OfferDefaultAdverts() {
    tarnvex::test::StandinService::Reset();
    tarnvex::test::OfferNoUpdate();
    ::DeleteFileW((tarnvex::test::ProgramDataFolder() + L"advert.data").c_str());
}

// The program and the Direct2D window started in turn, `rounds` times each; the best round of
// each counts, as other programs load the machine now and then and the Direct2D window's
// own first paint varies by seconds under that load.
bool MeasureFirstPaints(const Program& product, const Program& baseline, int rounds) {
    std::optional<Figures> bestProduct, bestBaseline;
    const auto keepBest = [](std::optional<Figures>& best, const Figures& round) {
        if (!best || round.firstPaintMs < best->firstPaintMs) best = round;
    };
    for (int round = 1; round <= rounds; ++round) {
        OfferStillAdverts();
        const std::optional<Figures> mine = Measure(product, std::chrono::seconds(0), true);
        tarnvex::test::StandinService::Reset();
        const std::optional<Figures> drawn = Measure(baseline, std::chrono::seconds(0), true);
        if (!mine || !drawn) return false;
        std::printf("round %d, first complete paint: tarnvex %.0f ms, Direct2D window %.0f ms\n", round,
                    mine->firstPaintMs, drawn->firstPaintMs);
        keepBest(bestProduct, *mine);
        keepBest(bestBaseline, *drawn);
    }
    std::printf("first complete paint, best of %d: tarnvex %.0f ms, Direct2D window %.0f ms\n", rounds,
                bestProduct->firstPaintMs, bestBaseline->firstPaintMs);
    PrintFirstPaint(*bestProduct, *bestBaseline);
    return true;
}

// The same run's Direct2D window animating the pop-up advert's picture is the baseline; the
// same window also sliding a banner and changing a bubble under a dim shows what the page's
// carousels, which keep running under the advert, cost Direct2D itself.
void PrintPopAdvert(const Figures& pop, const Figures& animated, const Figures& carousels) {
    std::printf(
        "  the Direct2D window animating the picture and, under a dim, sliding a banner and changing a bubble "
        "every 3 s as the page's carousels do: %.2f %% (%.2f times the picture alone)\n",
        carousels.cpuShownPercent,
        animated.cpuShownPercent > 0 ? carousels.cpuShownPercent / animated.cpuShownPercent : 0.0);
    if (animated.cpuShownPercent > 0) {
        tarnvex::test::PrintRatio(
            "CPU with the pop-up advert animating, tarnvex / Direct2D window animating its picture",
            pop.cpuShownPercent / animated.cpuShownPercent, tarnvex::test::Aim::AtMost, 2.0);
    } else {
        std::printf("ratio (CPU with the pop-up advert animating): n/a, the baseline used no CPU\n");
    }
    BaselineLine(
        "CPU with the pop-up advert animating, tarnvex / Direct2D window animating its picture and the "
        "carousels",
        pop.cpuShownPercent, carousels.cpuShownPercent);
}

// The pop-up advert alone, beside its baselines, for working on what it costs.
bool MeasurePopAdvert(const Program& pop,
                      const Program& animating,
                      const Program& carousels,
                      std::chrono::seconds idle) {
    OfferDefaultAdverts();
    const std::optional<Figures> mine = Measure(pop, idle);
    tarnvex::test::StandinService::Reset();
    const std::optional<Figures> drawn = Measure(animating, idle);
    const std::optional<Figures> sliding = Measure(carousels, idle);
    if (!mine || !drawn || !sliding) return false;
    std::printf(
        "idle span %lld s: tarnvex, pop-up advert animating: %.2f %% (2nd half %.2f %%); Direct2D window "
        "animating its picture: %.2f %% (2nd half %.2f %%)\n",
        static_cast<long long>(idle.count()), mine->cpuShownPercent, mine->cpuShownSecondHalfPercent,
        drawn->cpuShownPercent, drawn->cpuShownSecondHalfPercent);
    PrintPopAdvert(*mine, *drawn, *sliding);
    return true;
}

// The memory alone: neither program is hidden, as the full run measures it before that.
bool MeasureMemory(Program product, Program baseline, std::chrono::seconds idle) {
    product.measureHidden = false;
    baseline.measureHidden = false;
    const std::optional<Figures> mine = Measure(product, idle);
    tarnvex::test::StandinService::Reset();
    const std::optional<Figures> drawn = Measure(baseline, idle);
    if (!mine || !drawn) return false;
    std::printf("idle span %lld s\n", static_cast<long long>(idle.count()));
    PrintBreakdown(*mine, *drawn);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::chrono::seconds idle{60};
    bool firstPaintOnly = false;
    bool memoryOnly = false;
    bool popOnly = false;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::wcsncmp(argv[i], L"--rounds=", 9) == 0)
            rounds = std::max(1, static_cast<int>(std::wcstol(argv[i] + 9, nullptr, 10)));
        if (std::wcsncmp(argv[i], L"--idle-seconds=", 15) == 0)
            idle = std::chrono::seconds(std::wcstol(argv[i] + 15, nullptr, 10));
        if (std::wcscmp(argv[i], L"--first-paint") == 0) firstPaintOnly = true;
        if (std::wcscmp(argv[i], L"--memory") == 0) memoryOnly = true;
        if (std::wcscmp(argv[i], L"--pop") == 0) popOnly = true;
    }
    const std::wstring folder = utility::ufile::getExeDir();
    // The Test environment's hosts are the stand-in's.
    Program tarnvex{"tarnvex", folder + L"tarnvex.exe", L"--env=Test", L"TarnvexMainFrame", {1048, 28}, 1125};
    tarnvex.splashClass = L"SplashWindow";
    Program tarnvexBare = tarnvex;
    tarnvexBare.name = "tarnvex, no adverts";
    tarnvexBare.measureHidden = false;
    Program tarnvexPop = tarnvex;
    tarnvexPop.name = "tarnvex, pop-up advert";
    tarnvexPop.painted = &DimmedPaint;
    tarnvexPop.measureHidden = false;
    const std::wstring minimal = folder + L"minimal_window.exe";
    const Program plain{"minimal window", minimal, L"", L"TarnvexMinimalWindow", {1048, 28}, WM_CLOSE};
    const Program direct2d{"Direct2D window", minimal, L"--direct2d", L"TarnvexMinimalWindow", {1048, 28}, WM_CLOSE};
    // Where the pointer rests on the window, Wine polls it for a window that asks for hover
    // and leave reports, as the program's windows do.
    Program tracking = direct2d;
    tracking.name = "Direct2D window, tracking the pointer";
    tracking.arguments = L"--direct2d --track-mouse";
    tracking.measureHidden = false;
    // Besides, the title bar's search box repainted every 5 s, as the program's placeholder
    // changes its word: under Wine a repaint after a pause costs about as much whatever it
    // draws, so this is the least the program's idle window can cost here.
    Program placeholder = tracking;
    placeholder.name = "Direct2D window, tracking the pointer, repainting its search box";
    placeholder.arguments = L"--direct2d --track-mouse --placeholder";
    Program animating = direct2d;
    animating.name = "Direct2D window, animating";
    animating.arguments = L"--direct2d --animate";
    animating.measureHidden = false;
    Program carousels = animating;
    carousels.name = "Direct2D window, animating, with carousels";
    carousels.arguments = L"--direct2d --animate --carousel";
    carousels.painted = &DimmedPaint;
    // The runs leave the program's state files as they found them.
    const tarnvex::test::SavedStateFiles keptState;
    OfferStillAdverts();
    if (firstPaintOnly) return MeasureFirstPaints(tarnvex, direct2d, rounds) ? 0 : 1;
    if (memoryOnly) return MeasureMemory(tarnvex, direct2d, idle) ? 0 : 1;
    if (popOnly) return MeasurePopAdvert(tarnvexPop, animating, carousels, idle) ? 0 : 1;
    const std::optional<Figures> product = Measure(tarnvex, idle);
    OfferStillAdverts(/*none=*/true);
    const std::optional<Figures> bare = Measure(tarnvexBare, idle);
    OfferDefaultAdverts();
    const std::optional<Figures> pop = Measure(tarnvexPop, idle);
    tarnvex::test::StandinService::Reset();
    const std::optional<Figures> base = Measure(plain, idle);
    const std::optional<Figures> drawn = Measure(direct2d, idle);
    const std::optional<Figures> tracked = Measure(tracking, idle);
    const std::optional<Figures> animated = Measure(animating, idle);
    const std::optional<Figures> repainting = Measure(placeholder, idle);
    const std::optional<Figures> sliding = Measure(carousels, idle);
    if (!product || !bare || !pop || !base || !drawn || !tracked || !animated || !repainting || !sliding) return 1;
    std::printf("idle span %lld s; ratio = tarnvex / baseline (plain window, Direct2D window)\n",
                static_cast<long long>(idle.count()));
    Line("first complete paint", product->firstPaintMs, base->firstPaintMs, drawn->firstPaintMs, "ms", "1000 ms");
    Line("private (pagefile)", product->pagefileMb, base->pagefileMb, drawn->pagefileMb, "MB", "60 MB");
    Line("private (Linux pages)", product->linuxPrivateMb, base->linuxPrivateMb, drawn->linuxPrivateMb, "MB", "60 MB");
    Line("idle CPU, shown", product->cpuShownPercent, base->cpuShownPercent, drawn->cpuShownPercent, "%", "0.5 %");
    Line("idle CPU, shown, 2nd half", product->cpuShownSecondHalfPercent, base->cpuShownSecondHalfPercent,
         drawn->cpuShownSecondHalfPercent, "%", "0.5 %");
    Line("idle CPU, hidden", product->cpuHiddenPercent, base->cpuHiddenPercent, drawn->cpuHiddenPercent, "%", "0.5 %");
    std::printf(
        "CPU over the same span, beside the Direct2D window animating a picture of the pop-up advert's "
        "size: %.2f %%\n",
        animated->cpuShownPercent);
    std::printf("  tarnvex, pop-up advert animating: %.2f %% (2nd half %.2f %%)\n", pop->cpuShownPercent,
                pop->cpuShownSecondHalfPercent);
    std::printf("  tarnvex, still adverts: %.2f %% (2nd half %.2f %%)\n", product->cpuShownPercent,
                product->cpuShownSecondHalfPercent);
    std::printf("  tarnvex, no adverts: %.2f %% (2nd half %.2f %%)\n", bare->cpuShownPercent,
                bare->cpuShownSecondHalfPercent);
    std::printf("  tarnvex, hidden in the tray: %.2f %%\n", product->cpuHiddenPercent);
    std::printf(
        "  the bare window (no Direct2D), shown: %.2f %%, hidden: %.2f %%; the Direct2D window, shown: "
        "%.2f %%, hidden: %.2f %%\n",
        base->cpuShownPercent, base->cpuHiddenPercent, drawn->cpuShownPercent, drawn->cpuHiddenPercent);
    std::printf(
        "  the Direct2D window asking for hover and leave reports, shown: %.2f %% (Wine polls the pointer "
        "while it rests on the window)\n",
        tracked->cpuShownPercent);
    std::printf(
        "  the same window also repainting a search box of 260 x 32 every 5 s, as the program's placeholder "
        "does: %.2f %% (2nd half %.2f %%)\n",
        repainting->cpuShownPercent, repainting->cpuShownSecondHalfPercent);
    PrintFirstPaint(*product, *drawn);
    PrintPopAdvert(*pop, *animated, *sliding);
    PercentAimLine("CPU with still adverts", product->cpuShownPercent, kStillAdvertsAim);
    PercentAimLine("idle CPU shown, no adverts", bare->cpuShownPercent, kShownIdleAim);
    PercentAimLine("CPU hidden in the tray", product->cpuHiddenPercent, kHiddenAim);
    // Where the platform alone already spends more than an aim allows, the same figure of the
    // bare Direct2D window under the same conditions shows how far the aim is out of reach.
    BaselineLine("idle CPU shown, no adverts, tarnvex / Direct2D window tracking the pointer", bare->cpuShownPercent,
                 tracked->cpuShownPercent);
    BaselineLine("CPU with still adverts, tarnvex / Direct2D window tracking the pointer", product->cpuShownPercent,
                 tracked->cpuShownPercent);
    BaselineLine("idle CPU shown, no adverts, 2nd half, tarnvex / Direct2D window repainting its search box",
                 bare->cpuShownSecondHalfPercent, repainting->cpuShownSecondHalfPercent);
    BaselineLine("CPU with still adverts, 2nd half, tarnvex / Direct2D window repainting its search box",
                 product->cpuShownSecondHalfPercent, repainting->cpuShownSecondHalfPercent);
    BaselineLine("CPU hidden in the tray, tarnvex / Direct2D window hidden", product->cpuHiddenPercent,
                 drawn->cpuHiddenPercent);
    PrintBreakdown(*product, *drawn);
    return 0;
}
