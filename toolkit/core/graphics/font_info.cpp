#include "toolkit/core/graphics/font_info.h"

#include <wchar.h>

#include <cmath>
#include <map>
#include <string>

#include "toolkit/core/graphics/memory_font_collection.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kMissingRangeFace[] = L"Microsoft YaHei Variable";

// Never destroyed, like the shared fonts it serves: text is measured until the very last paint.
std::map<std::wstring, DWRITE_FONT_METRICS>& LineMetricsCache() {
    static auto* cache = new std::map<std::wstring, DWRITE_FONT_METRICS>;
    return *cache;
}

// Rounds halves away from zero.
float RoundHalfAway(float value) {
    return std::round(value);
}

}  // namespace

std::map<int, const wchar_t*>& FontRangeFaces() {
    static auto* ranges = new std::map<int, const wchar_t*>{{1, kRangeOneFace}};
    return *ranges;
}

const wchar_t* FontRangeFace(int range) {
    const auto found = FontRangeFaces().find(range);
    return found != FontRangeFaces().end() ? found->second : kMissingRangeFace;
}

void ComputeLineMetrics(IDWriteTextFormat* format, const wchar_t* face, float* spacing, float* baseline) {
    const float size = format->GetFontSize();
    if (face == nullptr || _wcsicmp(face, FontRangeFace(1)) != 0) {
        *spacing = size;
        *baseline = RoundHalfAway(0.8f * size);
        return;
    }
    *spacing = RoundHalfAway(1.275f * size);
    *baseline = size;
    const auto apply = [&](const DWRITE_FONT_METRICS& metrics) {
        if (metrics.designUnitsPerEm == 0) return;
        const float units = static_cast<float>(metrics.designUnitsPerEm);
        const float ascent = static_cast<float>(metrics.ascent) / units * size;
        *spacing = RoundHalfAway(ascent + static_cast<float>(metrics.descent) / units * size +
                                 static_cast<float>(metrics.lineGap) / units * size);
        *baseline = RoundHalfAway(ascent);
    };
    ComPtr<IDWriteFontCollection> collection;
    if (FAILED(format->GetFontCollection(&collection)) || !collection) return;
    const DWRITE_FONT_WEIGHT weight = format->GetFontWeight();
    const DWRITE_FONT_STRETCH stretch = format->GetFontStretch();
    const DWRITE_FONT_STYLE style = format->GetFontStyle();
    // Looked up before the cache: the key tells only the in-memory fonts apart, and another
    // collection may lack a family the installed fonts have.
    UINT32 index = 0;
    BOOL exists = FALSE;
    if (FAILED(collection->FindFamilyName(face, &index, &exists))) return;
    if (!exists) {
        *spacing = RoundHalfAway(1.275f * size);
        *baseline = RoundHalfAway(size);
        return;
    }
    // A family of the in-memory fonts may share its name with an installed one, whose design differs.
    const bool inMemory = GetMemoryFontCollection(face).Get() == collection.Get();
    const std::wstring key = std::wstring(inMemory ? L"memory:" : L"") + face + L"_" + std::to_wstring(weight) + L"_" +
                             std::to_wstring(stretch) + L"_" + std::to_wstring(style);
    auto& cache = LineMetricsCache();
    if (const auto cached = cache.find(key); cached != cache.end()) {
        apply(cached->second);
        return;
    }
    ComPtr<IDWriteFontFamily> family;
    ComPtr<IDWriteFont> font;
    ComPtr<IDWriteFontFace> fontFace;
    if (FAILED(collection->GetFontFamily(index, &family)) ||
        FAILED(family->GetFirstMatchingFont(weight, stretch, style, &font)) ||
        FAILED(font->CreateFontFace(&fontFace))) {
        return;
    }
    DWRITE_FONT_METRICS metrics = {};
    fontFace->GetMetrics(&metrics);
    cache.emplace(key, metrics);
    apply(metrics);
}

ComPtr<IDWriteTextFormat> MakeTextFormat(IDWriteFactory* factory,
                                         const wchar_t* face,
                                         int weight,
                                         bool italic,
                                         float size,
                                         const wchar_t* locale) {
    const ComPtr<IDWriteFontCollection> collection = GetMemoryFontCollection(face);
    ComPtr<IDWriteTextFormat> format;
    if (FAILED(factory->CreateTextFormat(face, collection.Get(), static_cast<DWRITE_FONT_WEIGHT>(weight),
                                         italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                         DWRITE_FONT_STRETCH_NORMAL, size, locale, &format))) {
        return nullptr;
    }
    float spacing = 0;
    float baseline = 0;
    ComputeLineMetrics(format.Get(), face, &spacing, &baseline);
    format->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, spacing, baseline);
    return format;
}

}  // namespace Weft
