#include "toolkit/controls/basic/text_style.h"

#include <cwchar>

namespace Weft {

namespace {

UINT ApplyAlignment(UINT style, const wchar_t* value, const wchar_t* const names[3], UINT middle, UINT end) {
    if (wcsstr(value, names[0]) != nullptr) style &= ~(middle | end);
    if (wcsstr(value, names[1]) != nullptr) style = (style & ~end) | middle;
    if (wcsstr(value, names[2]) != nullptr) style = (style & ~middle) | end;
    return style;
}

}  // namespace

UINT ApplyHorizontalAlign(UINT style, const wchar_t* value) {
    static const wchar_t* const kNames[3] = {L"left", L"center", L"right"};
    return ApplyAlignment(style, value, kNames, DT_CENTER, DT_RIGHT);
}

UINT ApplyVerticalAlign(UINT style, const wchar_t* value) {
    static const wchar_t* const kNames[3] = {L"top", L"vcenter", L"bottom"};
    return ApplyAlignment(style, value, kNames, DT_VCENTER, DT_BOTTOM);
}

}  // namespace Weft
