#include "foundation/win/browser.h"

#include <gtest/gtest.h>

#include "tests/support/fakes/log_capture.h"

namespace utility {
namespace {

TEST(BrowsableUrlTest, AcceptsOnlyAbsoluteWebAddresses) {
    struct Case {
        std::wstring url;
        bool browsable;
    };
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

}  // namespace
}  // namespace utility
