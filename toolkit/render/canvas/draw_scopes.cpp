/*
 * Scoped guards that change a render target's transform or a text format's line spacing when
 * built, and put the saved value back in their destructors, so a draw can adjust shared state
 * without leaving it for the next one.
 */
#include "toolkit/render/canvas/draw_scopes.h"

namespace Weft {

namespace {

// Bold or heavier text below size 17 gets a skew of a thousandth of a degree on both axes.
constexpr DWRITE_FONT_WEIGHT kSkewMinWeight = DWRITE_FONT_WEIGHT_BOLD;
constexpr FLOAT kSkewBelowSize = 17.0f;
constexpr FLOAT kSkewDegrees = 0.001f;

}  // namespace

D2DTransformScope::D2DTransformScope(ID2D1RenderTarget* target, const D2D1_MATRIX_3X2_F* matrix) : m_target(target) {
    if (target == nullptr || matrix == nullptr) return;
    // The current transform is saved before any change; the destructor restores it only when this
    // constructor got this far.
    target->GetTransform(&m_saved);
    // Applied within the transform already set: a pass draws in client coordinates
    // moved onto the rectangle its target is bound to.
    target->SetTransform(*matrix * m_saved);
    m_applied = true;
}

D2DTransformScope::~D2DTransformScope() {
    if (m_applied) m_target->SetTransform(&m_saved);
}

BoldTextSkewScope::BoldTextSkewScope(ID2D1RenderTarget* target, IDWriteTextFormat* format) {
    if (target == nullptr || format == nullptr) return;
    // Lighter fonts, or sizes of 17 and up, draw with no change.
    if (format->GetFontWeight() < kSkewMinWeight || format->GetFontSize() >= kSkewBelowSize) return;
    D2D1_MATRIX_3X2_F skew;
    D2D1MakeSkewMatrix(kSkewDegrees, kSkewDegrees, D2D1_POINT_2F{0.0f, 0.0f}, &skew);
    // The optional transform scope lives as long as this object and restores the previous
    // transform when it goes.
    m_transform.emplace(target, &skew);
}

LineSpacingScope::LineSpacingScope(IDWriteTextFormat* format, unsigned int spacing, unsigned int baseline)
    : m_format(format) {
    // Spacing applies only when both spacing and baseline are non-zero; a 0 in either keeps the
    // format's own spacing.
    if (format == nullptr || spacing == 0 || baseline == 0) return;
    if (FAILED(format->GetLineSpacing(&m_method, &m_spacing, &m_baseline))) return;
    m_applied = SUCCEEDED(format->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, static_cast<FLOAT>(spacing),
                                                 static_cast<FLOAT>(baseline)));
}

LineSpacingScope::~LineSpacingScope() {
    // Restored only after a successful set, so a failed get or set leaves the format as it was.
    if (m_applied) m_format->SetLineSpacing(m_method, m_spacing, m_baseline);
}

}  // namespace Weft
