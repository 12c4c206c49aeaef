#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/records/business_records.h"

namespace korvane {

// The keyword search.
struct SearchMoreDto {
    std::wstring keyword;
    PageDto pageDto;
};

// A page of a recommended category.
struct RecommendCategoryGamesDto {
    int32_t categoryId = 0;
    PageDto pageDto;
};

// The file about to be uploaded to object storage.
struct StsTokenDto {
    std::wstring fileName;
    int64_t fileSize = 0;
    std::wstring fileType;  // as the caller names it, e.g. ".zip"
};

// A feedback submission; the service expects every member, even when empty.
struct UserFeedBackDto {
    int64_t userFeedbackId = 0;
    int32_t feedbackProblemType = 0;
    int32_t questionType = 0;
    std::wstring description;
    std::vector<std::wstring> imageVideoUrls;
    int32_t feedbackInlet = 0;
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
    bool isUploadLog = false;
    std::wstring logsFile;
    std::wstring logUrl;
    int32_t feedbackPlatform = 2;  // this client's platform
};

void to_json(nlohmann::json& j, const SearchMoreDto& dto);
void to_json(nlohmann::json& j, const RecommendCategoryGamesDto& dto);
void to_json(nlohmann::json& j, const StsTokenDto& dto);
void to_json(nlohmann::json& j, const UserFeedBackDto& dto);

// The compact text that leaves the program: no white space, non-ASCII text as
// raw UTF-8, members in ascending order of their keys.
template <typename Body>
std::string SerializeBody(const Body& body) {
    return nlohmann::json(body).dump();
}

}  // namespace korvane
