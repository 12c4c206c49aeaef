#include "api/records/request_bodies.h"

#include "api/records/field_writer.h"

namespace korvane {

using json = nlohmann::json;

void to_json(json& j, const SearchMoreDto& dto) {
    FieldWriter f(j);
    f.Text("keyword", dto.keyword);
    j["pageDto"] = json(dto.pageDto);
}

void to_json(json& j, const RecommendCategoryGamesDto& dto) {
    FieldWriter f(j);
    f.Int32("categoryId", dto.categoryId);
    j["pageDto"] = json(dto.pageDto);
}

void to_json(json& j, const StsTokenDto& dto) {
    FieldWriter f(j);
    f.Text("fileName", dto.fileName);
    f.Int64("fileSize", dto.fileSize);
    f.Text("fileType", dto.fileType);
}

void to_json(json& j, const UserFeedBackDto& dto) {
    FieldWriter f(j);
    f.Int64("userFeedbackId", dto.userFeedbackId);
    f.Int32("feedbackProblemType", dto.feedbackProblemType);
    f.Int32("questionType", dto.questionType);
    f.Text("description", dto.description);
    f.TextList("imageVideoUrls", dto.imageVideoUrls);
    f.Int32("feedbackInlet", dto.feedbackInlet);
    f.Int32("contactInformationType", dto.contactInformationType);
    f.Text("phone", dto.phone);
    f.Text("gameName", dto.gameName);
    f.Text("packageName", dto.packageName);
    f.Int32("userResolvedStatus", dto.userResolvedStatus);
    f.Int32("officialResolvedStatus", dto.officialResolvedStatus);
    f.Int32("replyStatus", dto.replyStatus);
    f.Text("userId", dto.userId);
    f.Text("userName", dto.userName);
    f.Text("userFeedbackTime", dto.userFeedbackTime);
    f.Text("createTime", dto.createTime);
    f.Text("officialFeedbackTime", dto.officialFeedbackTime);
    f.Bool("isUploadLog", dto.isUploadLog);
    f.Text("logsFile", dto.logsFile);
    f.Text("logUrl", dto.logUrl);
    f.Int32("feedbackPlatform", dto.feedbackPlatform);
}

}  // namespace korvane
