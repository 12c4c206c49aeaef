#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "api/api_endpoints.h"
#include "api/app_services.h"
#include "api/biz_helper.h"
#include "api/records/game_record.h"
#include "foundation/net/rest_task_manager.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/main_thread.h"

class EPICMonitor;
class ShortcutManager;
class SteamMonitor;

// The program's application model: what the program learns about itself at start-up
// (command line, server environment, distribution channel), the three local discovery
// services, and what runs once per start and every hour after it (sign-in, catalogue,
// signatures, update checks, the latency prober's worker).
//
// UI thread, except GetChannel and GetChannelId (fixed at construction, any thread) and
// WithDiscovery (any thread). Asynchronous callbacks enter the model's gate, which Stop
// closes, so an answer after Stop changes nothing.
class VostrelModel final : public korvane::ChannelProvider {
public:
    // What the model uses outside itself: the program's services by default, recording
    // fakes in tests. Called on the UI thread unless noted.
    class Neighbours {
    public:
        virtual ~Neighbours() = default;

        virtual std::unique_ptr<ShortcutManager> MakeShortcutManager() = 0;
        virtual std::unique_ptr<SteamMonitor> MakeSteamMonitor() = 0;
        virtual std::unique_ptr<EPICMonitor> MakeEpicMonitor() = 0;

        // Trusts the program's CA list from now on, publishes the environment (telling
        // the user centre when it changed) and starts the telemetry reporter.
        virtual void PublishEnvironment(korvane::ApiEnv env) = 0;
        virtual void StartRepeating(utility::MainThreadTimerKey& key,
                                    uint32_t intervalMs,
                                    std::function<void()> callback) = 0;
        virtual void StopRepeating(utility::MainThreadTimerKey& key) = 0;

        // The user centre and the user store.
        virtual bool HasUserCentreSid() = 0;
        // The completion may run on any thread.
        virtual void InitUserCentre(std::function<void(const utility::RESTTaskResult& result)> completion) = 0;
        virtual void AutoLogin() = 0;
        virtual void AddLoginListener(const std::wstring& name, std::function<void(bool loggedIn)> listener) = 0;

        // The business operations; completions on the UI thread.
        virtual void GetAllPcGames(korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) = 0;
        virtual void GetAllPcGameSignatures(korvane::BizCallback<std::string> callback) = 0;
        virtual void GetTrendingSearch(korvane::BizCallback<korvane::ResponseViewTrendingSearchVo> callback) = 0;
        // Makes sure the recommended-games model exists (it refreshes itself).
        virtual void EnsureRecommendedGames() = 0;

        // The acceleration model's lists.
        virtual void SetSupportedGameList(const std::vector<korvane::GameListPcVo>& games) = 0;
        virtual void SetSignData(const std::string& text) = 0;

        // One background update check now and one every hour until stopped.
        virtual void StartUpdateChecks() = 0;
        virtual void StopUpdateChecks() = 0;
        virtual void StartLatencyProber() = 0;
    };

    // Where the channel is looked for.
    struct ChannelSources {
        HKEY root = HKEY_CURRENT_USER;
        std::wstring keyPath = L"Software\\Morvath\\Tarnvex";
        // With its trailing separator.
        std::wstring programFolder;
    };
    struct Channel {
        std::wstring name;
        int32_t id = kDefaultChannelId;
    };
    // What a catalogue answer hands to the discovery services.
    struct CatalogueLists {
        // Once per startup entry of type 1.
        std::vector<korvane::GameListPcVo> shortcutGames;
        // Once per startup entry of type 2 distributed through Steam (1).
        std::vector<korvane::GameListPcVo> steamGames;
    };

    static constexpr int32_t kDefaultChannelId = korvane::ChannelProvider::kNoChannelId;
    static constexpr size_t kChannelLimit = 128;
    static constexpr uint32_t kHourMs = 60 * 60 * 1000;
    static constexpr wchar_t kListenerName[] = L"VostrelModel";
    // The rules every rebuild starts from.
    static constexpr char kDefaultAppMatchRules[] =
        R"({"nameEquals":["excel"],"exeEquals":["stream.exe"],"nameContains":["cmake","uu","word"]})";

    // The registry first, then the files beside the program; filtered, then cut.
    static Channel LoadChannel(const ChannelSources& sources);
    // Keeps printable ASCII except _ \ / : * ? " < > |, then the first kChannelLimit.
    static std::wstring FilterChannel(const std::wstring& text);
    // The environment the command line's last valid "--env=" names, else current.
    static korvane::ApiEnv ParseEnvironment(const std::wstring& commandLine, korvane::ApiEnv current);
    static CatalogueLists SplitCatalogue(const std::vector<korvane::GameListPcVo>& games);
    // The folder of a shortcut target that lies under a "stream" path; empty otherwise.
    static std::wstring SteamFolderOf(const std::wstring& targetPath);

    // The program's model, made on first use with the program's neighbours and channel
    // sources; destroyed at exit, stopping first.
    static VostrelModel& GetInstance();
    static Neighbours& ProgramNeighbours();

    VostrelModel(Neighbours& neighbours, const ChannelSources& sources, uint32_t catalogueIntervalMs = kHourMs);
    ~VostrelModel();
    VostrelModel(const VostrelModel&) = delete;
    VostrelModel& operator=(const VostrelModel&) = delete;

    void SetCommandLine(const std::wstring& commandLine);
    // Once; later calls do nothing.
    void Start();
    // Only after Start, and once.
    void Stop();

    std::wstring GetChannel() const override { return channel_.name; }
    int32_t GetChannelId() const override { return channel_.id; }
    const std::wstring& GetCommandLine() const { return commandLine_; }
    korvane::ApiEnv GetEnvironment() const { return environment_; }

    // Null before Start and after Stop. UI thread; other threads use WithDiscovery.
    ShortcutManager* GetShortcutManager() const { return shortcuts_.get(); }
    SteamMonitor* GetSteamMonitor() const { return steam_.get(); }
    EPICMonitor* GetEpicMonitor() const { return epic_.get(); }

    // Any thread: runs the function with the three services (null where absent), which
    // Stop does not delete while it runs.
    template <typename Function>
    auto WithDiscovery(Function&& function) const {
        std::shared_lock<std::shared_mutex> lock(discoveryMutex_);
        return function(shortcuts_.get(), steam_.get(), epic_.get());
    }

private:
    void _login();
    void _getGameInfo();
    void _onCatalogue(const std::vector<korvane::GameListPcVo>& games);
    void _applyCatalogue(const std::vector<korvane::GameListPcVo>& games, const CatalogueLists& lists);
    void _onSignatures(const std::string& text);
    void _addSteamFolderOf(const std::wstring& targetPath);

    Neighbours& neighbours_;
    const uint32_t catalogueIntervalMs_;
    std::wstring commandLine_;
    korvane::ApiEnv environment_ = korvane::ApiEnv::Prod;
    const Channel channel_;
    mutable std::shared_mutex discoveryMutex_;
    std::unique_ptr<ShortcutManager> shortcuts_;
    std::unique_ptr<SteamMonitor> steam_;
    std::unique_ptr<EPICMonitor> epic_;
    utility::MainThreadTimerKey catalogueTimer_;
    std::atomic<int32_t> runState_{0};
    CallbackLifetimeGate gate_;
};
