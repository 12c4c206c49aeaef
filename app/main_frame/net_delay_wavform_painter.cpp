/*
 * Turns the graph's abstract drawing calls into Direct2D calls on the current paint's device
 * context. Each call creates its own brush and, where needed, stroke style or path geometry, and
 * returns quietly when one cannot be created. Curve expects SmoothCurve's point layout, builds a
 * closed figure for the gradient fill and an open one for the line, and fills first so the line
 * stays on top. Text borrows the window's shared text format for the font id.
 */
#include "app/main_frame/net_delay_wavform_painter.h"

#include "toolkit/core/graphics/font_info.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

// Splits 0xAARRGGBB into floats over 255: 0x4D16D998 gives red 0x16, green 0xD9, blue 0x98 and
// alpha 0x4D, about 0.30.
D2D1_COLOR_F ColourOf(uint32_t argb) {
    return D2D1::ColorF(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                        static_cast<float>(argb >> 24) / 255.0f);
}

D2D1_POINT_2F P(const WaveformPainter::Point& point) {
    return D2D1::Point2F(point.x, point.y);
}

}  // namespace

D2DWaveformPainter::D2DWaveformPainter(ID2D1DeviceContext* target, Weft::CWindowManagerUI* manager)
    : target_(target), manager_(manager) {
    // The factory serves stroke styles and path geometries; when it is null those helpers return
    // empty objects.
    target_->GetFactory(&factory_);
}

Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> D2DWaveformPainter::Brush(uint32_t argb) {
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
    target_->CreateSolidColorBrush(ColourOf(argb), &brush);
    return brush;
}

Microsoft::WRL::ComPtr<ID2D1StrokeStyle> D2DWaveformPainter::RoundStroke(bool dashed) {
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> style;
    if (factory_ == nullptr) return style;
    // Direct2D reads custom dashes in multiples of the stroke width, so dashed lines alternate
    // three widths on and three off.
    const float dashes[] = {3.0f, 3.0f};
    const D2D1_STROKE_STYLE_PROPERTIES properties = D2D1::StrokeStyleProperties(
        D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 10.0f,
        dashed ? D2D1_DASH_STYLE_CUSTOM : D2D1_DASH_STYLE_SOLID, 0.0f);
    factory_->CreateStrokeStyle(properties, dashed ? dashes : nullptr, dashed ? 2 : 0, &style);
    return style;
}

void D2DWaveformPainter::Text(const std::wstring& text, const RECT& rect, int fontId, uint32_t argb, Align align) {
    Weft::FontInfo* font = manager_ != nullptr ? manager_->GetFontInfo(fontId) : nullptr;
    // Skipped when the id names no font or the font has no DirectWrite format.
    if (font == nullptr || font->textFormat == nullptr) return;
    auto brush = Brush(argb);
    if (brush == nullptr) return;
    IDWriteTextFormat* format = font->textFormat.Get();
    const DWRITE_TEXT_ALIGNMENT oldText = format->GetTextAlignment();
    const DWRITE_PARAGRAPH_ALIGNMENT oldParagraph = format->GetParagraphAlignment();
    format->SetTextAlignment(align == Align::kCentre ? DWRITE_TEXT_ALIGNMENT_CENTER : DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    const D2D1_RECT_F box = D2D1::RectF(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                        static_cast<float>(rect.right), static_cast<float>(rect.bottom));
    target_->DrawText(text.c_str(), static_cast<UINT32>(text.size()), format, box, brush.Get());
    // The format is the window's: other texts keep their alignment.
    format->SetTextAlignment(oldText);
    format->SetParagraphAlignment(oldParagraph);
}

void D2DWaveformPainter::Lines(const std::vector<Point>& points, uint32_t argb, float width, bool dashed) {
    auto brush = Brush(argb);
    if (brush == nullptr) return;
    auto style = RoundStroke(dashed);
    // Each consecutive pair is a separate line, so n points give n − 1 segments whose round caps
    // hide the joints.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        target_->DrawLine(P(points[i]), P(points[i + 1]), brush.Get(), width, style.Get());
}

void D2DWaveformPainter::Circle(Point centre, float radius, uint32_t argb, float strokeWidth) {
    auto brush = Brush(argb);
    if (brush == nullptr) return;
    const D2D1_ELLIPSE ellipse = D2D1::Ellipse(P(centre), radius, radius);
    // A stroke width of zero or less fills the circle instead of outlining it.
    if (strokeWidth <= 0.0f)
        target_->FillEllipse(ellipse, brush.Get());
    else
        target_->DrawEllipse(ellipse, brush.Get(), strokeWidth);
}

Microsoft::WRL::ComPtr<ID2D1PathGeometry> D2DWaveformPainter::Path(const std::vector<Point>& bezier,
                                                                   bool closed,
                                                                   float bottom) {
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    if (factory_ == nullptr || FAILED(factory_->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
    sink->BeginFigure(P(bezier.front()), closed ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    // Points after the first are read in triples of two controls and an end point; a trailing
    // partial triple is ignored.
    for (size_t i = 1; i + 2 < bezier.size(); i += 3)
        sink->AddBezier(D2D1::BezierSegment(P(bezier[i]), P(bezier[i + 1]), P(bezier[i + 2])));
    // The filled figure drops from the last point to bottom, runs back to the first point's x and
    // closes up to the start.
    if (closed) {
        sink->AddLine(D2D1::Point2F(bezier.back().x, bottom));
        sink->AddLine(D2D1::Point2F(bezier.front().x, bottom));
    }
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

void D2DWaveformPainter::Curve(const std::vector<Point>& bezier,
                               float top,
                               float bottom,
                               uint32_t line,
                               uint32_t fillTop,
                               uint32_t fillBottom,
                               float width) {
    // Four points make one Bézier segment, the least a curve needs.
    if (bezier.size() < 4) return;
    const D2D1_GRADIENT_STOP stops[] = {{0.0f, ColourOf(fillTop)}, {1.0f, ColourOf(fillBottom)}};
    Microsoft::WRL::ComPtr<ID2D1GradientStopCollection> collection;
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> gradient;
    // The gradient runs from top to bottom at the curve's first x; clamping holds the end colours
    // beyond those lines.
    if (SUCCEEDED(target_->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection)))
        target_->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(D2D1::Point2F(bezier.front().x, top),
                                                                               D2D1::Point2F(bezier.front().x, bottom)),
                                           collection.Get(), &gradient);
    // Without a gradient the area stays unfilled but the line is still drawn.
    if (auto area = Path(bezier, true, bottom); area != nullptr && gradient != nullptr)
        target_->FillGeometry(area.Get(), gradient.Get());
    auto brush = Brush(line);
    auto style = RoundStroke(false);
    if (auto curve = Path(bezier, false, bottom); curve != nullptr && brush != nullptr)
        target_->DrawGeometry(curve.Get(), brush.Get(), width, style.Get());
}
