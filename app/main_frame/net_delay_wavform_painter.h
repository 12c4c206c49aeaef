#pragma once

#include <d2d1_1.h>

#include <wrl/client.h>

#include "app/main_frame/waveform_painter.h"

namespace Weft {
class CWindowManagerUI;
}

// The graph's drawing in a Direct2D pass; the fonts are the window's. Lives for one paint.
class D2DWaveformPainter : public WaveformPainter {
public:
    D2DWaveformPainter(ID2D1DeviceContext* target, Weft::CWindowManagerUI* manager);

    void Text(const std::wstring& text, const RECT& rect, int fontId, uint32_t argb, Align align) override;
    void Lines(const std::vector<Point>& points, uint32_t argb, float width, bool dashed) override;
    void Circle(Point centre, float radius, uint32_t argb, float strokeWidth) override;
    void Curve(const std::vector<Point>& bezier,
               float top,
               float bottom,
               uint32_t line,
               uint32_t fillTop,
               uint32_t fillBottom,
               float width) override;

private:
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> Brush(uint32_t argb);
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> RoundStroke(bool dashed);
    // The figure along the curve; closed down to `bottom` when `closed`.
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> Path(const std::vector<Point>& bezier, bool closed, float bottom);

    ID2D1DeviceContext* target_;
    Weft::CWindowManagerUI* manager_;
    Microsoft::WRL::ComPtr<ID2D1Factory> factory_;
};
