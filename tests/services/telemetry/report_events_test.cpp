// Every event of the catalogue: its key and exact properties with their JSON types,
// and the reporter operation that queues the same event.

#include "services/telemetry/report_events.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/telemetry/acceleration_reports.h"
#include "tests/services/telemetry/report_fixture.h"

namespace korvane::test {
namespace {

namespace events = ReportEvents;

struct Row {
    const char* name;
    events::BuiltEvent built;
    std::function<void(ReportHelper&)> report;
    // The acceleration model's road to the same event, for its events.
    std::function<void(tarnvex::AccelerationReporter&)> viaModel;
    const char* key;
    // Compact JSON, members sorted: the types show in the text.
    const char* properties;
};

// The game of the acceleration events below, as the model reports it.
tarnvex::ReportedGame reportedGame(int memberType) {
    return {"PC", 12, "Game", "pkg", memberType, "r1", "Tokyo", "TARNVEX_ENGINE", "A-1"};
}

std::vector<Row> Rows() {
    return {
        {"PageView without a game", events::PageView(""), [](ReportHelper& r) { r.ReportPageView(""); }, nullptr,
         "PageView", R"({"page_name":"GameDetail"})"},
        {"PageView with a game", events::PageView("Dota"), [](ReportHelper& r) { r.ReportPageView("Dota"); }, nullptr,
         "PageView", R"({"game_name":"Dota","page_name":"GameDetail"})"},
        {"SettingsClick quit_on_close", events::SettingsClick("quit_on_close", "ON", "SystemSettings", ""),
         [](ReportHelper& r) { r.ReportSettingsClick("quit_on_close", "ON", "SystemSettings", ""); }, nullptr,
         "SettingsClick", R"({"switch_name":"quit_on_close","switch_state":"ON","toggle_page":"SystemSettings"})"},
        {"SettingsClick logout", events::SettingsClick("", "", "MainFrameMenu", "login_out"),
         [](ReportHelper& r) { r.ReportSettingsClick("", "", "MainFrameMenu", "login_out"); }, nullptr, "SettingsClick",
         R"({"button_name":"login_out","toggle_page":"MainFrameMenu"})"},
        {"AccelerationButtonClick", events::AccelerationButtonClick("PC", 12, "Game", "pkg", "r1", "Tokyo", 2),
         [](ReportHelper& r) { r.ReportAccelerationButtonClick("PC", 12, "Game", "pkg", "r1", "Tokyo", 2); },
         [](tarnvex::AccelerationReporter& m) { m.AccelerationButtonClick(reportedGame(2)); },
         "AccelerationButtonClick",
         R"({"game_id":12,"game_name":"Game","is_first_accel":false,"member_type":2,"package_name":"pkg",)"
         R"("region_id":"r1","region_name":"Tokyo","source_entrance":"PC"})"},
        {"AccelerationStart",
         events::AccelerationStart("PC", 12, "Game", "pkg", 1, "r1", "Tokyo", "TARNVEX_ENGINE", "A-1"),
         [](ReportHelper& r) {
             r.ReportAccelerationStart("PC", 12, "Game", "pkg", 1, "r1", "Tokyo", "TARNVEX_ENGINE", "A-1");
         },
         [](tarnvex::AccelerationReporter& m) { m.AccelerationStart(reportedGame(1)); }, "AccelerationStart",
         R"({"accel_id":"A-1","engine_type":"TARNVEX_ENGINE","game_id":12,"game_name":"Game","latency_before":0,)"
         R"("member_type":1,"package_name":"pkg","region_id":"r1","region_name":"Tokyo","source_entrance":"PC"})"},
        {"AccelerationResult",
         events::AccelerationResult("PC", 12, "Game", "pkg", 1, "r1", "Tokyo", "ERROR", "-3", "refused",
                                    "TARNVEX_ENGINE", "0", "A-1"),
         [](ReportHelper& r) {
             r.ReportAccelerationResult("PC", 12, "Game", "pkg", 1, "r1", "Tokyo", "ERROR", "-3", "refused",
                                        "TARNVEX_ENGINE", "0", "A-1");
         },
         [](tarnvex::AccelerationReporter& m) { m.AccelerationResult(reportedGame(1), "ERROR", "-3", "refused", "0"); },
         "AccelerationResult",
         R"({"accel_id":"A-1","accel_result":"ERROR","engine_type":"TARNVEX_ENGINE","game_id":12,)"
         R"("game_name":"Game","latency_after":0,"member_type":1,"package_name":"pkg","packet_loss":"0",)"
         R"("region_id":"r1","region_name":"Tokyo","result_code":"-3","result_message":"refused",)"
         R"("source_entrance":"PC"})"},
        {"AccelerationStop",
         events::AccelerationStop(12, "Game", "pkg", 1, "r1", "Tokyo", "TARNVEX_ENGINE", "A-1", "SUCCESS", "user", 0,
                                  "0.00"),
         [](ReportHelper& r) {
             r.ReportAccelerationStop(12, "Game", "pkg", 1, "r1", "Tokyo", "TARNVEX_ENGINE", "A-1", "SUCCESS", "user",
                                      0, "0.00");
         },
         [](tarnvex::AccelerationReporter& m) { m.AccelerationStop(reportedGame(1), "SUCCESS", "user", 0, "0.00"); },
         "AccelerationStop",
         R"({"accel_id":"A-1","avg_latency_ms":0,"avg_packet_loss":"0.00","engine_type":"TARNVEX_ENGINE",)"
         R"("game_id":12,"game_name":"Game","member_type":1,"package_name":"pkg","region_id":"r1",)"
         R"("region_name":"Tokyo","stop_reason":"user","stop_type":"SUCCESS"})"},
        {"AccelerationMetrics",
         events::AccelerationMetrics(12, "Game", "pkg", "r1", "Tokyo", 1, "TARNVEX_ENGINE", 35, 35, "0.5", "A-1"),
         [](ReportHelper& r) {
             r.ReportAccelerationMetrics(12, "Game", "pkg", "r1", "Tokyo", 1, "TARNVEX_ENGINE", 35, 35, "0.5", "A-1");
         },
         [](tarnvex::AccelerationReporter& m) { m.AccelerationMetrics(reportedGame(1), 35, 35, "0.5"); },
         "AccelerationMetrics",
         R"({"accel_current_latency":35,"accel_id":"A-1","accel_latency":35,"accel_packet_loss":"0.5",)"
         R"("engine_type":"TARNVEX_ENGINE","game_id":12,"game_name":"Game","member_type":1,"package_name":"pkg",)"
         R"("region_id":"r1","region_name":"Tokyo"})"},
        {"AccelerationFailureDialogShow", events::AccelerationFailureDialogShow("-3", "A-1"),
         [](ReportHelper& r) { r.ReportAccelerationFailureDialogShow("-3", "A-1"); },
         [](tarnvex::AccelerationReporter& m) { m.AccelerationFailureDialogShow("-3", "A-1"); },
         "AccelerationFailureDialogShow", R"({"accel_id":"A-1","error_code":"-3"})"},
        {"GameStart without a reason", events::GameStart(12, "Game", "pkg", "FAIL", ""),
         [](ReportHelper& r) { r.ReportGameStart(12, "Game", "pkg", "FAIL", ""); }, nullptr, "GameStart",
         R"({"game_id":12,"game_name":"Game","gamestart_result":"FAIL","package_name":"pkg"})"},
        {"GameStart with a reason", events::GameStart(12, "Game", "pkg", "FAIL", "no exe"),
         [](ReportHelper& r) { r.ReportGameStart(12, "Game", "pkg", "FAIL", "no exe"); }, nullptr, "GameStart",
         R"({"failure_reason":"no exe","game_id":12,"game_name":"Game","gamestart_result":"FAIL",)"
         R"("package_name":"pkg"})"},
        {"LoginPageView", events::LoginPageView("点击加速"), [](ReportHelper& r) { r.ReportLoginPageView("点击加速"); },
         [](tarnvex::AccelerationReporter& m) { m.LoginPageView("点击加速"); }, "LoginPageView",
         R"({"login_type":"点击加速"})"},
        {"LoginResult of a failed page login", events::LoginResult("unknown", "FAIL", ""),
         [](ReportHelper& r) { r.ReportLoginResult("unknown", "FAIL", ""); }, nullptr, "LoginResult",
         R"({"login_result":"FAIL","login_type":"unknown"})"},
        {"LoginResult with a reason", events::LoginResult("unknown", "FAIL", "json_process_failed"),
         [](ReportHelper& r) { r.ReportLoginResult("unknown", "FAIL", "json_process_failed"); }, nullptr, "LoginResult",
         R"({"failure_reason":"json_process_failed","login_result":"FAIL","login_type":"unknown"})"},
        {"AccelerationScore", events::AccelerationScore(4, 12, "Game", "r1", "Tokyo", 1, "TARNVEX_ENGINE"),
         [](ReportHelper& r) { r.ReportAccelerationScore(4, 12, "Game", "r1", "Tokyo", 1, "TARNVEX_ENGINE"); }, nullptr,
         "AccelerationScore",
         R"({"accel_score":4,"engine_type":"TARNVEX_ENGINE","game_id":12,"game_name":"Game","member_type":1,)"
         R"("region_id":"r1","region_name":"Tokyo"})"},
        {"FeedbackSubmit", events::FeedbackSubmit("88", "加速结果", "其他", "lag", "FALSE", 30, "TRUE"),
         [](ReportHelper& r) { r.ReportFeedbackSubmit("88", "加速结果", "其他", "lag", "FALSE", 30, "TRUE"); }, nullptr,
         "FeedbackSubmit",
         R"({"accel_issues":"lag","feedback_id":"88","feedback_length":30,"feedback_source":"加速结果",)"
         R"("feedback_type":"其他","has_log_files":"TRUE","has_screenshot":"FALSE"})"},
        {"FeedbackSubmitResult without a message", events::FeedbackSubmitResult("0", "FAIL", ""),
         [](ReportHelper& r) { r.ReportFeedbackSubmitResult("0", "FAIL", ""); }, nullptr, "FeedbackSubmitResult",
         R"({"feedback_id":"0","feedback_result":"FAIL"})"},
        {"FeedbackSubmitResult with a message", events::FeedbackSubmitResult("0", "FAIL", "Unknown error"),
         [](ReportHelper& r) { r.ReportFeedbackSubmitResult("0", "FAIL", "Unknown error"); }, nullptr,
         "FeedbackSubmitResult", R"({"error_message":"Unknown error","feedback_id":"0","feedback_result":"FAIL"})"},
    };
}

TEST(ReportEventsTest, EachBuilderMakesItsKeyAndExactProperties) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.built.eventKey, row.key);
        EXPECT_EQ(row.built.properties.dump(), row.properties);
    }
}

class ReportOperationsTest : public ::testing::Test, protected ReportFixture {
protected:
    // Queues one event the given way and checks that the builder's event was uploaded.
    void ExpectQueued(const Row& row, const std::function<void()>& queue) {
        const size_t upload = platform_.UploadCount();
        queue();
        platform_.FireTimer(platform_.Timers().size() - 1);
        ASSERT_EQ(platform_.UploadCount(), upload + 1);
        const nlohmann::json sent = nlohmann::json::parse(platform_.UploadAt(upload).body);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["eventKey"], row.key);
        const nlohmann::json& properties = sent[0]["properties"];
        for (const auto& [name, value] : row.built.properties.items())
            EXPECT_EQ(properties.value(name, nlohmann::json()).dump(), value.dump()) << name;
        platform_.Complete(upload, 200);
    }
};

TEST_F(ReportOperationsTest, EachReportOperationQueuesWhatItsBuilderBuilds) {
    Start();
    AccelerationReports model(*reporter_);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        ExpectQueued(row, [&] { row.report(*reporter_); });
        if (row.viaModel) ExpectQueued(row, [&] { row.viaModel(model); });
    }
}

}  // namespace
}  // namespace korvane::test
