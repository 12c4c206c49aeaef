// Games and web addresses start with the desktop shell's token, and nothing starts from
// this (elevated) process when no desktop shell answers.

#include "foundation/win/desktop_shell.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/browser.h"
#include "tests/support/fakes/log_capture.h"

namespace utility {
namespace {

// What was asked of the shell, as "file|parameters", and the answers it gives in turn
// (the last one repeats).
struct FakeShell {
    std::vector<DesktopShellAnswer> answers;
    std::vector<std::wstring> asked;

    DesktopShell shell() {
        return [this](const std::wstring& file, const std::wstring& parameters) {
            asked.push_back(file + L"|" + parameters);
            const size_t index = std::min(asked.size() - 1, answers.size() - 1);
            return answers[index];
        };
    }
};

TEST(DesktopShellTest, ATargetStartsOnlyThroughTheDesktopShell) {
    const std::wstring cmd = L"C:\\windows\\system32\\cmd.exe";
    const struct Case {
        DesktopShellAnswer answer;
        bool started;
        const wchar_t* logged;
    } cases[] = {
        {DesktopShellAnswer::Started, true, nullptr},
        // A shell that refused is not gone round: this process would start it elevated.
        {DesktopShellAnswer::Refused, false, nullptr},
        {DesktopShellAnswer::Unavailable, false, L"openUnelevated: no desktop shell answers; not starting "},
    };
    for (const Case& c : cases) {
        tarnvex::test::LogCapture log;
        FakeShell fake{{c.answer}, {}};
        EXPECT_EQ(openUnelevated(cmd, fake.shell()), c.started) << static_cast<int>(c.answer);
        EXPECT_EQ(fake.asked, std::vector<std::wstring>{cmd + L"|"});
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged + cmd));
        }
    }
}

TEST(DesktopShellTest, ABrowserAddressTriesTheFallbacksThroughTheShellAndStopsWithoutOne) {
    const std::wstring url = L"https://example.com/page";
    const std::wstring quoted = L"\"" + url + L"\"";
    const std::vector<std::wstring> everyAttempt = {
        url + L"|",
        L"iexplore.exe|" + quoted,
        L"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe|" + quoted,
        L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe|" + quoted,
    };
    const struct Case {
        const char* name;
        std::vector<DesktopShellAnswer> answers;
        std::vector<std::wstring> asked;
    } cases[] = {
        {"the default handler opens it", {DesktopShellAnswer::Started}, {everyAttempt[0]}},
        {"Edge opens it after two refusals",
         {DesktopShellAnswer::Refused, DesktopShellAnswer::Refused, DesktopShellAnswer::Started},
         {everyAttempt.begin(), everyAttempt.begin() + 3}},
        {"every way is refused", {DesktopShellAnswer::Refused}, everyAttempt},
        {"no shell answers", {DesktopShellAnswer::Unavailable}, {everyAttempt[0]}},
    };
    for (const Case& c : cases) {
        FakeShell fake{c.answers, {}};
        openUrlInBrowser(url, fake.shell());
        EXPECT_EQ(fake.asked, c.asked) << c.name;
    }
}

}  // namespace
}  // namespace utility
