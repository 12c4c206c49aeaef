#pragma once

#include <windows.h>

#include "toolkit/core/base/weft_string.h"

namespace Weft {

// Rectangle with the layout of a Windows RECT. Its text form is
// "left,top,right,bottom".
class CUIRect : public tagRECT {
public:
    CUIRect();
    CUIRect(int l, int t, int r, int b);
    CUIRect(const RECT& rc);  // NOLINT: a RECT converts freely.
    explicit CUIRect(const wchar_t* text);
    CUIRect& operator=(const RECT& rc);

    int GetWidth() const { return right - left; }
    int GetHeight() const { return bottom - top; }
    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    void Empty();
    // Bounding box of both, empty rectangles included.
    void Join(const RECT& rc);
    // The Windows union: an empty rectangle contributes nothing.
    void Union(const RECT& rc);
    void Offset(int dx, int dy);
    void Inflate(int dx, int dy);
    void Deflate(int dx, int dy);
    void ResetOffset();
    void Normalize();
    CWeftString ToString() const;
};

// Size with the layout of a Windows SIZE; text form "cx,cy".
class CUISize : public tagSIZE {
public:
    CUISize();
    CUISize(int x, int y);
    CUISize(const SIZE& size);  // NOLINT
    explicit CUISize(const RECT& rc);
    explicit CUISize(const wchar_t* text);
    CWeftString ToString() const;
};

// Point with the layout of a Windows POINT; text form "x,y".
class CUIPoint : public tagPOINT {
public:
    CUIPoint();
    CUIPoint(int x, int y);
    CUIPoint(const POINT& pt);  // NOLINT
    // The packing of mouse messages: signed low and high words.
    explicit CUIPoint(LPARAM lParam);
    explicit CUIPoint(const wchar_t* text);
    CWeftString ToString() const;
};

}  // namespace Weft
