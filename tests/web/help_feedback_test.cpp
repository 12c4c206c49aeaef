// The help page's feedback form on its way to the stand-in service: credentials, the
// logs' upload and the submitted record.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/feedback/feedback_model.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "web/help_dialog.h"

namespace {

using tarnvex::test::StandinService;

class HelpFeedback : public tarnvex::test::StandinServiceTest {
protected:
    // The base SetUp runs first, then FeedbackModel's app data folder is pointed at this test's
    // temporary folder. TearDown undoes the two steps in reverse order.
    void SetUp() override {
        StandinServiceTest::SetUp();
        FeedbackModel::SetAppDataDirForTesting(appData_.path());
    }
    void TearDown() override {
        // Clears the override before the base teardown so later tests see the normal app data
        // location again.
        FeedbackModel::SetAppDataDirForTesting(std::nullopt);
        StandinServiceTest::TearDown();
    }

    // Hands the form over as the page's event does and waits for the submission's end.
    static void Submit(const std::wstring& form, tarnvex::test::LogCapture& log) {
        // OnUserFeedBackAdd returns before the submission finishes, so messages are pumped until
        // the log shows either the success line or the failure line. The expectation fails only if
        // pumping gives up first; whether the submission succeeded is left to the calling test.
        HelpDialog::OnUserFeedBackAdd(form);
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&log] {
            return log.contains(L"HelpDialog: User feedback submitted successfully") ||
                   log.contains(L"HelpDialog: Failed to submit user feedback");
        }));
    }
    // Returns the parsed body of the most recent request to the add endpoint, or a null JSON value
    // when nothing has been submitted.
    static nlohmann::json LastRecord() {
        const nlohmann::json requests = StandinService::Requests("/api/userFeedBack/add");
        if (requests.empty()) return nlohmann::json();
        return nlohmann::json::parse(requests.back()["body"].get<std::string>());
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder appData_;
};

// Traces one full submission. The form's fields are copied through unchanged, except that the
// three-character description "abc" arrives with eight trailing spaces. The client adds
// feedbackPlatform and isUploadLog itself.
TEST_F(HelpFeedback, TheFormIsSubmittedWithTheLogsAndAPaddedDescription) {
    tarnvex::test::LogCapture log;
    Submit(
        LR"({"feedbackProblemType":2,"questionType":5,"description":"abc","phone":"13800138000",)"
        LR"("feedbackInlet":1,"contactInformationType":3,"imageVideoUrls":[]})",
        log);
    EXPECT_TRUE(log.contains(L"HelpDialog: Submitting user feedback, problemType=2, inlet=1"));
    EXPECT_TRUE(log.contains(L"HelpDialog: User feedback submitted successfully, feedbackId="));
    // Exactly one temporary-credentials request is expected per submission, made for the log
    // upload.
    EXPECT_EQ(StandinService::Requests("/api/tools/stsToken").size(), 1u);
    const nlohmann::json record = LastRecord();
    EXPECT_EQ(record["feedbackPlatform"], 2);
    EXPECT_EQ(record["isUploadLog"], true);
    EXPECT_EQ(record["feedbackProblemType"], 2);
    EXPECT_EQ(record["questionType"], 5);
    EXPECT_EQ(record["phone"], "13800138000");
    EXPECT_EQ(record["description"], "abc        ");
    EXPECT_EQ(record["feedbackInlet"], 1);
    EXPECT_EQ(record["contactInformationType"], 3);
    EXPECT_NE(record["logUrl"].get<std::string>().find("/oss/"), std::string::npos) << record.dump();
}

// Each form is run on its own. Unusable JSON shapes fall back to defaults: a non-object form gives
// zero and empty defaults, non-string image entries are dropped, a non-array image list becomes
// empty, and unknown keys are ignored. A field with the wrong type rejects the whole form.
TEST_F(HelpFeedback, WhatTheFormHoldsDecidesTheRecord) {
    const struct Case {
        const wchar_t* form;
        nlohmann::json expected;  // fields of the submitted record; null: nothing submitted
    } cases[] = {
        {L"[]",
         {{"feedbackPlatform", 2},
          {"isUploadLog", true},
          {"feedbackProblemType", 0},
          {"description", ""},
          {"imageVideoUrls", nlohmann::json::array()}}},
        {LR"({"imageVideoUrls":["a",5,{"b":1},"c"],"description":"twelve chars"})",
         {{"imageVideoUrls", {"a", "c"}}, {"description", "twelve chars"}}},
        {LR"({"imageVideoUrls":"a"})", {{"imageVideoUrls", nlohmann::json::array()}}},
        {LR"({"feedbackProblemType":9,"unknown":true})", {{"feedbackProblemType", 9}}},
        {LR"({"feedbackProblemType":"2"})", nullptr},
        {LR"({"description":5})", nullptr},
    };
    for (const Case& c : cases) {
        // Clears recorded requests so that LastRecord and the token count see only this case's
        // traffic.
        StandinService::Reset();
        tarnvex::test::LogCapture log;
        // A rejected form logs neither the success nor the failure line, so Submit would wait in
        // vain. The case checks the parse-failure line instead and confirms that no credentials
        // were fetched.
        if (c.expected.is_null()) {
            HelpDialog::OnUserFeedBackAdd(c.form);
            EXPECT_TRUE(log.contains(L"HelpDialog: Failed to parse userFeedBackAdd message")) << c.form;
            EXPECT_TRUE(StandinService::Requests("/api/tools/stsToken").empty()) << c.form;
            continue;
        }
        Submit(c.form, log);
        const nlohmann::json record = LastRecord();
        // Only the keys listed in the case are compared; any other field of the record is left
        // unchecked.
        for (const auto& [key, value] : c.expected.items())
            EXPECT_EQ(record[key], value) << key << " of " << record.dump();
    }
}

}  // namespace
