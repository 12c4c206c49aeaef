/*
 * Builds the Windows RECT, SIZE and POINT wrappers from comma-separated text and writes them back
 * with SmallFormat using %d lists. All three parsers share ParseNumbers, which zero-fills whatever
 * the text lacks. The rectangle arithmetic mostly forwards to the user32 rectangle functions;
 * Join, Normalize and the constructors work on the fields directly.
 */
#include "toolkit/core/base/ui_geometry.h"

#include <stdlib.h>

namespace Weft {

namespace {

// Reads up to `count` numbers: the first as wcstol reads it, each further one
// after exactly one separator character. Values the text lacks stay 0; the
// reader never steps past the terminator.
void ParseNumbers(const wchar_t* text, long* values, int count) {
    // Zeroing first lets each early return leave the missing values at 0.
    for (int i = 0; i < count; ++i)
        values[i] = 0;
    if (text == nullptr || *text == L'\0') return;
    const wchar_t* cursor = text;
    for (int i = 0; i < count; ++i) {
        // One character is skipped whatever it is; e.g. "10,20,,40" reads 10, 20, then 0 because
        // wcstol converts nothing from ",40" and leaves end there, then 40.
        if (i > 0) {
            // Stopping here keeps the one-character skip from stepping past the terminator on
            // short text such as "5".
            if (*cursor == L'\0') return;
            ++cursor;
        }
        wchar_t* end = nullptr;
        values[i] = wcstol(cursor, &end, 10);
        cursor = end;
    }
}

void ParsePair(const wchar_t* text, LONG& first, LONG& second) {
    long values[2];
    ParseNumbers(text, values, 2);
    first = values[0];
    second = values[1];
}

CWeftString PairText(LONG first, LONG second) {
    CWeftString text;
    text.SmallFormat(L"%d,%d", first, second);
    return text;
}

}  // namespace

CUIRect::CUIRect() : tagRECT{0, 0, 0, 0} {}

CUIRect::CUIRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}

CUIRect::CUIRect(const RECT& rc) : tagRECT(rc) {}

// Short text zero-fills the rest, so "1,2" gives right and bottom of 0.
CUIRect::CUIRect(const wchar_t* text) {
    long values[4];
    ParseNumbers(text, values, 4);
    left = values[0];
    top = values[1];
    right = values[2];
    bottom = values[3];
}

CUIRect& CUIRect::operator=(const RECT& rc) {
    left = rc.left;
    top = rc.top;
    right = rc.right;
    bottom = rc.bottom;
    return *this;
}

void CUIRect::Empty() {
    left = top = right = bottom = 0;
}

void CUIRect::Join(const RECT& rc) {
    // Plain minimum and maximum: joining {0,0,0,0} with {5,5,10,10} gives {0,0,10,10}, where Union
    // would give {5,5,10,10}.
    if (rc.left < left) left = rc.left;
    if (rc.top < top) top = rc.top;
    if (rc.right > right) right = rc.right;
    if (rc.bottom > bottom) bottom = rc.bottom;
}

void CUIRect::Union(const RECT& rc) {
    RECT joined;
    ::UnionRect(&joined, this, &rc);
    *this = joined;
}

void CUIRect::Offset(int dx, int dy) {
    ::OffsetRect(this, dx, dy);
}

void CUIRect::Inflate(int dx, int dy) {
    ::InflateRect(this, dx, dy);
}

void CUIRect::Deflate(int dx, int dy) {
    ::InflateRect(this, -dx, -dy);
}

void CUIRect::ResetOffset() {
    ::OffsetRect(this, -left, -top);
}

void CUIRect::Normalize() {
    // Swapping edges makes GetWidth and GetHeight non-negative.
    if (left > right) {
        const LONG swap = left;
        left = right;
        right = swap;
    }
    if (top > bottom) {
        const LONG swap = top;
        top = bottom;
        bottom = swap;
    }
}

CWeftString CUIRect::ToString() const {
    CWeftString text;
    text.SmallFormat(L"%d,%d,%d,%d", left, top, right, bottom);
    return text;
}

CUISize::CUISize() : tagSIZE{0, 0} {}

CUISize::CUISize(int x, int y) : tagSIZE{x, y} {}

CUISize::CUISize(const SIZE& size) : tagSIZE(size) {}

// Width and height are negative for a rectangle whose edges are reversed.
CUISize::CUISize(const RECT& rc) : tagSIZE{rc.right - rc.left, rc.bottom - rc.top} {}

CUISize::CUISize(const wchar_t* text) {
    ParsePair(text, cx, cy);
}

CWeftString CUISize::ToString() const {
    return PairText(cx, cy);
}

CUIPoint::CUIPoint() : tagPOINT{0, 0} {}

CUIPoint::CUIPoint(int px, int py) : tagPOINT{px, py} {}

CUIPoint::CUIPoint(const POINT& pt) : tagPOINT(pt) {}

// The casts to short sign-extend each word, so positions left of or above the origin come out
// negative; e.g. 0xFFFF0005 gives x 5 and y -1.
CUIPoint::CUIPoint(LPARAM lParam) : tagPOINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))} {}

CUIPoint::CUIPoint(const wchar_t* text) {
    ParsePair(text, x, y);
}

CWeftString CUIPoint::ToString() const {
    return PairText(x, y);
}

}  // namespace Weft
