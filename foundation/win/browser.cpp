#include "foundation/win/browser.h"

#include <windows.h>

#include <cwchar>

#include "foundation/log/log.h"
#include "foundation/win/shell_execute.h"

namespace utility {

namespace {

bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

bool isBrowsableUrl(const std::wstring& url) {
    size_t hostStart = 0;
    if (startsWithNoCase(url, L"http://")) {
        hostStart = 7;
    } else if (startsWithNoCase(url, L"https://")) {
        hostStart = 8;
    } else {
        return false;
    }
    if (hostStart >= url.size() || url[hostStart] == L'/' || url[hostStart] == L'?' || url[hostStart] == L'#') {
        return false;
    }
    for (const wchar_t c : url) {
        if (c <= L' ' || c == L'"' || c == 0x7F) return false;
    }
    return true;
}

bool openBrowserAttemptFromThisProcess(const std::wstring& file, const std::wstring& parameters) {
    if (parameters.empty()) return shellExecuteExFromThisProcess(L"open", file, parameters, SW_SHOW);
    return shellExecuteFromThisProcess(L"open", file, parameters, SW_SHOW);
}

void openUrlInBrowser(const std::wstring& url, const ShellRoutes& routes) {
    if (!isBrowsableUrl(url)) {
        ULOG(L"refused to open a non-web address: %s", url.c_str());
        return;
    }
    // A browser executable takes the address as one argument; the quotes keep it
    // from being split or read as more switches.
    const std::wstring argument = L"\"" + url + L"\"";
    const struct Attempt {
        const wchar_t* file;
        std::wstring parameters;
    } attempts[] = {
        {url.c_str(), std::wstring()},
        {L"iexplore.exe", argument},
        {L"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe", argument},
        {L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe", argument},
    };
    for (const Attempt& attempt : attempts) {
        if (openThroughShellRoutes(routes, attempt.file, attempt.parameters)) return;
    }
}

}  // namespace utility
