#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/app_services.h"
#include "api/biz_api_paths.h"
#include "api/envelopes.h"
#include "api/records/request_bodies.h"
#include "foundation/net/rest_task_manager.h"

namespace korvane {

// Every outcome of a business operation: on the UI thread, except the refusal
// "app is exiting", which arrives at once on the calling thread. A failure
// always carries a default record.
template <typename Response>
using BizCallback = std::function<void(bool ok, const Response& response, const std::string& error)>;

// The program's client of the business API. Static state only: the signed-in
// user's uid and token, the app-exiting flag and the forced-update trigger.
class BizHelper {
public:
    // The REST task manager's own header form, so the list goes to it unchanged.
    using HeaderList = utility::RESTHeaderList;

    BizHelper() = delete;

    // The business host of the current environment; empty when it has none.
    static std::string GetBizHost();
    // Uid and Authorization (when set), Channel, Platform, AppVersion, Content-Type.
    static HeaderList BuildCommonHeaders();
    // Empty texts sign the headers out.
    static void SetUidAndToken(const std::string& uid, const std::string& token);
    // Turns the server's code 3609 into a user-initiated update check, at most
    // once every 10 minutes; other codes do nothing.
    static void CheckAndTriggerForceUpdate(int32_t code);
    static void SetAppExiting();
    static bool IsAppExiting();

    // The update manager registers itself once at start-up and must outlive its
    // registration; without it code 3609 only logs. Without a channel (see
    // SetChannelProvider) the Channel header is "official".
    static void SetUserUpdateChecker(UserUpdateChecker* checker);

    // The operations. Each returns the id of the queued REST task, 0 when
    // nothing was queued.
    static uint64_t GetAllPcGames(BizCallback<ResponseViewListGameListPcVo> callback);
    static uint64_t GetRecommendCategoryGames(const RecommendCategoryGamesDto& dto,
                                              BizCallback<ResponseViewPageVoGameListPcVo> callback);
    static uint64_t GetRecommendGameTotal(BizCallback<ResponseViewRecommendGameCountPcVo> callback);
    static uint64_t GetRecommendCategories(BizCallback<ResponseViewListGamePcRecommendCategoryPairVo> callback);
    // The signature list arrives as the compact JSON text of the answer's data.
    static uint64_t GetAllPcGameSignatures(BizCallback<std::string> callback);
    static uint64_t GetAccountInfo(BizCallback<ResponseViewAccountInfoVo> callback);
    static uint64_t RequestNewVersion(BizCallback<ResponseViewUpdateInfoVo> callback);
    static uint64_t GetStsToken(const StsTokenDto& dto, BizCallback<ResponseViewAliStsVo> callback);
    static uint64_t UserFeedBackAdd(const UserFeedBackDto& dto, BizCallback<ResponseViewMapStringObject> callback);
    static uint64_t SearchMore(const SearchMoreDto& dto, BizCallback<ResponseViewPageVoGameListPcVo> callback);
    static uint64_t GetTrendingSearch(BizCallback<ResponseViewTrendingSearchVo> callback);
    static uint64_t GetPopAdvertList(BizCallback<ResponseViewListAdvert> callback);
    static uint64_t GetGameRecommendAdvertList(BizCallback<ResponseViewListGameListPcVo> callback);
    static uint64_t GetBubbleAdvertList(BizCallback<ResponseViewListAdvert> callback);
    static uint64_t GetBannerAdvertList(BizCallback<ResponseViewListAdvert> callback);
    static uint64_t GetPcGameDetailBatch(const std::vector<int32_t>& gameIds,
                                         BizCallback<ResponseViewListGameListPcVo> callback);
    static uint64_t GetMsgSlotList(BizCallback<ResponseViewListMsg> callback);

    // The road every operation takes (defined in biz_helper_operations.cpp, where the operations are).
    struct PreparedRequest {
        utility::RESTTaskManager::HostHandle handle;
        std::string path;
        HeaderList headers;
    };

    template <typename Response>
    struct TypedResult {
        bool ok = false;
        Response response{};
        std::string error;
    };

    // Refuses when the program is exiting or no business host is configured
    // (telling the callback); otherwise the target of the request.
    template <typename Response>
    static std::optional<PreparedRequest> PrepareRequest(BizApiId id, BizCallback<Response> callback);
    // On the REST worker: reads the answer, shows its code to the forced-update
    // trigger and posts the outcome to the UI thread.
    template <typename Response>
    static void HandleResponse(const utility::RESTTaskResult& result, BizCallback<Response> callback);
    template <typename Response>
    static TypedResult<Response> ToTypedResult(const ParsedRestResult& parsed);
};

}  // namespace korvane
