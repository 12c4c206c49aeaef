#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "services/telemetry/report_helper.h"
#include "services/telemetry/report_user_source.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace korvane::test {

inline constexpr char kSigningKey[] = "TVX_REPORT_K7Q2LM9D";
inline constexpr int64_t kStartMs = 1700000000000;

class FakeUserSource : public ReportUserSource {
public:
    UserInfo GetCurrentUser() const override {
        UserInfo user;
        user.uid = utility::utf8ToWide(uid_);
        return user;
    }
    void AddListener(const std::wstring& name, LoginListener listener) override { listeners_[name] = listener; }

    bool HasListener(const std::wstring& name) const { return listeners_.count(name) != 0; }
    // What the user store does: the record changes, then the listeners hear of it.
    void LogIn(const std::string& uid) {
        uid_ = uid;
        Notify(true);
    }
    void LogOut() {
        uid_.clear();
        Notify(false);
    }
    void SetStored(const std::string& uid) { uid_ = uid; }

private:
    void Notify(bool loggedIn) {
        for (auto& [name, listener] : listeners_)
            listener(loggedIn);
    }

    std::string uid_;
    std::map<std::wstring, LoginListener> listeners_;
};

// The reporter's surroundings, driven by the test: both clocks, the flush timer, the
// delayed writes, and uploads that either wait for the test to complete them or go
// to the stand-in collector.
class FakePlatform {
public:
    struct Timer {
        uint32_t intervalMs = 0;
        std::function<void()> expiry;
        bool cancelled = false;
    };
    struct Upload {
        std::string body;
        utility::RESTHeaderList headers;
        utility::RESTCompletion completion;
    };

    // Empty for uploads the test completes with Complete.
    std::string collectorUrl;
    std::atomic<int64_t> nowMs{kStartMs};

    ReportHelper::Platform Make(const std::string& signingKey = kSigningKey);

    void AdvanceSteady(std::chrono::milliseconds step) { steadyNs_ += std::chrono::nanoseconds(step).count(); }
    std::vector<Timer> Timers();
    // Runs the expiry of the index-th timer ever armed, cancelled or not: an expiry
    // already queued still runs.
    void FireTimer(size_t index);
    size_t UploadCount();
    // Every upload handed over, to the stand-in or not.
    int Posted() const { return posted_.load(); }
    Upload UploadAt(size_t index);
    // Answers the index-th upload with the status, on the calling thread.
    void Complete(size_t index, int32_t status);
    // Completions of stand-in uploads that have returned.
    int Completed() const { return completed_.load(); }

private:
    std::mutex mutex_;
    std::atomic<int64_t> steadyNs_{0};
    std::vector<Timer> timers_;
    std::vector<Upload> uploads_;
    std::atomic<uint64_t> lastTaskId_{0};
    std::atomic<int> completed_{0};
    std::atomic<int> posted_{0};
};

}  // namespace korvane::test

namespace korvane {

// The reporter's queue as the tests see it, copied under the state mutex.
class ReportHelperPeer {
public:
    static ReportHelper::BatchQueue Queue(ReportHelper& reporter) {
        std::lock_guard<std::mutex> lock(reporter.stateMutex_);
        return reporter.queue_;
    }
};

}  // namespace korvane

namespace korvane::test {

// One reporter on a fresh data folder, with the test thread as the UI thread and a
// fake user store registered.
class ReportFixture {
protected:
    ReportFixture();
    ~ReportFixture();

    void Create(const std::string& signingKey = kSigningKey);
    // Creates the reporter when none exists and initialises it.
    void Start();
    // The decrypted content of "report_cache.data"; a discarded value when none.
    nlohmann::json CacheFile();
    void WriteCache(const std::string& text, bool encrypt);
    // Queues count events "Key<i>" {"n": i}, i counting from first.
    void QueueNumbered(int count, int first = 0);

    static std::vector<int> Numbers(const nlohmann::json& uploadedBatch);

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
    tarnvex::test::LogCapture log_;
    FakeUserSource users_;
    FakePlatform platform_;
    std::unique_ptr<ReportHelper> reporter_;
};

}  // namespace korvane::test
