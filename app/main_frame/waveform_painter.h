#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What the graph draws, in the order it draws it; the window's pass implements it
// with Direct2D, and a test may record the calls instead.
class WaveformPainter {
public:
    struct Point {
        float x = 0;
        float y = 0;
    };
    enum class Align { kLeading, kCentre };

    virtual ~WaveformPainter() = default;
    // Vertically centred in the rectangle.
    virtual void Text(const std::wstring& text, const RECT& rect, int fontId, uint32_t argb, Align align) = 0;
    // Round caps and joins; dashed: dashes and gaps of 3.
    virtual void Lines(const std::vector<Point>& points, uint32_t argb, float width, bool dashed) = 0;
    // strokeWidth 0 fills the circle.
    virtual void Circle(Point centre, float radius, uint32_t argb, float strokeWidth) = 0;
    // `bezier`: the first point, then three points per segment. The area down to
    // `bottom` is filled with a gradient from `fillTop` at `top` to `fillBottom` at
    // `bottom`, then the curve is stroked in `line`.
    virtual void Curve(const std::vector<Point>& bezier,
                       float top,
                       float bottom,
                       uint32_t line,
                       uint32_t fillTop,
                       uint32_t fillBottom,
                       float width) = 0;
};
