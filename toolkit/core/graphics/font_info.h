#pragma once

#include <windows.h>

#include <dwrite.h>

#include <cstdint>
#include <map>

#include <wrl/client.h>

#include "foundation/win/win_handle.h"
#include "toolkit/core/base/string_pointer_map.h"
#include "toolkit/core/base/weft_string.h"

namespace Weft {

// One font of a window or of the shared set: a DirectWrite text format made
// when it is added, the GDI font only once a GDI path asks for it. The record
// owns its GDI font, so it moves but is never copied; tables hold records by
// pointer and hand out the pointer and the handle as views.
struct FontInfo {
    utility::UniqueGdiObject<HFONT> handle;
    CWeftString face;
    // The pixel height in use: the unscaled size times the DPI scale while scaling is on.
    int size = 0;
    // The size asked for; 0 when only the size in use is known.
    int unscaledSize = 0;
    int weight = 400;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    TEXTMETRICW metrics = {};
    Microsoft::WRL::ComPtr<IDWriteTextFormat> textFormat;
};

// The default colours of a resource set, in order.
enum class DefaultColor { kDisabledText, kText, kLink, kLinkHover, kSelectedBackground, kCount };

// The fonts, images and colours of one window, or the process's shared set.
// Owns the records of its tables.
struct ResourceSet {
    uint32_t colors[static_cast<int>(DefaultColor::kCount)] = {};
    FontInfo defaultFont;
    // Font id in decimal -> FontInfo.
    CStringPointerMap fonts;
    // Image key -> ImageData.
    CStringPointerMap images;
};

// The face of range 1, the default face, until the skin gives it another.
constexpr wchar_t kRangeOneFace[] = L"Microsoft YaHei UI";

// The faces of the font ranges by range number; range 1 always has one. They live to
// process end by design: fonts made with them may be used until the very last paint.
std::map<int, const wchar_t*>& FontRangeFaces();
// The face of the range; "Microsoft YaHei Variable" for a range without one.
const wchar_t* FontRangeFace(int range);

// The line spacing and baseline that every DirectWrite text format gets: the
// plain size for most faces, the design metrics of the range-1 face for it.
void ComputeLineMetrics(IDWriteTextFormat* format, const wchar_t* face, float* spacing, float* baseline);

// A text format of the face (from the in-memory fonts when they have it) with
// the line spacing every toolkit format gets; null when it cannot be made.
Microsoft::WRL::ComPtr<IDWriteTextFormat> MakeTextFormat(IDWriteFactory* factory,
                                                         const wchar_t* face,
                                                         int weight,
                                                         bool italic,
                                                         float size,
                                                         const wchar_t* locale);

}  // namespace Weft
