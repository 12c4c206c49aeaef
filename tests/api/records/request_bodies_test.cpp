/*
 * Tests SerializeBody, which turns request records and integer lists into one-line JSON text. The
 * expected strings show keys in alphabetical order and no whitespace. They also show wide strings
 * sent as UTF-8 with standard JSON escapes, and list items in the order they were stored.
 */
#include "api/records/request_bodies.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(RequestBodiesTest, DefaultFeedbackIsOneLineWithEveryMember) {
    // A default feedback record still writes all 22 members; feedbackPlatform starts at 2 rather
    // than 0, and sorted keys put contactInformationType first and userResolvedStatus last.
    EXPECT_EQ(SerializeBody(UserFeedBackDto()),
              R"({"contactInformationType":0,"createTime":"","description":"","feedbackInlet":0,)"
              R"("feedbackPlatform":2,"feedbackProblemType":0,"gameName":"","imageVideoUrls":[],)"
              R"("isUploadLog":false,"logUrl":"","logsFile":"","officialFeedbackTime":"",)"
              R"("officialResolvedStatus":0,"packageName":"","phone":"","questionType":0,)"
              R"("replyStatus":0,"userFeedbackId":0,"userFeedbackTime":"","userId":"",)"
              R"("userName":"","userResolvedStatus":0})");
}

TEST(RequestBodiesTest, FilledFeedbackKeepsListOrderAndFlags) {
    UserFeedBackDto dto;
    dto.description = L"lag\nspikes";
    dto.imageVideoUrls = {L"https://x/b.png", L"https://x/a.png"};
    dto.isUploadLog = true;
    dto.userId = L"10086";
    dto.userFeedbackId = 5000000000;
    // The newline is escaped as \n, and the URL list keeps b before a rather than being sorted.
    const std::string body = SerializeBody(dto);
    EXPECT_NE(body.find(R"("description":"lag\nspikes")"), std::string::npos);
    EXPECT_NE(body.find(R"("imageVideoUrls":["https://x/b.png","https://x/a.png"])"), std::string::npos);
    EXPECT_NE(body.find(R"("isUploadLog":true)"), std::string::npos);
    EXPECT_NE(body.find(R"("userId":"10086")"), std::string::npos);
    // 5000000000 exceeds 32 bits and is written in full.
    EXPECT_NE(body.find(R"("userFeedbackId":5000000000)"), std::string::npos);
}

// A keyword and sort list for a SearchMoreDto, and the exact body expected.
struct SearchCase {
    std::wstring keyword;
    std::vector<std::wstring> sort;
    const char* body;
};

TEST(RequestBodiesTest, SearchBodies) {
    const SearchCase cases[] = {
        {L"", {}, R"({"keyword":"","pageDto":{"current":1,"size":20,"sort":[]}})"},
        {L"\u738b\u8005",
         {L"hot"},
         "{\"keyword\":\"\xE7\x8E\x8B\xE8\x80\x85\",\"pageDto\":{\"current\":1,\"size\":20,"
         "\"sort\":[\"hot\"]}}"},
        {L"say \"hi\" / \\",
         {L"b", L"a"},
         R"({"keyword":"say \"hi\" / \\","pageDto":{"current":1,"size":20,"sort":["b","a"]}})"},
        {L"tab\there\x01", {}, R"({"keyword":"tab\there\u0001","pageDto":{"current":1,"size":20,"sort":[]}})"},
    };
    for (const SearchCase& c : cases) {
        // PageDto takes sort, current and size in that order, so {c.sort, 1, 20} writes current 1
        // and size 20.
        SearchMoreDto dto{c.keyword, PageDto{c.sort, 1, 20}};
        EXPECT_EQ(SerializeBody(dto), c.body);
    }
}

TEST(RequestBodiesTest, BrokenUtf16IsSentAsReplacementCharacters) {
    // 0xD800 is a high surrogate with no low half; it is written as U+FFFD's UTF-8 bytes EF BF BD
    // instead of failing, and a default PageDto writes zeros and an empty sort.
    const SearchMoreDto dto{std::wstring(L"a") + wchar_t(0xD800) + L"b", PageDto{}};
    EXPECT_EQ(SerializeBody(dto),
              "{\"keyword\":\"a\xEF\xBF\xBD"
              "b\",\"pageDto\":{\"current\":0,\"size\":0,\"sort\":[]}}");
}

TEST(RequestBodiesTest, CategoryStsAndBatchBodies) {
    EXPECT_EQ(SerializeBody(RecommendCategoryGamesDto{7, PageDto{{}, 2, 30}}),
              R"({"categoryId":7,"pageDto":{"current":2,"size":30,"sort":[]}})");
    // fileSize 4294967296 (2^32) is written in full.
    EXPECT_EQ(SerializeBody(StsTokenDto{L"logs_20240101.zip", 4294967296LL, L".zip"}),
              R"({"fileName":"logs_20240101.zip","fileSize":4294967296,"fileType":".zip"})");
    // An integer list is written as a bare JSON array, empty or not.
    EXPECT_EQ(SerializeBody(std::vector<int32_t>{}), "[]");
    EXPECT_EQ(SerializeBody(std::vector<int32_t>{12, -1, 3}), "[12,-1,3]");
}

}  // namespace
}  // namespace korvane
