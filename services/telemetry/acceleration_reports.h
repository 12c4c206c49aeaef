#pragma once

#include "accel/acceleration_reporter.h"
#include "services/telemetry/report_helper.h"

namespace korvane {

// The acceleration model's reports, queued on a telemetry reporter: the one place where
// a reported game becomes the catalogue's properties. Any thread.
class AccelerationReports : public tarnvex::AccelerationReporter {
public:
    // Over the program's reporter; it lives until the process ends, as that reporter
    // does, because the acceleration model may report until then.
    static AccelerationReports& GetInstance();

    explicit AccelerationReports(ReportHelper& reporter) : reporter_(reporter) {}

    void AccelerationButtonClick(const tarnvex::ReportedGame& game) override;
    void LoginPageView(const std::string& loginType) override;
    void AccelerationStart(const tarnvex::ReportedGame& game) override;
    void AccelerationResult(const tarnvex::ReportedGame& game,
                            const std::string& accelResult,
                            const std::string& resultCode,
                            const std::string& resultMessage,
                            const std::string& packetLoss) override;
    void AccelerationFailureDialogShow(const std::string& errorCode, const std::string& accelId) override;
    void AccelerationMetrics(const tarnvex::ReportedGame& game,
                             int accelLatency,
                             int accelCurrentLatency,
                             const std::string& accelPacketLoss) override;
    void AccelerationStop(const tarnvex::ReportedGame& game,
                          const std::string& stopType,
                          const std::string& stopReason,
                          int avgLatencyMs,
                          const std::string& avgPacketLoss) override;

private:
    ReportHelper& reporter_;
};

}  // namespace korvane
