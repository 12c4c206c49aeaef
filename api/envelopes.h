#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/records/advert_records.h"
#include "api/records/business_records.h"
#include "api/records/game_record.h"
#include "api/records/reading_rules.h"

namespace korvane {

// One REST answer after transport and JSON checks.
struct ParsedRestResult {
    // Status 2xx and a body that is one JSON value, nested no deeper than
    // utility::kMaxJsonDepth.
    bool ok = false;
    nlohmann::json json;
    std::string error;
    // The top-level "code" when it is a JSON integer (its low 32 bits).
    std::optional<int32_t> code;
};

// Never throws the JSON library's errors; no side effects.
ParsedRestResult ParseRestResult(int32_t status, const std::string& transportError, const std::string& body);

// The envelope every business answer comes in.
template <typename Data>
struct ResponseView {
    int32_t code = 0;
    std::wstring msg;
    Data data{};
    int64_t time = 0;
};

using ResponseViewListGameListPcVo = ResponseView<std::vector<GameListPcVo>>;
using ResponseViewPageVoGameListPcVo = ResponseView<PageVoGameListPcVo>;
using ResponseViewRecommendGameCountPcVo = ResponseView<RecommendGameCountPcVo>;
using ResponseViewListGamePcRecommendCategoryPairVo = ResponseView<std::vector<GamePcRecommendCategoryPairVo>>;
using ResponseViewAccountInfoVo = ResponseView<AccountInfoVo>;
using ResponseViewAliStsVo = ResponseView<AliStsVo>;
using ResponseViewMapStringObject = ResponseView<MapStringObject>;
using ResponseViewTrendingSearchVo = ResponseView<TrendingSearchVo>;
using ResponseViewListAdvert = ResponseView<std::vector<Advert>>;
using ResponseViewListMsg = ResponseView<std::vector<Msg>>;

namespace detail {

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

}  // namespace detail

// Reads an envelope by the lenient reading rules: list payloads that are not
// arrays give empty lists; an object payload of the wrong kind throws the
// library's type error 306, as does a document that is not an object or null.
template <typename Data>
void from_json(const nlohmann::json& value, ResponseView<Data>& out) {
    out = ResponseView<Data>();
    const FieldReader r(value);
    r.Int32("code", out.code);
    r.Text("msg", out.msg);
    if constexpr (detail::IsVector<Data>::value)
        r.List("data", out.data);
    else
        r.Nested("data", out.data);
    r.Int64("time", out.time);
}

// The version answer also keeps its "data" as sent: the record holds 0 for any
// "hasNewVersion" but 1 and 2, and the update manager logs the value the server gave.
struct ResponseViewUpdateInfoVo : ResponseView<UpdateInfoVo> {
    nlohmann::json sentData;
};

void from_json(const nlohmann::json& value, ResponseViewUpdateInfoVo& out);

// The signature list's "data" as compact JSON text (always an array).
struct EnvelopeDataText {
    bool ok = false;
    std::string text;
    std::string error;
    std::optional<int32_t> code;
};

EnvelopeDataText ExtractEnvelopeDataText(const ParsedRestResult& parsed);

}  // namespace korvane
