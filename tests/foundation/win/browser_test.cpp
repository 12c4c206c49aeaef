/*
 * Checks the browser opener. isBrowsableUrl accepts only absolute http or https addresses with a
 * host and no space, quote or line break. openUrlInBrowser logs any other address and drops it
 * before asking anything. When no desktop shell takes the address, the process tries the default
 * handler and then fixed browser paths in turn, stopping at the first that starts. The opener gets
 * its ways of opening as a group of callables, so the tests pass fakes or record the shell execute
 * calls made.
 */
#include "foundation/win/browser.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/shell_execute_calls.h"

namespace utility {
namespace {

TEST(BrowsableUrlTest, AcceptsOnlyAbsoluteWebAddresses) {
    struct Case {
        std::wstring url;
        bool browsable;
    };
    // The scheme is matched without regard to case. Any space, quote or line break is refused even
    // after a valid start, as the quoted case shows with text that would otherwise follow the
    // address.
    const Case cases[] = {
        {L"https://www.example.com/user-agreement", true},
        {L"HTTP://example.com", true},
        {L"https://example.com/?platformToken=a%20b&x=1#top", true},
        {L"ftp://example.com", false},
        {L"file:///C:/Windows/System32/calc.exe", false},
        {L"C:\\Windows\\System32\\calc.exe", false},
        {L"calc.exe", false},
        {L"javascript:alert(1)", false},
        {L"https://", false},
        {L"https:///path", false},
        {L"http:/example.com", false},
        {L"https://example.com/a b", false},
        {L"https://example.com/\" --new-window file:///C:/", false},
        {L"https://example.com/\r\n", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBrowsableUrl(c.url), c.browsable);
}

TEST(BrowsableUrlTest, RefusedAddressIsLoggedAndNotOpened) {
    tarnvex::test::LogCapture log;
    bool asked = false;
    // ask is the only place asked is set, and both openers passed below reach it, so asked stays
    // false only if neither was called.
    const auto ask = [&](const std::wstring&, const std::wstring&) {
        asked = true;
        return true;
    };
    openUrlInBrowser(L"C:\\Windows\\System32\\calc.exe",
                     {[&](const std::wstring& file, const std::wstring& parameters) {
                          ask(file, parameters);
                          return DesktopShellAnswer::Started;
                      },
                      ask});
    EXPECT_FALSE(asked);
    EXPECT_TRUE(log.contains(L"refused to open a non-web address: C:\\Windows\\System32\\calc.exe"));
}

// Where no shell answers and this process may open an address itself, each attempt reaches the
// system as the user's browser expects it: the default handler with ShellExecuteExW, then each
// browser with ShellExecuteW, every one with "open", shown, and the handler without an error
// dialog; ShellExecuteW's answers of 32 or less are its error codes.
TEST(BrowserAttemptTest, EachAttemptIsOpenedShownAndAFailureSendsItToTheNext) {
    const std::wstring url = L"https://example.com/page?a=1";
    const std::wstring quoted = L"\"" + url + L"\"";
    // Mask 0x400 is SEE_MASK_FLAG_NO_UI and show 5 is SW_SHOW. The browsers get the address in
    // quotes as their parameter.
    const std::vector<std::wstring> everyAttempt = {
        L"ShellExecuteExW mask=0x400 verb=open file=" + url + L" parameters=(null) show=5",
        L"ShellExecuteW verb=open file=iexplore.exe parameters=" + quoted + L" show=5",
        L"ShellExecuteW verb=open file=C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe parameters=" +
            quoted + L" show=5",
        L"ShellExecuteW verb=open file=C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe "
        L"parameters=" +
            quoted + L" show=5",
    };
    const struct Case {
        const char* name;
        BOOL handler;
        // handler is what the default handler call returns, browsers holds the browser attempts'
        // answers in turn, and attempts counts the calls expected.
        std::vector<INT_PTR> browsers;
        size_t attempts;
        bool opened;
    } cases[] = {
        {"the default handler opens it", TRUE, {}, 1, true},
        {"Internet Explorer answers 33", FALSE, {33}, 2, true},
        {"Internet Explorer answers 32, the first Edge 42", FALSE, {32, 42}, 3, true},
        {"no browser: not found, no association, 32", FALSE, {SE_ERR_FNF, SE_ERR_NOASSOC, 32}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake answers each shell execute call in order from these values and records every
        // call it gets.
        tarnvex::test::RecordedShellExecutes system({c.handler}, c.browsers);
        tarnvex::test::LogCapture log;
        // The shell fake answers Unavailable and the elevation kind is Default, so the attempts
        // run from this process.
        openUrlInBrowser(url, {[](const std::wstring&, const std::wstring&) { return DesktopShellAnswer::Unavailable; },
                               openBrowserAttemptFromThisProcess, [] { return TokenElevationKind::Default; }});
        EXPECT_EQ(system.asked(), std::vector<std::wstring>(everyAttempt.begin(), everyAttempt.begin() + c.attempts));
        // The started line is logged only when some attempt succeeded.
        EXPECT_EQ(log.contains(L"opened from this process: started"), c.opened);
    }
}

}  // namespace
}  // namespace utility
