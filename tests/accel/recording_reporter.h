#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "accel/acceleration_reporter.h"

namespace tarnvex::test {

// Keeps every reported event as an object of its name ("event") and properties,
// registered while it lives. Any thread.
class RecordingReporter : public AccelerationReporter {
public:
    RecordingReporter() { SetAccelerationReporter(this); }
    ~RecordingReporter() { SetAccelerationReporter(nullptr); }
    RecordingReporter(const RecordingReporter&) = delete;
    RecordingReporter& operator=(const RecordingReporter&) = delete;

    void AccelerationButtonClick(const ReportedGame& game) override {
        nlohmann::json event = eventOf("AccelerationButtonClick", game);
        event.erase("engine_type");
        event.erase("accel_id");
        add(std::move(event));
    }
    void LoginPageView(const std::string& loginType) override {
        add({{"event", "LoginPageView"}, {"login_type", loginType}});
    }
    void AccelerationStart(const ReportedGame& game) override { add(eventOf("AccelerationStart", game)); }
    void AccelerationResult(const ReportedGame& game,
                            const std::string& accelResult,
                            const std::string& resultCode,
                            const std::string& resultMessage,
                            const std::string& packetLoss) override {
        nlohmann::json event = eventOf("AccelerationResult", game);
        event.update({{"accel_result", accelResult},
                      {"result_code", resultCode},
                      {"result_message", resultMessage},
                      {"packet_loss", packetLoss}});
        add(std::move(event));
    }
    void AccelerationFailureDialogShow(const std::string& errorCode, const std::string& accelId) override {
        add({{"event", "AccelerationFailureDialogShow"}, {"error_code", errorCode}, {"accel_id", accelId}});
    }
    void AccelerationMetrics(const ReportedGame& game,
                             int accelLatency,
                             int accelCurrentLatency,
                             const std::string& accelPacketLoss) override {
        nlohmann::json event = eventOf("AccelerationMetrics", game);
        event.erase("source_entrance");
        event.update({{"accel_latency", accelLatency},
                      {"accel_current_latency", accelCurrentLatency},
                      {"accel_packet_loss", accelPacketLoss}});
        add(std::move(event));
    }
    void AccelerationStop(const ReportedGame& game,
                          const std::string& stopType,
                          const std::string& stopReason,
                          int avgLatencyMs,
                          const std::string& avgPacketLoss) override {
        nlohmann::json event = eventOf("AccelerationStop", game);
        event.erase("source_entrance");
        event.update({{"stop_type", stopType},
                      {"stop_reason", stopReason},
                      {"avg_latency_ms", avgLatencyMs},
                      {"avg_packet_loss", avgPacketLoss}});
        add(std::move(event));
    }

    std::vector<nlohmann::json> Events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // The events of that name, oldest first.
    std::vector<nlohmann::json> Named(const std::string& name) const {
        std::vector<nlohmann::json> named;
        for (const nlohmann::json& event : Events())
            if (event["event"] == name) named.push_back(event);
        return named;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

private:
    // The event with every value of the game; each event drops those its key lacks.
    static nlohmann::json eventOf(const char* name, const ReportedGame& game) {
        return {{"event", name},
                {"source_entrance", game.sourceEntrance},
                {"game_id", game.gameId},
                {"game_name", game.gameName},
                {"package_name", game.packageName},
                {"member_type", game.memberType},
                {"region_id", game.regionId},
                {"region_name", game.regionName},
                {"engine_type", game.engineType},
                {"accel_id", game.accelId}};
    }

    void add(nlohmann::json event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
    }

    mutable std::mutex mutex_;
    std::vector<nlohmann::json> events_;
};

}  // namespace tarnvex::test
