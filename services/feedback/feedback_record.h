#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/records/request_bodies.h"

// One user feedback as the help page and the report popups fill it. Copied by
// value into a submission, so the caller's record never changes.
struct FeedbackRecord {
    int64_t userFeedbackId = 0;  // set by the server
    int32_t feedbackProblemType = 0;
    int32_t questionType = 0;
    std::wstring description;
    std::vector<std::wstring> imageVideoUrls;
    int32_t feedbackInlet = 0;  // where the feedback was entered; set by each caller
    int32_t contactInformationType = 0;
    std::wstring phone;
    std::wstring gameName;
    std::wstring packageName;
    int32_t userResolvedStatus = 0;
    int32_t officialResolvedStatus = 0;
    int32_t replyStatus = 0;
    std::wstring userId;
    std::wstring userName;
    std::wstring userFeedbackTime;
    std::wstring createTime;
    std::wstring officialFeedbackTime;
    // Whether logs go with the feedback; cleared when their upload fails.
    int32_t isUploadLog = 0;
    // On input a name appended to the storage key; on output the archive's address.
    std::wstring logsFile;
    std::wstring logUrl;
    int32_t feedbackPlatform = 2;  // this client's platform
};

// The body of the business API's feedback submission.
korvane::UserFeedBackDto ToUserFeedBackDto(const FeedbackRecord& record);
