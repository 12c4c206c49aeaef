#include "services/telemetry/acceleration_reports.h"

namespace korvane {

AccelerationReports& AccelerationReports::GetInstance() {
    static AccelerationReports* const instance = new AccelerationReports(ReportHelper::GetInstance());
    return *instance;
}

void AccelerationReports::AccelerationButtonClick(const tarnvex::ReportedGame& game) {
    reporter_.ReportAccelerationButtonClick(game.sourceEntrance, game.gameId, game.gameName, game.packageName,
                                            game.regionId, game.regionName, game.memberType);
}

void AccelerationReports::LoginPageView(const std::string& loginType) {
    reporter_.ReportLoginPageView(loginType);
}

void AccelerationReports::AccelerationStart(const tarnvex::ReportedGame& game) {
    reporter_.ReportAccelerationStart(game.sourceEntrance, game.gameId, game.gameName, game.packageName,
                                      game.memberType, game.regionId, game.regionName, game.engineType, game.accelId);
}

void AccelerationReports::AccelerationResult(const tarnvex::ReportedGame& game,
                                             const std::string& accelResult,
                                             const std::string& resultCode,
                                             const std::string& resultMessage,
                                             const std::string& packetLoss) {
    reporter_.ReportAccelerationResult(game.sourceEntrance, game.gameId, game.gameName, game.packageName,
                                       game.memberType, game.regionId, game.regionName, accelResult, resultCode,
                                       resultMessage, game.engineType, packetLoss, game.accelId);
}

void AccelerationReports::AccelerationFailureDialogShow(const std::string& errorCode, const std::string& accelId) {
    reporter_.ReportAccelerationFailureDialogShow(errorCode, accelId);
}

void AccelerationReports::AccelerationMetrics(const tarnvex::ReportedGame& game,
                                              int accelLatency,
                                              int accelCurrentLatency,
                                              const std::string& accelPacketLoss) {
    reporter_.ReportAccelerationMetrics(game.gameId, game.gameName, game.packageName, game.regionId, game.regionName,
                                        game.memberType, game.engineType, accelLatency, accelCurrentLatency,
                                        accelPacketLoss, game.accelId);
}

void AccelerationReports::AccelerationStop(const tarnvex::ReportedGame& game,
                                           const std::string& stopType,
                                           const std::string& stopReason,
                                           int avgLatencyMs,
                                           const std::string& avgPacketLoss) {
    reporter_.ReportAccelerationStop(game.gameId, game.gameName, game.packageName, game.memberType, game.regionId,
                                     game.regionName, game.engineType, game.accelId, stopType, stopReason, avgLatencyMs,
                                     avgPacketLoss);
}

}  // namespace korvane
