#pragma once

#include <atomic>
#include <string>

#include "accel/region_entry.h"
#include "discovery/game_info.h"

namespace tarnvex {

// The acceleration an event reports: what every acceleration event carries, texts as
// UTF-8. Each event sends the values its key lists; the click has no engine type and
// no acceleration id, the metrics and the stop no source entrance.
struct ReportedGame {
    std::string sourceEntrance;
    int gameId = 0;
    std::string gameName;
    std::string packageName;
    int memberType = 0;
    std::string regionId;
    std::string regionName;
    std::string engineType;
    std::string accelId;
};

// The game's server record and the region chosen for it; the rest is left empty.
ReportedGame ReportedGameOf(const GameInfo& game, const RegionEntry& region, int memberType);

// What the acceleration model and the game lists report: one call per telemetry event,
// the acceleration as one record plus the event's own values.
// Telemetry registers its reporter once at start-up; it must outlive its registration.
// Any thread.
class AccelerationReporter {
public:
    // A click that requests an acceleration, before the start itself.
    virtual void AccelerationButtonClick(const ReportedGame& game) = 0;
    // The login page asked for, with the reason that led there.
    virtual void LoginPageView(const std::string& loginType) = 0;
    virtual void AccelerationStart(const ReportedGame& game) = 0;
    virtual void AccelerationResult(const ReportedGame& game,
                                    const std::string& accelResult,
                                    const std::string& resultCode,
                                    const std::string& resultMessage,
                                    const std::string& packetLoss) = 0;
    virtual void AccelerationFailureDialogShow(const std::string& errorCode, const std::string& accelId) = 0;
    virtual void AccelerationMetrics(const ReportedGame& game,
                                     int accelLatency,
                                     int accelCurrentLatency,
                                     const std::string& accelPacketLoss) = 0;
    virtual void AccelerationStop(const ReportedGame& game,
                                  const std::string& stopType,
                                  const std::string& stopReason,
                                  int avgLatencyMs,
                                  const std::string& avgPacketLoss) = 0;

protected:
    ~AccelerationReporter() = default;
};

namespace detail {

inline std::atomic<AccelerationReporter*>& accelerationReporterSlot() {
    // Lives forever: a plain pointer that reporting threads may read until the end.
    static std::atomic<AccelerationReporter*> slot{nullptr};
    return slot;
}

}  // namespace detail

// Null unregisters; while none is registered nothing is reported.
inline void SetAccelerationReporter(AccelerationReporter* reporter) {
    detail::accelerationReporterSlot().store(reporter);
}

inline AccelerationReporter* CurrentAccelerationReporter() {
    return detail::accelerationReporterSlot().load();
}

}  // namespace tarnvex
