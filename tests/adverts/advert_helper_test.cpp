#include "adverts/advert_helper.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/user_info_model.h"
#include "foundation/strings/strings.h"
#include "tests/adverts/advert_fixture.h"
#include "tests/adverts/fake_advert_services.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"

namespace Tarnvex::test {
namespace {

using json = nlohmann::json;
using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;

constexpr char kDetailPath[] = "/api/pcGame/detail/batch";
// Every log line of a click starts with this source and a colon, as the expected lines show.
const std::wstring kSource = L"BannerAdvertHandler";

// An advert as a click receives it, with a fixed id of 42 and a local picture path; only the jump
// fields vary between cases.
AdvertWithPath Clicked(int32_t jumpType, const std::wstring& jumpUrl, int32_t gameId = 0) {
    AdvertWithPath item;
    item.advert.id = 42;
    item.advert.jumpType = jumpType;
    item.advert.jumpUrl = jumpUrl;
    item.advert.gameId = gameId;
    item.localPath = L"C:\\cache\\picture.webp";
    return item;
}

class AdvertHelperTest : public AdvertsServiceTest {
protected:
    FakeGameActivation games_;
    FakeLinkOpener links_;
};

TEST_F(AdvertHelperTest, AGameAdvertStartsThroughTheFirstModelThatHoldsItOrFetchesItsDetails) {
    struct Case {
        const char* label;
        bool inMyGames;
        bool inRecommended;
        json reply;  // the detail answer's data; null: HTTP 500
        std::vector<std::wstring> calls;
        int32_t startedDetailId;  // 0: nothing started
        std::wstring lastLog;
    };
    // The first record (77) is the one activated, and both records are merged into the supported
    // list, which then reads 1234, 77, 78.
    const json twoGames =
        json::array({{{"id", 77}, {"gameName", "Seventy-seven"}}, {{"id", 78}, {"gameName", "Next"}}});
    // When the user's games do not hold the game, the recommended model is asked next; a model
    // that holds it stops the chain, so "my games" records only its own call.
    const std::vector<std::wstring> both = {L"my 1234", L"recommended 1234"};
    const Case cases[] = {
        {"my games", true, true, json(), {L"my 1234"}, 0, L"Game found in MyGameModel and started, gameId=1234"},
        {"recommended", false, true, json(), both, 0, L"Game found in RecommendGameModel and started, gameId=1234"},
        {"fetched", false, false, twoGames, both, 77,
         L"Successfully fetched game details for gameId=1234, starting acceleration"},
        // A record without an id takes the supported list's record of the advert's game.
        {"fetched without id", false, false, json::array({{{"gameName", "Nameless"}}}), both, 1234,
         L"Successfully fetched game details for gameId=1234, starting acceleration"},
        {"empty answer", false, false, json::array(), both, 0, L"No game details returned for gameId=1234"},
        {"failed", false, false, json(), both, 0, L"Failed to fetch game details for gameId=1234, error="},
    };
    for (const Case& c : cases) {
        StandinService::Reset();
        if (c.reply.is_null())
            StandinService::AddRule({{"path", kDetailPath}, {"status", 500}});
        else
            AnswerData(kDetailPath, c.reply);
        // The supported list holds only game 1234, so the "fetched without id" case can fall back
        // to its record and the merge result is predictable.
        korvane::GameListPcVo known;
        known.id = 1234;
        known.gameName = L"Known";
        games_.supported.SetGames({known});
        games_.myGames = c.inMyGames ? std::set<int32_t>{1234} : std::set<int32_t>{};
        games_.recommendedGames = c.inRecommended ? std::set<int32_t>{1234} : std::set<int32_t>{};
        games_.calls.clear();
        games_.activated.clear();

        LogCapture log;
        AdvertHelper::HandleAdvertClick(Clicked(1, L"", 1234), kSource);
        EXPECT_TRUE(log.contains(L"BannerAdvertHandler: Jump to game detail, gameId=1234")) << c.label;
        // The last log line of a path can come after the click returns, so UI messages are pumped
        // until it appears; the failure line is matched only up to "error=" because the error text
        // varies.
        ASSERT_TRUE(PumpMessagesUntil([&] { return log.contains(kSource + L": " + c.lastLog); })) << c.label;
        if (c.startedDetailId != 0) {
            // Activation may be recorded after the last log line, so it is waited for separately.
            ASSERT_TRUE(PumpMessagesUntil([&] { return !games_.activated.empty(); })) << c.label;
        }
        DrainPostedTasks();

        EXPECT_EQ(games_.calls, c.calls) << c.label;
        const json requests = StandinService::Requests(kDetailPath);
        if (c.inMyGames || c.inRecommended) {
            EXPECT_TRUE(requests.empty()) << c.label;
        } else {
            ASSERT_EQ(requests.size(), 1u) << c.label;
            // The request body is a JSON array holding the one game id asked for.
            EXPECT_EQ(requests[0].value("body", ""), "[1234]") << c.label;
        }
        if (c.startedDetailId == 0) {
            EXPECT_TRUE(games_.activated.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(games_.activated.size(), 1u) << c.label;
        EXPECT_EQ(games_.activated[0].internalId, 1234) << c.label;
        EXPECT_EQ(games_.activated[0].detail.id, c.startedDetailId) << c.label;
        std::vector<int32_t> supported;
        for (const korvane::GameListPcVo& game : games_.supported.GetGames())
            supported.push_back(game.id);
        const std::vector<int32_t> expectedSupported =
            c.startedDetailId == 77 ? std::vector<int32_t>{1234, 77, 78} : std::vector<int32_t>{1234};
        EXPECT_EQ(supported, expectedSupported) << c.label;
    }
}

// Type 2 hands the URL to the embedded page with its placeholder left as it is; types 4 and 0
// reach neither opener nor the game models, and only log an unknown type.
TEST_F(AdvertHelperTest, APageOpensUnchangedInTheEmbeddedDialogAndOtherTypesOnlyLog) {
    LogCapture log;
    AdvertHelper::HandleAdvertClick(Clicked(2, L"https://pages.test/a?t={TOKEN}"), L"PopAdvertHandler");
    AdvertHelper::HandleAdvertClick(Clicked(4, L"https://pages.test/b"), L"PopAdvertHandler");
    AdvertHelper::HandleAdvertClick(Clicked(0, L"https://pages.test/c"), L"PopAdvertHandler");
    EXPECT_EQ(links_.pages, (std::vector<std::wstring>{L"https://pages.test/a?t={TOKEN}"}));
    EXPECT_TRUE(links_.browsed.empty());
    EXPECT_TRUE(games_.calls.empty());
    EXPECT_TRUE(log.contains(
        L"PopAdvertHandler: Advert clicked - id=42, jumpType=2, jumpUrl=https://pages.test/a?t={TOKEN}, gameId=0"));
    EXPECT_TRUE(log.contains(L"PopAdvertHandler: Open internal H5 page, url=https://pages.test/a?t={TOKEN}"));
    EXPECT_TRUE(log.contains(L"PopAdvertHandler: Unknown jump type: 4"));
    EXPECT_TRUE(log.contains(L"PopAdvertHandler: Unknown jump type: 0"));
}

// The token goes only into a web link, percent-encoded, and only over https; no log
// line ever holds it.
TEST_F(AdvertHelperTest, AnExternalLinkGetsTheEncodedTokenOnlyOverHttps) {
    // The test token t k/+é in percent-encoding, as it must appear in a link; every log line is
    // checked to hold neither this form nor the raw token.
    const std::wstring encoded = L"t%20k%2F%2B%C3%A9";
    struct Case {
        bool signedIn;
        std::wstring link;
        std::wstring opened;  // empty: refused
    };
    // Over https with a user signed in, each {TOKEN} becomes the encoded token; signed out, or
    // over plain http even in capitals, it becomes the literal "clear"; a file link, a link with a
    // space and a non-web scheme are refused.
    const Case cases[] = {
        {true, L"https://x.test/p?a={TOKEN}&b={TOKEN}", L"https://x.test/p?a=" + encoded + L"&b=" + encoded},
        {false, L"https://x.test/p?a={TOKEN}&b={TOKEN}", L"https://x.test/p?a=clear&b=clear"},
        {true, L"HTTP://x.test/p?a={TOKEN}", L"HTTP://x.test/p?a=clear"},
        {true, L"https://x.test/plain", L"https://x.test/plain"},
        {true, L"file:///C:/x?a={TOKEN}", L""},
        {true, L"https://x.test/a b?a={TOKEN}", L""},
        {true, L"steam://run/1?a={TOKEN}", L""},
    };
    // The user model is a single shared instance, so it is cleared after the loop to keep later
    // tests from seeing a signed-in user.
    UserInfoModel& users = UserInfoModel::GetInstance();
    for (const Case& c : cases) {
        const std::string label = utility::wideToUtf8(c.link) + (c.signedIn ? " signed in" : " signed out");
        if (c.signedIn)
            ASSERT_TRUE(users.ApplyUserJson(R"({"uid":"u1","token":"t k/+\u00e9"})"));
        else
            users.ClearUserInfo();
        links_.browsed.clear();
        LogCapture log;
        AdvertHelper::HandleAdvertClick(Clicked(3, c.link), kSource);
        if (c.opened.empty()) {
            EXPECT_TRUE(links_.browsed.empty()) << label;
            EXPECT_TRUE(log.contains(L"BannerAdvertHandler: Refused external link that is no web address")) << label;
        } else {
            EXPECT_EQ(links_.browsed, std::vector<std::wstring>{c.opened}) << label;
        }
        EXPECT_TRUE(log.contains(L"BannerAdvertHandler: Open external link, url=" + c.link)) << label;
        for (const std::wstring& line : log.messages()) {
            EXPECT_EQ(line.find(L"t k/+"), std::wstring::npos) << label;
            EXPECT_EQ(line.find(encoded), std::wstring::npos) << label;
        }
    }
    users.ClearUserInfo();
    DrainPostedTasks();
}

// Each match is replaced once and the scan resumes after the inserted text, so a replacement
// holding the search is not replaced again, and "a" to "aa" turns three letters into six; matching
// is case-sensitive, and an empty search or empty text leaves the text unchanged.
TEST(AdvertHelperTextTest, ReplaceAllDoesNotExpandItsReplacement) {
    const struct {
        std::wstring text;
        std::wstring search;
        std::wstring replacement;
        std::wstring result;
    } cases[] = {
        {L"a{TOKEN}b{TOKEN}", L"{TOKEN}", L"x", L"axbx"},
        {L"{TOKEN}", L"{TOKEN}", L"<{TOKEN}>", L"<{TOKEN}>"},
        {L"aaa", L"a", L"aa", L"aaaaaa"},
        {L"{token}", L"{TOKEN}", L"x", L"{token}"},
        {L"abc", L"", L"x", L"abc"},
        {L"", L"a", L"x", L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        AdvertHelper::ReplaceAll(text, c.search, c.replacement);
        EXPECT_EQ(text, c.result) << utility::wideToUtf8(c.text);
    }
}

// Only the part after the last dot counts, compared without regard to case: ".webp" alone is a
// WebP path, but "a.webp.png", "a.webpx" and a name with no dot are not.
TEST(AdvertHelperTextTest, IsWebpImageLooksAtTheLastExtensionInAnyCase) {
    const struct {
        std::wstring path;
        bool webp;
    } cases[] = {
        {L"C:\\cache\\a.webp", true},
        {L"C:\\cache\\a.WebP", true},
        {L".webp", true},
        {L"C:\\cache\\a.webp.png", false},
        {L"C:\\cache\\a.png", false},
        {L"C:\\cache\\webp", false},
        {L"", false},
        {L"C:\\cache\\a.webpx", false},
        {L"a.web", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdvertHelper::IsWebpImage(c.path), c.webp) << utility::wideToUtf8(c.path);
}

}  // namespace
}  // namespace Tarnvex::test
