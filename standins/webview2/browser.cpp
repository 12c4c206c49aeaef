#include "standins/webview2/browser.h"

#include <ws2tcpip.h>

#include <bcrypt.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <sstream>

#include "foundation/files/link_guard.h"
#include "foundation/strings/strings.h"
#include "foundation/win/proc_address.h"
#include "standins/webview2/proven_connection.h"

namespace webview2_standin {

namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr const wchar_t* kDispatcherClass = L"TarnvexWebView2StandinDispatcher";
// How long the script may take to connect back.
constexpr DWORD kStartLimitMs = 10000;
// The environment variable that hands the script the secret it proves itself with.
constexpr wchar_t kTokenVariable[] = L"TARNVEX_WEBVIEW2_STANDIN_TOKEN";

HMODULE ThisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = ::GetModuleFileNameW(ThisModule(), path, static_cast<DWORD>(std::size(path)));
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring IniValue(const wchar_t* key, const wchar_t* fallback) {
    static const std::wstring file = ModuleFolder() + L"WebView2Loader.ini";
    wchar_t value[4096] = {};
    ::GetPrivateProfileStringW(L"standin", key, fallback, value, static_cast<DWORD>(std::size(value)), file.c_str());
    return value;
}

LRESULT CALLBACK DispatcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunTask) {
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
        (*task)();
        return 0;
    }
    if (message == WM_DESTROY) {
        // Tasks still queued belong to a browser that is going away: free them unrun.
        MSG pending;
        while (::PeekMessageW(&pending, window, kRunTask, kRunTask, PM_REMOVE))
            delete reinterpret_cast<std::function<void()>*>(pending.lParam);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateDispatcher() {
    static const ATOM registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DispatcherProc;
        windowClass.hInstance = ThisModule();
        windowClass.lpszClassName = kDispatcherClass;
        return ::RegisterClassW(&windowClass);
    }();
    (void)registered;
    return ::CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
}

// Blank-separated arguments; every --disable-features joins one, since the browser keeps
// only the last of them.
std::vector<std::string> MergeArguments(const std::string& text, const std::string& moreDisabledFeatures) {
    std::vector<std::string> arguments;
    std::string disabled = moreDisabledFeatures;
    std::istringstream words(text);
    std::string word;
    const std::string prefix = "--disable-features=";
    while (words >> word) {
        // The script quotes with single quotes and sits in double quotes itself.
        if (word.find_first_of("'\"") != std::string::npos) continue;
        if (word.compare(0, prefix.size(), prefix) == 0) {
            if (!disabled.empty()) disabled += ',';
            disabled += word.substr(prefix.size());
        } else {
            arguments.push_back(word);
        }
    }
    if (!disabled.empty()) arguments.push_back(prefix + disabled);
    return arguments;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// 32 random bytes in hex, from the system's generator.
std::string RandomToken() {
    unsigned char bytes[32];
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::string();
    std::string token;
    char digits[3];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        token += digits;
    }
    return token;
}

// This process's environment with one more variable, as CreateProcessW takes it.
std::wstring EnvironmentWith(const std::wstring& name, const std::wstring& value) {
    std::wstring block;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            if (std::wcsncmp(entry, (name + L"=").c_str(), name.size() + 1) != 0) block.append(entry).push_back(L'\0');
        }
        ::FreeEnvironmentStringsW(strings);
    }
    block.append(name + L"=" + value).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

}  // namespace

StandinSettings ReadSettings() {
    StandinSettings settings;
    settings.browserPath = utility::wideToUtf8(IniValue(L"browser", L"/usr/bin/chromium-headless-shell"));
    settings.trustedKeyHashes = utility::wideToUtf8(IniValue(L"trustedKeys", L""));
    settings.localNetworkChecks = IniValue(L"localNetworkChecks", L"on") != L"off";
    settings.scale = _wtof(IniValue(L"scale", L"0").c_str());
    settings.ackFramesOnArrival = IniValue(L"ackFramesOnArrival", L"on") != L"off";
    settings.version = IniValue(L"version", L"");
    return settings;
}

std::string UnixPath(const std::wstring& path) {
    using ToUnixFn = char*(CDECL*)(const wchar_t*);
    const auto toUnix = utility::procAddress<ToUnixFn>(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (toUnix == nullptr) return std::string();
    char* converted = toUnix(path.c_str());
    if (converted == nullptr) return std::string();
    std::string result(converted);
    ::HeapFree(::GetProcessHeap(), 0, converted);
    return result;
}

std::shared_ptr<Browser> Browser::Acquire(const std::wstring& userDataFolder, const std::wstring& arguments) {
    // One browser for the process, alive while anyone holds it.
    static std::mutex lock;
    static std::weak_ptr<Browser> current;
    std::lock_guard<std::mutex> guard(lock);
    if (auto running = current.lock()) return running;
    std::shared_ptr<Browser> browser(new Browser(userDataFolder, arguments));
    current = browser;
    browser->Start();
    return browser;
}

Browser::Browser(std::wstring userDataFolder, std::wstring arguments)
    : userDataFolder_(std::move(userDataFolder)), arguments_(std::move(arguments)), settings_(ReadSettings()) {
    scale_ = settings_.scale > 0 ? settings_.scale : ::GetDpiForSystem() / 96.0;
    dispatcher_.reset(CreateDispatcher());
}

Browser::~Browser() {
    if (starter_.joinable()) starter_.join();
    if (started_ && SUCCEEDED(startResult_)) {
        nlohmann::json close = {{"id", 0}, {"method", "Browser.close"}, {"params", nlohmann::json::object()}};
        pipe_.Send(close.dump());
    }
    pipe_.Close();
    // The script beside the browser ends it when this connection closes, even if we were killed.
    if (lifeline_ != INVALID_SOCKET) ::closesocket(lifeline_);
    Log("browser released");
}

void Browser::Log(const std::string& line) {
    // Names and results only: never scripts, messages or bodies, which carry secrets.
    if (userDataFolder_.empty()) return;
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%02u:%02u:%02u.%03u ", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    const std::string text = stamp + line + "\n";
    std::lock_guard<std::mutex> guard(logLock_);
    // The folder is the program's, in the user's data folder: a link there leads nowhere.
    const utility::UniqueHandle log = utility::ufile::openWithoutLinks(
        userDataFolder_ + L"\\webview2-standin.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    DWORD written = 0;
    if (log) ::WriteFile(log.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Browser::Start() {
    starter_ = std::thread([this] {
        const HRESULT result = Launch();
        Post([this, result] { Finish(result); });
    });
}

HRESULT Browser::Launch() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    if (settings_.browserPath.empty() || settings_.browserPath.find('\'') != std::string::npos ||
        ::GetFileAttributesW((L"Z:" + utility::utf8ToWide(settings_.browserPath)).c_str()) == INVALID_FILE_ATTRIBUTES) {
        Log("no browser at the configured path");
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

    // One process per profile: a second process on the same folder gets a profile of its own.
    std::wstring base = userDataFolder_;
    if (base.empty()) {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        base = std::wstring(temp) + L"WebView2Standin";
    }
    ::CreateDirectoryW(base.c_str(), nullptr);
    profileLock_ = utility::ufile::openWithoutLinks(base + L"\\HeadlessProfile.lock", GENERIC_WRITE, 0, OPEN_ALWAYS,
                                                    FILE_FLAG_DELETE_ON_CLOSE);
    profile_ = base + L"\\HeadlessProfile";
    if (!profileLock_) {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        profile_ = std::wstring(temp) + L"tarnvex-webview2-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                   std::to_wstring(::GetTickCount64());
        temporaryProfile_ = true;
    }
    ::CreateDirectoryW(profile_.c_str(), nullptr);
    const std::string unixProfile = UnixPath(profile_);
    if (unixProfile.empty() || unixProfile.find('\'') != std::string::npos) return E_INVALIDARG;

    // The script makes two connections to this port, each opened with the token: the lifeline,
    // whose end makes the script end the browser, and the browser's debugging pipe.
    const std::string token = RandomToken();
    if (token.empty()) return E_FAIL;
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int addressLength = sizeof(address);
    if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0) {
        if (listener != INVALID_SOCKET) ::closesocket(listener);
        return E_FAIL;
    }
    const int port = ntohs(address.sin_port);

    std::string disabled = settings_.localNetworkChecks ? "" : "LocalNetworkAccessChecks";
    std::vector<std::string> arguments = MergeArguments(utility::wideToUtf8(arguments_), disabled);
    char scale[32];
    std::snprintf(scale, sizeof(scale), "%.4g", scale_);
    std::string browser = Quoted(settings_.browserPath) + " --remote-debugging-pipe " +
                          Quoted("--user-data-dir=" + unixProfile) + " --force-device-scale-factor=" + scale +
                          " --disable-site-isolation-trials --no-first-run --no-default-browser-check"
                          // The operator's real hosts are never reached from here: a name
                          // that no test serves must fail, not leave the machine.
                          " '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost'";
    if (!settings_.trustedKeyHashes.empty() && settings_.trustedKeyHashes.find('\'') == std::string::npos)
        browser += " " + Quoted("--ignore-certificate-errors-spki-list=" + settings_.trustedKeyHashes);
    for (const std::string& argument : arguments)
        browser += " " + Quoted(argument);
    browser += " about:blank";
    // Job control puts the browser in a process group of its own: Debian's command is a
    // shell wrapper, and ending only the wrapper would leave the browser running. The
    // browser's descriptors 3 and 4 are both the second connection; the script's own 3 is
    // the lifeline.
    const std::string connect = "/dev/tcp/127.0.0.1/" + std::to_string(port);
    // Unquoted: the whole script sits in double quotes, and the token is hex digits only.
    const std::string prove = "printf '%s\\0' $" + utility::wideToUtf8(kTokenVariable);
    std::string script = "set -m; exec 3<>" + connect + " || exit 1; " + prove + " >&3; exec 5<>" + connect +
                         " || exit 1; " + prove + " >&5; unset " + utility::wideToUtf8(kTokenVariable) +
                         "; s=; [ $(id -u) = 0 ] && s=--no-sandbox; " + browser + " $s 3<&5 4>&5 5<&- >" +
                         Quoted(unixProfile + "/browser.log") +
                         " 2>&1 </dev/null & b=$!; exec 5<&-; read -r -u 3 _; kill -- -$b 2>/dev/null; sleep 2; "
                         "kill -9 -- -$b 2>/dev/null";
    if (temporaryProfile_) script += "; rm -rf " + Quoted(unixProfile);
    std::wstring commandLine = L"bash -c \"" + utility::utf8ToWide(script) + L"\"";

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Wine starts the Unix program and gives no handle for it: the lifeline is how we know it runs.
    // The token goes by the environment, which only this user can read: the command line is
    // anyone's to see.
    std::wstring environment = EnvironmentWith(kTokenVariable, utility::utf8ToWide(token));
    if (!::CreateProcessW(L"Z:\\bin\\bash", commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                          &process)) {
        ::closesocket(listener);
        Log("the browser script did not start");
        return HRESULT_FROM_WIN32(::GetLastError());
    }
    if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
    if (process.hThread != nullptr) ::CloseHandle(process.hThread);

    // The script proves the lifeline before it opens the debugging pipe.
    const std::vector<SOCKET> proven = AcceptProven(listener, token, 2, ::GetTickCount64() + kStartLimitMs);
    ::closesocket(listener);
    if (proven.empty()) {
        Log("the browser script never connected");
        return E_FAIL;
    }
    lifeline_ = proven[0];
    const SOCKET debugging = proven[1];
    BOOL noDelay = TRUE;
    ::setsockopt(debugging, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    pipe_.Start(
        debugging,
        [this](std::string text) {
            auto message = nlohmann::json::parse(text, nullptr, false);
            if (message.is_discarded()) return;
            // Acknowledged here, as it arrives: the browser drops for good the pictures it takes
            // while three are unacknowledged, and the owning thread may be busy for a while.
            if (settings_.ackFramesOnArrival) AcknowledgeIfFrame(message);
            Post([this, message = std::move(message)] { OnMessage(message); });
        },
        [this] {
            Log("the browser's connection closed");
            {
                std::lock_guard<std::mutex> guard(lock_);
                connectionClosed_ = true;
            }
            FailPending();
        });
    Log("browser running on its debugging pipe, profile " + unixProfile);
    return S_OK;
}

void Browser::Finish(HRESULT result) {
    started_ = true;
    startResult_ = result;
    auto waiting = std::move(waiting_);
    for (auto& callback : waiting)
        callback(result);
}

void Browser::WhenReady(std::function<void(HRESULT)> callback) {
    if (!started_) {
        waiting_.push_back(std::move(callback));
        return;
    }
    Post([callback = std::move(callback), result = startResult_] { callback(result); });
}

void Browser::Send(const std::string& method, nlohmann::json params, const std::string& sessionId, Reply reply) {
    nlohmann::json message = {{"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (connectionClosed_) {
            if (reply) Post([reply = std::move(reply)] { reply(nlohmann::json::object(), "the browser has gone"); });
            return;
        }
        message["id"] = nextId_;
        if (reply) replies_[nextId_] = std::move(reply);
        ++nextId_;
    }
    if (!pipe_.Send(message.dump())) {
        Log("could not send " + method);
        FailPending();
    }
}

void Browser::AcknowledgeIfFrame(const nlohmann::json& message) {
    if (message.value("method", "") != "Page.screencastFrame") return;
    Send("Page.screencastFrameAck",
         {{"sessionId", message.value("params", nlohmann::json::object()).value("sessionId", 0)}},
         message.value("sessionId", ""));
}

void Browser::FailPending() {
    // Answers that will never come: their callers hear of the failure instead of waiting.
    std::map<int, Reply> pending;
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending.swap(replies_);
    }
    for (auto& [id, reply] : pending)
        Post([reply = std::move(reply)] { reply(nlohmann::json::object(), "the browser has gone"); });
}

void Browser::Subscribe(const std::string& sessionId, EventSink sink) {
    sinks_[sessionId] = std::move(sink);
}

void Browser::Unsubscribe(const std::string& sessionId) {
    sinks_.erase(sessionId);
}

void Browser::Post(std::function<void()> task) {
    auto* heapTask = new std::function<void()>(std::move(task));
    if (!dispatcher_ || !::PostMessageW(dispatcher_.get(), kRunTask, 0, reinterpret_cast<LPARAM>(heapTask)))
        delete heapTask;
}

void Browser::OnMessage(const nlohmann::json& message) {
    auto keep = shared_from_this();
    if (!settings_.ackFramesOnArrival) AcknowledgeIfFrame(message);
    if (message.contains("id")) {
        Reply reply;
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto found = replies_.find(message["id"].get<int>());
            if (found == replies_.end()) return;
            reply = std::move(found->second);
            replies_.erase(found);
        }
        const std::string error = message.contains("error") ? message["error"].value("message", "error") : "";
        reply(message.value("result", nlohmann::json::object()), error);
        return;
    }
    const auto sink = sinks_.find(message.value("sessionId", ""));
    if (sink == sinks_.end()) return;
    EventSink copy = sink->second;
    copy(message.value("method", ""), message.value("params", nlohmann::json::object()));
}

}  // namespace webview2_standin
