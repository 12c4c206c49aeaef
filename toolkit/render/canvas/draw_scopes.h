#pragma once

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>

#include <optional>

#include <wrl/client.h>

namespace Weft {

// Applies a transform within the target's own for the scope, then gives the target
// its old one back.
class D2DTransformScope {
public:
    D2DTransformScope(ID2D1RenderTarget* target, const D2D1_MATRIX_3X2_F* matrix);
    ~D2DTransformScope();
    D2DTransformScope(const D2DTransformScope&) = delete;
    D2DTransformScope& operator=(const D2DTransformScope&) = delete;

private:
    Microsoft::WRL::ComPtr<ID2D1RenderTarget> m_target;
    D2D1_MATRIX_3X2_F m_saved = {};
    bool m_applied = false;
};

// Small bold text (weight 700 and more, below 17 DIPs) is drawn under a
// 0.001-degree skew: never under an exactly axis-aligned transform.
class BoldTextSkewScope {
public:
    BoldTextSkewScope(ID2D1RenderTarget* target, IDWriteTextFormat* format);
    BoldTextSkewScope(const BoldTextSkewScope&) = delete;
    BoldTextSkewScope& operator=(const BoldTextSkewScope&) = delete;

private:
    std::optional<D2DTransformScope> m_transform;
};

// Gives a shared text format uniform line spacing for one draw and then the
// spacing it had before. Nothing happens unless both numbers are above 0.
class LineSpacingScope {
public:
    LineSpacingScope(IDWriteTextFormat* format, unsigned int spacing, unsigned int baseline);
    ~LineSpacingScope();
    LineSpacingScope(const LineSpacingScope&) = delete;
    LineSpacingScope& operator=(const LineSpacingScope&) = delete;

private:
    Microsoft::WRL::ComPtr<IDWriteTextFormat> m_format;
    DWRITE_LINE_SPACING_METHOD m_method = DWRITE_LINE_SPACING_METHOD_DEFAULT;
    FLOAT m_spacing = 0.0f;
    FLOAT m_baseline = 0.0f;
    bool m_applied = false;
};

}  // namespace Weft
