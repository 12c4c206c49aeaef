#pragma once
// The one headless browser of the process and our end of its debugging pipe.
// Started by the first environment and closed when the last user lets go. Every reply and
// event reaches the thread that first asked for the browser, through a message-only
// window, in a later turn of that thread's message loop: never inside the call that
// caused it.

#include <winsock2.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/win/win_handle.h"
#include "standins/webview2/debug_pipe.h"

namespace webview2_standin {

// What the settings file beside the stand-in says; written by the build for this machine.
struct StandinSettings {
    std::string browserPath;         // the browser's Unix path
    std::string trustedKeyHashes;    // base64 SHA-256 hashes of trusted public keys, comma-separated
    bool localNetworkChecks = true;  // false lets served pages reach 127.0.0.1
    double scale = 0;                // device scale for the browser; 0 takes the system DPI
    // False acknowledges a picture only when the owning thread takes it: a held thread then
    // makes the browser drop pictures, as a slow machine can.
    bool ackFramesOnArrival = true;
    std::wstring version;  // what GetAvailableCoreWebView2BrowserVersionString reports
};
StandinSettings ReadSettings();

// The Unix path of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::wstring& path);

class Browser : public std::enable_shared_from_this<Browser> {
public:
    using Reply = std::function<void(const nlohmann::json& result, const std::string& error)>;
    using EventSink = std::function<void(const std::string& method, const nlohmann::json& params)>;

    // The running browser, or a new one starting for this user-data folder and these
    // additional arguments (a running browser keeps its own).
    static std::shared_ptr<Browser> Acquire(const std::wstring& userDataFolder, const std::wstring& arguments);
    ~Browser();

    // Runs the callback on the owning thread once the browser answers or failed to start.
    void WhenReady(std::function<void(HRESULT)> callback);
    // Sends a command; its reply (if wanted) comes later on the owning thread.
    void Send(const std::string& method,
              nlohmann::json params,
              const std::string& sessionId = std::string(),
              Reply reply = {});
    void Subscribe(const std::string& sessionId, EventSink sink);
    void Unsubscribe(const std::string& sessionId);
    // Runs the task later on the owning thread.
    void Post(std::function<void()> task);
    // The device scale the browser was started with.
    double LaunchScale() const { return scale_; }
    void Log(const std::string& line);

private:
    Browser(std::wstring userDataFolder, std::wstring arguments);
    void Start();
    HRESULT Launch();
    void OnMessage(const nlohmann::json& message);
    void AcknowledgeIfFrame(const nlohmann::json& message);
    void Finish(HRESULT result);
    void FailPending();

    std::wstring userDataFolder_;
    std::wstring arguments_;
    StandinSettings settings_;
    double scale_ = 1.0;
    std::wstring profile_;
    bool temporaryProfile_ = false;
    utility::UniqueHandle profileLock_;
    SOCKET lifeline_ = INVALID_SOCKET;
    DebugPipe pipe_;
    std::thread starter_;
    utility::UniqueWindow dispatcher_;

    // Owning thread only.
    bool started_ = false;
    HRESULT startResult_ = E_PENDING;
    std::vector<std::function<void(HRESULT)>> waiting_;
    std::map<std::string, EventSink> sinks_;

    std::mutex lock_;  // guards the three below: the reader and Send meet here
    bool connectionClosed_ = false;
    int nextId_ = 1;
    std::map<int, Reply> replies_;
    std::mutex logLock_;
};

}  // namespace webview2_standin
