#pragma once

// A report queue of the test's own that posts to the program's collector, but whose flush
// timer waits for the test instead of the clock: Flush() sends what is queued at once, so
// a test that checks what reached the collector need not wait out the timer.

#include <functional>
#include <memory>
#include <utility>

#include "services/telemetry/report_helper.h"

namespace tarnvex::test {

// On the UI thread, with the program's data folder in place.
class HeldFlushReports {
public:
    HeldFlushReports() {
        korvane::ReportHelper::Platform platform = korvane::ReportHelper::Platform::Default();
        platform.startFlushTimer = [this](uint32_t, std::function<void()> expiry) { flush_ = std::move(expiry); };
        platform.cancelFlushTimer = [this] { flush_ = nullptr; };
        reports_ = std::make_unique<korvane::ReportHelper>(std::move(platform));
        reports_->Initialize();
    }
    HeldFlushReports(const HeldFlushReports&) = delete;
    HeldFlushReports& operator=(const HeldFlushReports&) = delete;

    korvane::ReportHelper& reports() { return *reports_; }
    // Sends what is queued as the timer's expiry would; false when nothing was.
    bool Flush() {
        if (!flush_) return false;
        const std::function<void()> expiry = std::move(flush_);
        flush_ = nullptr;
        expiry();
        return true;
    }

private:
    std::function<void()> flush_;
    std::unique_ptr<korvane::ReportHelper> reports_;
};

}  // namespace tarnvex::test
