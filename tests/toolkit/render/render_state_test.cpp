#include "toolkit/core/graphics/render_state.h"

#include <d2d1_1.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/canvas/draw_scopes.h"

namespace {

using Microsoft::WRL::ComPtr;
using toolkit_test::A;
using toolkit_test::Backend;
using toolkit_test::DrawsIntoThePass;
using toolkit_test::Paint;
using toolkit_test::PixelSurface;
using toolkit_test::R;
using Weft::CCanvas;
using Weft::CWindowManagerUI;
using Weft::D2DRenderState;

class RenderState : public ::testing::Test {
protected:
    // Runs one Direct2D pass over `surface` with the pass's render state.
    void Pass(PixelSurface& surface, const std::function<void(HDC, D2DRenderState&)>& draw) {
        ASSERT_TRUE(Paint(Backend::kDirect2D, manager, surface, [&](HDC key) {
            D2DRenderState* state = CWindowManagerUI::FindRenderState(key);
            ASSERT_NE(state, nullptr);
            draw(key, *state);
        }));
    }

    tarnvex::test::ScopedMainThread mainThread;
    CWindowManagerUI manager;
};

TEST_F(RenderState, KeysFindTheirPassOnlyWhileItRuns) {
    PixelSurface surface(4, 4);
    EXPECT_EQ(CWindowManagerUI::FindRenderState(surface.dc()), nullptr);
    HDC kept = nullptr;
    Pass(surface, [&](HDC key, D2DRenderState& state) {
        kept = key;
        EXPECT_EQ(state.width, 4);
        EXPECT_EQ(state.height, 4);
        EXPECT_EQ(state.dc, surface.dc());
    });
    EXPECT_EQ(CWindowManagerUI::FindRenderState(kept), nullptr);
    Pass(surface, [&](HDC key, D2DRenderState&) { EXPECT_NE(key, kept); });
}

TEST_F(RenderState, PoppingAnEmptyStackDoesNothing) {
    Weft::CD2DRenderStateManager detached(nullptr, nullptr);
    detached.PopClip();
    EXPECT_EQ(detached.GetDepth(), 0);
    PixelSurface surface(4, 4);
    Pass(surface, [&](HDC key, D2DRenderState& state) {
        state.manager->PopClip();
        EXPECT_EQ(state.manager->GetDepth(), 0);
        CCanvas::FillColor(key, {0, 0, 4, 4}, 0xFFFF0000);
    });
    EXPECT_EQ(surface.At(1, 1), 0xFFFF0000u);
}

TEST_F(RenderState, PassWritesOnlyItsPaintRectangle) {
    PixelSurface surface(8, 8);
    Pass(surface, [&](HDC key, D2DRenderState&) { CCanvas::FillColor(key, {0, 0, 8, 8}, 0xFF0000FF); });
    surface.Fill(0xFF00FF00);
    const RECT client = {0, 0, 8, 8};
    const RECT paint = {0, 0, 4, 8};
    ASSERT_TRUE(manager.RunDirect2DPass(surface.dc(), client, paint, [](HDC, const RECT&) {}));
    GdiFlush();
    // The paint rectangle was cleared; the rest of the DC, which already shows the window, is left alone.
    EXPECT_EQ(surface.At(1, 1), 0u);
    EXPECT_EQ(surface.At(6, 1), 0xFF00FF00u);
}

TEST_F(RenderState, LayerScopeHalvesAndMasksItsContent) {
    PixelSurface surface(32, 32);
    Pass(surface, [&](HDC key, D2DRenderState& state) {
        // The pass itself holds its paint rectangle's clip.
        const int outer = state.manager->GetDepth();
        ComPtr<ID2D1EllipseGeometry> ellipse;
        ASSERT_HRESULT_SUCCEEDED(
            Weft::GetD2DFactory()->CreateEllipseGeometry(D2D1_ELLIPSE{{16.0f, 16.0f}, 14.0f, 14.0f}, &ellipse));
        {
            const Weft::D2DLayerScope layer(state.manager, ellipse.Get(), {0, 0, 32, 32}, 128);
            EXPECT_EQ(state.manager->GetDepth(), outer + 1);
            CCanvas::FillColor(key, {0, 0, 32, 32}, 0xFFFFFFFF);
        }
        EXPECT_EQ(state.manager->GetDepth(), outer);
    });
    surface.SavePng(L"layer_scope");
    EXPECT_NEAR(A(surface.At(16, 16)), 128, 2);
    EXPECT_NEAR(R(surface.At(16, 16)), 128, 2);
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(surface.At(x, y), 0u);
}

TEST_F(RenderState, OpaqueLayerScopeWithoutMaskPushesNothing) {
    PixelSurface surface(4, 4);
    Pass(surface, [&](HDC, D2DRenderState& state) {
        const int outer = state.manager->GetDepth();
        const Weft::D2DLayerScope layer(state.manager, nullptr, {0, 0, 4, 4}, 255);
        EXPECT_EQ(state.manager->GetDepth(), outer);
    });
}

TEST_F(RenderState, SnapshotHoldsTheDrawingSoFarWithOpenLayersComposed) {
    PixelSurface surface(32, 16);
    Pass(surface, [&](HDC key, D2DRenderState& state) {
        const int outer = state.manager->GetDepth();
        CCanvas::FillColor(key, {0, 0, 8, 16}, 0xFFFF0000);
        ComPtr<ID2D1Bitmap1> snapshot;
        {
            const Weft::D2DLayerScope layer(state.manager, nullptr, {8, 0, 16, 16}, 128);
            CCanvas::FillColor(key, {8, 0, 16, 16}, 0xFFFF0000);
            snapshot = D2DRenderState::Snapshot(&state);
            EXPECT_EQ(state.manager->GetDepth(), outer + 1);
        }
        ASSERT_NE(snapshot.Get(), nullptr);
        state.deviceContext->DrawBitmap(snapshot.Get(), D2D1_RECT_F{16.0f, 0.0f, 32.0f, 16.0f}, 1.0f,
                                        D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, D2D1_RECT_F{0.0f, 0.0f, 16.0f, 16.0f},
                                        nullptr);
    });
    surface.SavePng(L"snapshot");
    EXPECT_EQ(surface.At(20, 8), 0xFFFF0000u);
    EXPECT_NEAR(A(surface.At(28, 8)), 128, 2);
    EXPECT_EQ(D2DRenderState::Snapshot(nullptr).Get(), nullptr);
}

TEST_F(RenderState, ALayerTouchesOnlyWhatItsBoundsAndTheClipsBelowLeaveVisible) {
    PixelSurface surface(32, 16);
    Pass(surface, [&](HDC key, D2DRenderState& state) {
        CCanvas::FillColor(key, {0, 0, 32, 16}, 0xFF0000FF);
        state.manager->PushClipRect(D2D1_RECT_F{0.0f, 0.0f, 32.0f, 8.0f}, D2D1_ANTIALIAS_MODE_ALIASED);
        {
            const Weft::D2DLayerScope layer(state.manager, nullptr, {0, 0, 16, 16}, 128);
            CCanvas::FillColor(key, {0, 0, 32, 16}, 0xFFFF0000);
        }
        {
            // The pooled bitmap comes back holding the first layer's red
            // everywhere: this layer composes nothing of it.
            const Weft::D2DLayerScope layer(state.manager, nullptr, {16, 0, 32, 16}, 128);
        }
        state.manager->PopClip();
    });
    surface.SavePng(L"layer_bounds");
    EXPECT_NEAR(R(surface.At(4, 4)), 128, 2);
    EXPECT_EQ(surface.At(4, 12), 0xFF0000FFu);
    EXPECT_EQ(surface.At(20, 4), 0xFF0000FFu);
    EXPECT_EQ(surface.At(20, 12), 0xFF0000FFu);
}

// A layer that only masks costs nothing while what draws stays inside its
// mask; drawing that may leave the mask makes it, and is clipped by it still.
TEST_F(RenderState, AMaskOnlyLayerIsMadeOnlyForDrawingThatMayLeaveItsMask) {
    PixelSurface surface(32, 32);
    Pass(surface, [&](HDC key, D2DRenderState& state) {
        ComPtr<ID2D1RoundedRectangleGeometry> rounded;
        ASSERT_HRESULT_SUCCEEDED(Weft::GetD2DFactory()->CreateRoundedRectangleGeometry(
            D2D1_ROUNDED_RECT{{2.0f, 2.0f, 30.0f, 30.0f}, 8.0f, 8.0f}, &rounded));
        const Weft::D2DLayerScope layer(state.manager, rounded.Get(), {0, 0, 32, 32}, 255);
        // A fill over the whole shape is the shape filled.
        CCanvas::FillColor(key, {0, 0, 32, 32}, 0xFFFF0000);
        EXPECT_TRUE(DrawsIntoThePass(state));
        // A fill over part of it is not.
        CCanvas::FillColor(key, {0, 0, 16, 16}, 0xFF0000FF);
        EXPECT_FALSE(DrawsIntoThePass(state));
    });
    surface.SavePng(L"deferred_mask");
    EXPECT_EQ(surface.At(16, 16), 0xFFFF0000u);
    EXPECT_EQ(surface.At(10, 10), 0xFF0000FFu);
    for (const auto& [x, y] : {std::pair{2, 2}, {0, 0}, {29, 29}, {31, 31}})
        EXPECT_EQ(surface.At(x, y), 0u) << x << "," << y;
}

// Where the clips below leave none of a rounded mask's corners visible, its straight
// edges clip the drawing and no layer is made; a visible corner still makes one.
TEST_F(RenderState, ARoundedMaskWhoseCornersCannotShowClipsWithoutALayer) {
    struct Case {
        const char* name;
        D2D1_RECT_F clip;
        bool layered;
    } cases[] = {
        {"inside", {12.0f, 12.0f, 20.0f, 20.0f}, false},
        {"across_the_left_edge", {0.0f, 12.0f, 20.0f, 20.0f}, false},
        {"over_a_corner", {0.0f, 0.0f, 12.0f, 12.0f}, true},
    };
    for (const Case& c : cases) {
        PixelSurface surface(32, 32);
        Pass(surface, [&](HDC key, D2DRenderState& state) {
            ComPtr<ID2D1RoundedRectangleGeometry> rounded;
            ASSERT_HRESULT_SUCCEEDED(Weft::GetD2DFactory()->CreateRoundedRectangleGeometry(
                D2D1_ROUNDED_RECT{{2.0f, 2.0f, 30.0f, 30.0f}, 8.0f, 8.0f}, &rounded));
            state.manager->PushClipRect(c.clip, D2D1_ANTIALIAS_MODE_ALIASED);
            {
                const Weft::D2DLayerScope layer(state.manager, rounded.Get(), {0, 0, 32, 32}, 255);
                CCanvas::FillColor(key, {0, 0, 20, 20}, 0xFF0000FF);
                EXPECT_EQ(!DrawsIntoThePass(state), c.layered) << c.name;
            }
            state.manager->PopClip();
        });
        surface.SavePng(std::wstring(L"rounded_clip_") + std::wstring(c.name, c.name + std::strlen(c.name)));
        EXPECT_EQ(surface.At(16, 16), c.layered ? 0u : 0xFF0000FFu) << c.name;
        EXPECT_EQ(surface.At(1, 16), 0u) << c.name;
        EXPECT_EQ(surface.At(11, 11), c.layered ? 0xFF0000FFu : 0u) << c.name;
        EXPECT_EQ(surface.At(2, 2), 0u) << c.name;
    }
}

TEST_F(RenderState, TheWindowHoldsNoLayerBitmapAfterThePass) {
    PixelSurface surface(8, 8);
    ComPtr<ID2D1Bitmap1> layer;
    Pass(surface, [&](HDC, D2DRenderState& state) {
        layer = manager.AcquireLayer(state.deviceContext.Get(), {8, 8});
        ASSERT_NE(layer.Get(), nullptr);
        manager.ReleaseLayer(layer);
    });
    ASSERT_NE(layer.Get(), nullptr);
    layer->AddRef();
    EXPECT_EQ(layer->Release(), 1u);
}

ComPtr<IDWriteTextFormat> MakeFormat(DWRITE_FONT_WEIGHT weight, float size) {
    ComPtr<IDWriteTextFormat> format;
    Weft::GetDWriteFactory()->CreateTextFormat(L"Tahoma", nullptr, weight, DWRITE_FONT_STYLE_NORMAL,
                                               DWRITE_FONT_STRETCH_NORMAL, size, L"zh-cn", &format);
    return format;
}

bool SameMatrix(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
    return a._11 == b._11 && a._12 == b._12 && a._21 == b._21 && a._22 == b._22 && a._31 == b._31 && a._32 == b._32;
}

TEST_F(RenderState, SmallBoldTextIsSkewedAndTheTransformRestored) {
    struct Case {
        DWRITE_FONT_WEIGHT weight;
        float size;
        bool skewed;
    } cases[] = {{DWRITE_FONT_WEIGHT_BOLD, 16.5f, true},
                 {DWRITE_FONT_WEIGHT_BLACK, 8.0f, true},
                 {DWRITE_FONT_WEIGHT_BOLD, 17.0f, false},
                 {DWRITE_FONT_WEIGHT_SEMI_BOLD, 16.5f, false}};
    PixelSurface surface(4, 4);
    Pass(surface, [&](HDC, D2DRenderState& state) {
        const D2D1_MATRIX_3X2_F moved = {1.0f, 0.0f, 0.0f, 1.0f, 3.0f, 4.0f};
        state.deviceContext->SetTransform(moved);
        for (const Case& c : cases) {
            const ComPtr<IDWriteTextFormat> format = MakeFormat(c.weight, c.size);
            ASSERT_NE(format.Get(), nullptr);
            D2D1_MATRIX_3X2_F during;
            {
                const Weft::BoldTextSkewScope skew(state.deviceContext.Get(), format.Get());
                state.deviceContext->GetTransform(&during);
            }
            EXPECT_EQ(!SameMatrix(during, moved), c.skewed) << c.weight << " " << c.size;
            // The skew applies within the transform already set, which moves a partial
            // pass's client coordinates onto its target.
            EXPECT_EQ(during._31, moved._31) << c.weight << " " << c.size;
            EXPECT_EQ(during._32, moved._32) << c.weight << " " << c.size;
            D2D1_MATRIX_3X2_F after;
            state.deviceContext->GetTransform(&after);
            EXPECT_TRUE(SameMatrix(after, moved));
        }
    });
}

TEST_F(RenderState, LineSpacingScopeGivesTheFormatItsSpacingBack) {
    const ComPtr<IDWriteTextFormat> format = MakeFormat(DWRITE_FONT_WEIGHT_NORMAL, 14.0f);
    ASSERT_NE(format.Get(), nullptr);
    ASSERT_HRESULT_SUCCEEDED(format->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, 18.0f, 14.0f));
    const auto spacing = [&] {
        DWRITE_LINE_SPACING_METHOD method;
        FLOAT lineSpacing = 0;
        FLOAT baseline = 0;
        format->GetLineSpacing(&method, &lineSpacing, &baseline);
        return std::tuple{method, lineSpacing, baseline};
    };
    const auto before = spacing();
    {
        const Weft::LineSpacingScope scope(format.Get(), 20, 16);
        EXPECT_EQ(spacing(), std::tuple(DWRITE_LINE_SPACING_METHOD_UNIFORM, 20.0f, 16.0f));
    }
    EXPECT_EQ(spacing(), before);
    {
        const Weft::LineSpacingScope scope(format.Get(), 0, 16);
        EXPECT_EQ(spacing(), before);
    }
    EXPECT_EQ(spacing(), before);
}

}  // namespace
