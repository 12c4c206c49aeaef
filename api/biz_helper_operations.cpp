#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/biz_helper.h"
#include "api/records/request_bodies.h"
#include "foundation/task/main_thread.h"

namespace korvane {

// The request pipeline's templates: every operation below goes through them.
namespace biz_detail {

inline constexpr char kAppExiting[] = "app is exiting";
inline constexpr char kNoBizHost[] = "biz host not configured";

}  // namespace biz_detail

template <typename Response>
std::optional<BizHelper::PreparedRequest> BizHelper::PrepareRequest(BizApiId id, BizCallback<Response> callback) {
    if (IsAppExiting()) {
        if (callback) callback(false, Response(), biz_detail::kAppExiting);
        return std::nullopt;
    }
    std::string host = GetBizHost();
    if (host.empty()) {
        if (callback) {
            utility::postToMainThread(
                [callback = std::move(callback)] { callback(false, Response(), biz_detail::kNoBizHost); });
        }
        return std::nullopt;
    }
    return PreparedRequest{utility::RESTTaskManager::Instance().ForHost(host), kBizApiPaths.at(id),
                           BuildCommonHeaders()};
}

template <typename Response>
BizHelper::TypedResult<Response> BizHelper::ToTypedResult(const ParsedRestResult& parsed) {
    TypedResult<Response> typed;
    if (!parsed.ok) {
        typed.error = parsed.error;
        return typed;
    }
    try {
        Response response;
        from_json(parsed.json, response);
        typed.response = std::move(response);
        typed.ok = true;
    } catch (const nlohmann::json::exception& e) {
        typed.error = e.what();
    }
    return typed;
}

// The signature list is handed on as text rather than as a record.
template <>
inline BizHelper::TypedResult<std::string> BizHelper::ToTypedResult<std::string>(const ParsedRestResult& parsed) {
    EnvelopeDataText data = ExtractEnvelopeDataText(parsed);
    return TypedResult<std::string>{data.ok, std::move(data.text), std::move(data.error)};
}

template <typename Response>
void BizHelper::HandleResponse(const utility::RESTTaskResult& result, BizCallback<Response> callback) {
    if (!callback) return;
    const ParsedRestResult parsed = ParseRestResult(result.status, result.error, result.body);
    if (parsed.code) CheckAndTriggerForceUpdate(*parsed.code);
    TypedResult<Response> typed = ToTypedResult<Response>(parsed);
    if (typed.ok) {
        utility::postToMainThread([callback = std::move(callback), response = std::move(typed.response)] {
            callback(true, response, std::string());
        });
    } else {
        utility::postToMainThread(
            [callback = std::move(callback), error = std::move(typed.error)] { callback(false, Response(), error); });
    }
}

namespace {

constexpr int32_t kDefaultPriority = 100;
// Under load the account refresh waits for everything else, and the storage
// credentials for the feedback submission that needs them.
constexpr int32_t kAccountPriority = 0;
constexpr int32_t kStsTokenPriority = 5;
constexpr int32_t kFeedbackPriority = 10;

// The catalogue and the signature list grow with the games the service supports, and the
// signatures go on to the engine host in one pipe message of up to 16 MiB: both may pass the
// default answer limit, and are allowed well past that message.
constexpr size_t kGameListAnswerLimit = 32 * 1024 * 1024;

size_t AnswerLimit(BizApiId id) {
    return id == BizApiId::PcGameAll || id == BizApiId::PcGameSignature ? kGameListAnswerLimit
                                                                        : utility::rest::kMaxAnswerBytes;
}

std::string NoBody() {
    return std::string();
}

template <typename Response>
std::function<void(const utility::RESTTaskResult&)> Completion(BizCallback<Response> callback) {
    return [callback = std::move(callback)](const utility::RESTTaskResult& result) {
        BizHelper::HandleResponse<Response>(result, callback);
    };
}

// The body is made only once the request is known to go out.
template <typename Response, typename MakeBody>
uint64_t Post(BizApiId id, int32_t priority, MakeBody makeBody, BizCallback<Response> callback) {
    std::optional<BizHelper::PreparedRequest> request = BizHelper::PrepareRequest<Response>(id, callback);
    if (!request) return 0;
    return request->handle.Post(request->path, makeBody(), request->headers, priority,
                                Completion<Response>(std::move(callback)), AnswerLimit(id));
}

template <typename Response>
uint64_t Get(BizApiId id, int32_t priority, BizCallback<Response> callback) {
    std::optional<BizHelper::PreparedRequest> request = BizHelper::PrepareRequest<Response>(id, callback);
    if (!request) return 0;
    return request->handle.Get(request->path, request->headers, priority, Completion<Response>(std::move(callback)),
                               AnswerLimit(id));
}

}  // namespace

uint64_t BizHelper::GetAllPcGames(BizCallback<ResponseViewListGameListPcVo> callback) {
    return Post(BizApiId::PcGameAll, kDefaultPriority, NoBody, std::move(callback));
}

uint64_t BizHelper::GetRecommendCategoryGames(const RecommendCategoryGamesDto& dto,
                                              BizCallback<ResponseViewPageVoGameListPcVo> callback) {
    return Post(
        BizApiId::RecommendCategoryGames, kDefaultPriority, [&dto] { return SerializeBody(dto); }, std::move(callback));
}

uint64_t BizHelper::GetRecommendGameTotal(BizCallback<ResponseViewRecommendGameCountPcVo> callback) {
    return Get(BizApiId::RecommendGameTotal, kDefaultPriority, std::move(callback));
}

uint64_t BizHelper::GetRecommendCategories(BizCallback<ResponseViewListGamePcRecommendCategoryPairVo> callback) {
    return Get(BizApiId::RecommendCategories, kDefaultPriority, std::move(callback));
}

uint64_t BizHelper::GetAllPcGameSignatures(BizCallback<std::string> callback) {
    return Post(BizApiId::PcGameSignature, kDefaultPriority, NoBody, std::move(callback));
}

uint64_t BizHelper::GetAccountInfo(BizCallback<ResponseViewAccountInfoVo> callback) {
    return Get(BizApiId::AccountInfo, kAccountPriority, std::move(callback));
}

uint64_t BizHelper::RequestNewVersion(BizCallback<ResponseViewUpdateInfoVo> callback) {
    return Get(BizApiId::PcVersion, kDefaultPriority, std::move(callback));
}

uint64_t BizHelper::GetStsToken(const StsTokenDto& dto, BizCallback<ResponseViewAliStsVo> callback) {
    return Post(
        BizApiId::StsToken, kStsTokenPriority, [&dto] { return SerializeBody(dto); }, std::move(callback));
}

uint64_t BizHelper::UserFeedBackAdd(const UserFeedBackDto& dto, BizCallback<ResponseViewMapStringObject> callback) {
    return Post(
        BizApiId::UserFeedBackAdd, kFeedbackPriority, [&dto] { return SerializeBody(dto); }, std::move(callback));
}

uint64_t BizHelper::SearchMore(const SearchMoreDto& dto, BizCallback<ResponseViewPageVoGameListPcVo> callback) {
    return Post(
        BizApiId::SearchMore, kDefaultPriority, [&dto] { return SerializeBody(dto); }, std::move(callback));
}

uint64_t BizHelper::GetTrendingSearch(BizCallback<ResponseViewTrendingSearchVo> callback) {
    return Get(BizApiId::TrendingSearch, kDefaultPriority, std::move(callback));
}

uint64_t BizHelper::GetPopAdvertList(BizCallback<ResponseViewListAdvert> callback) {
    return Post(BizApiId::PopAdvertList, kDefaultPriority, NoBody, std::move(callback));
}

uint64_t BizHelper::GetGameRecommendAdvertList(BizCallback<ResponseViewListGameListPcVo> callback) {
    return Post(BizApiId::GameRemandAdvertList, kDefaultPriority, NoBody, std::move(callback));
}

uint64_t BizHelper::GetBubbleAdvertList(BizCallback<ResponseViewListAdvert> callback) {
    return Post(BizApiId::BubbleAdvertList, kDefaultPriority, NoBody, std::move(callback));
}

uint64_t BizHelper::GetBannerAdvertList(BizCallback<ResponseViewListAdvert> callback) {
    return Post(BizApiId::BannerAdvertList, kDefaultPriority, NoBody, std::move(callback));
}

uint64_t BizHelper::GetPcGameDetailBatch(const std::vector<int32_t>& gameIds,
                                         BizCallback<ResponseViewListGameListPcVo> callback) {
    return Post(
        BizApiId::PcGameDetailBatch, kDefaultPriority, [&gameIds] { return SerializeBody(gameIds); },
        std::move(callback));
}

uint64_t BizHelper::GetMsgSlotList(BizCallback<ResponseViewListMsg> callback) {
    return Post(BizApiId::MsgSlotList, kDefaultPriority, NoBody, std::move(callback));
}

}  // namespace korvane
