#include "api/biz_api_paths.h"

namespace korvane {

const std::map<BizApiId, std::string> kBizApiPaths = {
    {BizApiId::PcGameAll, "/api/pcGame/all"},
    {BizApiId::RecommendCategoryGames, "/api/pcGame/getRecommendCategoryGames"},
    {BizApiId::RecommendGameTotal, "/api/pcGame/recommendGameTotal"},
    {BizApiId::RecommendCategories, "/api/pcGame/recommendCategories"},
    {BizApiId::PcGameSignature, "/api/pcGame/signature"},
    {BizApiId::AccountInfo, "/api/account/getAccountInfo"},
    {BizApiId::PcVersion, "/api/start/pcVersion"},
    {BizApiId::StsToken, "/api/tools/stsToken"},
    {BizApiId::UserFeedBackAdd, "/api/userFeedBack/add"},
    {BizApiId::SearchMore, "/api/pcGame/searchMore"},
    {BizApiId::TrendingSearch, "/api/pcGame/trendingSearch"},
    {BizApiId::PopAdvertList, "/api/advert/getPopAdvertList"},
    {BizApiId::GameRemandAdvertList, "/api/advert/getGameRemandAdvertList"},
    {BizApiId::BubbleAdvertList, "/api/advert/getBubbleAdvertList"},
    {BizApiId::BannerAdvertList, "/api/advert/getBannerAdvertList"},
    {BizApiId::PcGameDetailBatch, "/api/pcGame/detail/batch"},
    {BizApiId::MsgSlotList, "/api/msg/msgSlotList"},
};

}  // namespace korvane
