#include "tests/toolkit/render/fake_svg_context.h"

#include <atomic>
#include <utility>

#include "foundation/win/com_object.h"
#include "toolkit/render/canvas/d2d_svg_interfaces.h"

namespace toolkit_test {

using Microsoft::WRL::ComPtr;

namespace {

#define FAKE_UNUSED_SLOT(name) \
    void STDMETHODCALLTYPE name##_Slot() override {}

class FakeSvgElement : public utility::ComObject<ID2D1SvgElement, ID2D1Resource> {
public:
    explicit FakeSvgElement(std::shared_ptr<SvgRecord> record) : record_(std::move(record)) {}

    void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { *factory = nullptr; }
    WEFT_D2D_SVG_ELEMENT_SLOTS(FAKE_UNUSED_SLOT)
    HRESULT STDMETHODCALLTYPE RemoveAttribute(PCWSTR name) override {
        record_->removedAttributes.emplace_back(name);
        return S_OK;
    }

private:
    std::shared_ptr<SvgRecord> record_;
};

class FakeSvgDocument : public utility::ComObject<ID2D1SvgDocument, ID2D1Resource> {
public:
    explicit FakeSvgDocument(std::shared_ptr<SvgRecord> record) : record_(std::move(record)) {}

    void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { *factory = nullptr; }
    HRESULT STDMETHODCALLTYPE SetViewportSize(D2D1_SIZE_F size) override {
        record_->viewport = size;
        return S_OK;
    }
    WEFT_D2D_SVG_DOCUMENT_SLOTS(FAKE_UNUSED_SLOT)
    void STDMETHODCALLTYPE GetRoot(ID2D1SvgElement** root) override {
        *root = utility::makeComObject<FakeSvgElement>(record_).Detach();
    }

private:
    std::shared_ptr<SvgRecord> record_;
};

std::string ReadAll(IStream* stream) {
    std::string bytes;
    char chunk[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &read)) && read > 0)
        bytes.append(chunk, read);
    return bytes;
}

// Both a device context and, when made as a compatible target, that target: one object,
// as Direct2D's own compatible targets answer for their device context.
class FakeSvgContext final : public ID2D1BitmapRenderTarget, public ID2D1DeviceContext5 {
public:
    FakeSvgContext(ComPtr<ID2D1DeviceContext> inner,
                   ComPtr<ID2D1BitmapRenderTarget> bitmapTarget,
                   std::shared_ptr<SvgRecord> record,
                   D2D1_COLOR_F fill)
        : inner_(std::move(inner)), bitmapTarget_(std::move(bitmapTarget)), record_(std::move(record)), fill_(fill) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1Resource) || iid == __uuidof(ID2D1RenderTarget) ||
            iid == __uuidof(ID2D1DeviceContext) || iid == __uuidof(ID2D1DeviceContext5)) {
            *object = static_cast<ID2D1DeviceContext5*>(this);
        } else if (iid == __uuidof(ID2D1BitmapRenderTarget) && bitmapTarget_) {
            *object = static_cast<ID2D1BitmapRenderTarget*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { inner_->GetFactory(factory); }
    HRESULT STDMETHODCALLTYPE GetBitmap(ID2D1Bitmap** bitmap) override {
        return bitmapTarget_ ? bitmapTarget_->GetBitmap(bitmap) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateCompatibleRenderTarget(const D2D1_SIZE_F* desiredSize,
                                                           const D2D1_SIZE_U* desiredPixelSize,
                                                           const D2D1_PIXEL_FORMAT* desiredFormat,
                                                           D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                                           ID2D1BitmapRenderTarget** target) override {
        ComPtr<ID2D1BitmapRenderTarget> real;
        ComPtr<ID2D1DeviceContext> realContext;
        const HRESULT made =
            inner_->CreateCompatibleRenderTarget(desiredSize, desiredPixelSize, desiredFormat, options, &real);
        if (FAILED(made)) return made;
        if (FAILED(real.As(&realContext))) return E_NOINTERFACE;
        *target = new FakeSvgContext(realContext, real, record_, fill_);
        return S_OK;
    }

    // ID2D1RenderTarget
    HRESULT STDMETHODCALLTYPE CreateBitmap(D2D1_SIZE_U size,
                                           const void* srcData,
                                           UINT32 pitch,
                                           const D2D1_BITMAP_PROPERTIES* bitmapProperties,
                                           ID2D1Bitmap** bitmap) override {
        return inner_->CreateBitmap(size, srcData, pitch, bitmapProperties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource,
                                                        const D2D1_BITMAP_PROPERTIES* bitmapProperties,
                                                        ID2D1Bitmap** bitmap) override {
        return inner_->CreateBitmapFromWicBitmap(wicBitmapSource, bitmapProperties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateSharedBitmap(REFIID riid,
                                                 void* data,
                                                 const D2D1_BITMAP_PROPERTIES* bitmapProperties,
                                                 ID2D1Bitmap** bitmap) override {
        return inner_->CreateSharedBitmap(riid, data, bitmapProperties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateBitmapBrush(ID2D1Bitmap* bitmap,
                                                const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapBrushProperties,
                                                const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                ID2D1BitmapBrush** bitmapBrush) override {
        return inner_->CreateBitmapBrush(bitmap, bitmapBrushProperties, brushProperties, bitmapBrush);
    }
    HRESULT STDMETHODCALLTYPE CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                                    const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                    ID2D1SolidColorBrush** solidColorBrush) override {
        return inner_->CreateSolidColorBrush(color, brushProperties, solidColorBrush);
    }
    HRESULT STDMETHODCALLTYPE
    CreateGradientStopCollection(const D2D1_GRADIENT_STOP* gradientStops,
                                 UINT gradientStopsCount,
                                 D2D1_GAMMA colorInterpolationGamma,
                                 D2D1_EXTEND_MODE extendMode,
                                 ID2D1GradientStopCollection** gradientStopCollection) override {
        return inner_->CreateGradientStopCollection(gradientStops, gradientStopsCount, colorInterpolationGamma,
                                                    extendMode, gradientStopCollection);
    }
    HRESULT STDMETHODCALLTYPE
    CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* linearGradientBrushProperties,
                              const D2D1_BRUSH_PROPERTIES* brushProperties,
                              ID2D1GradientStopCollection* gradientStopCollection,
                              ID2D1LinearGradientBrush** linearGradientBrush) override {
        return inner_->CreateLinearGradientBrush(linearGradientBrushProperties, brushProperties, gradientStopCollection,
                                                 linearGradientBrush);
    }
    HRESULT STDMETHODCALLTYPE
    CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* radialGradientBrushProperties,
                              const D2D1_BRUSH_PROPERTIES* brushProperties,
                              ID2D1GradientStopCollection* gradientStopCollection,
                              ID2D1RadialGradientBrush** radialGradientBrush) override {
        return inner_->CreateRadialGradientBrush(radialGradientBrushProperties, brushProperties, gradientStopCollection,
                                                 radialGradientBrush);
    }
    HRESULT STDMETHODCALLTYPE CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) override {
        return inner_->CreateLayer(size, layer);
    }
    HRESULT STDMETHODCALLTYPE CreateMesh(ID2D1Mesh** mesh) override { return inner_->CreateMesh(mesh); }
    void STDMETHODCALLTYPE DrawLine(D2D1_POINT_2F point0,
                                    D2D1_POINT_2F point1,
                                    ID2D1Brush* brush,
                                    FLOAT strokeWidth,
                                    ID2D1StrokeStyle* strokeStyle) override {
        inner_->DrawLine(point0, point1, brush, strokeWidth, strokeStyle);
    }
    void STDMETHODCALLTYPE DrawRectangle(const D2D1_RECT_F* rect,
                                         ID2D1Brush* brush,
                                         FLOAT strokeWidth,
                                         ID2D1StrokeStyle* strokeStyle) override {
        inner_->DrawRectangle(rect, brush, strokeWidth, strokeStyle);
    }
    void STDMETHODCALLTYPE FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override {
        inner_->FillRectangle(rect, brush);
    }
    void STDMETHODCALLTYPE DrawRoundedRectangle(const D2D1_ROUNDED_RECT* roundedRect,
                                                ID2D1Brush* brush,
                                                FLOAT strokeWidth,
                                                ID2D1StrokeStyle* strokeStyle) override {
        inner_->DrawRoundedRectangle(roundedRect, brush, strokeWidth, strokeStyle);
    }
    void STDMETHODCALLTYPE FillRoundedRectangle(const D2D1_ROUNDED_RECT* roundedRect, ID2D1Brush* brush) override {
        inner_->FillRoundedRectangle(roundedRect, brush);
    }
    void STDMETHODCALLTYPE DrawEllipse(const D2D1_ELLIPSE* ellipse,
                                       ID2D1Brush* brush,
                                       FLOAT strokeWidth,
                                       ID2D1StrokeStyle* strokeStyle) override {
        inner_->DrawEllipse(ellipse, brush, strokeWidth, strokeStyle);
    }
    void STDMETHODCALLTYPE FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) override {
        inner_->FillEllipse(ellipse, brush);
    }
    void STDMETHODCALLTYPE DrawGeometry(ID2D1Geometry* geometry,
                                        ID2D1Brush* brush,
                                        FLOAT strokeWidth,
                                        ID2D1StrokeStyle* strokeStyle) override {
        inner_->DrawGeometry(geometry, brush, strokeWidth, strokeStyle);
    }
    void STDMETHODCALLTYPE FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) override {
        inner_->FillGeometry(geometry, brush, opacityBrush);
    }
    void STDMETHODCALLTYPE FillMesh(ID2D1Mesh* mesh, ID2D1Brush* brush) override { inner_->FillMesh(mesh, brush); }
    void STDMETHODCALLTYPE FillOpacityMask(ID2D1Bitmap* opacityMask,
                                           ID2D1Brush* brush,
                                           D2D1_OPACITY_MASK_CONTENT content,
                                           const D2D1_RECT_F* destinationRectangle,
                                           const D2D1_RECT_F* sourceRectangle) override {
        inner_->FillOpacityMask(opacityMask, brush, content, destinationRectangle, sourceRectangle);
    }
    void STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap,
                                      const D2D1_RECT_F* destinationRectangle,
                                      FLOAT opacity,
                                      D2D1_BITMAP_INTERPOLATION_MODE interpolationMode,
                                      const D2D1_RECT_F* sourceRectangle) override {
        inner_->DrawBitmap(bitmap, destinationRectangle, opacity, interpolationMode, sourceRectangle);
    }
    void STDMETHODCALLTYPE DrawText(const WCHAR* string,
                                    UINT stringLength,
                                    IDWriteTextFormat* textFormat,
                                    const D2D1_RECT_F* layoutRect,
                                    ID2D1Brush* defaultForegroundBrush,
                                    D2D1_DRAW_TEXT_OPTIONS options,
                                    DWRITE_MEASURING_MODE measuringMode) override {
        inner_->DrawText(string, stringLength, textFormat, layoutRect, defaultForegroundBrush, options, measuringMode);
    }
    void STDMETHODCALLTYPE DrawTextLayout(D2D1_POINT_2F origin,
                                          IDWriteTextLayout* textLayout,
                                          ID2D1Brush* defaultForegroundBrush,
                                          D2D1_DRAW_TEXT_OPTIONS options) override {
        inner_->DrawTextLayout(origin, textLayout, defaultForegroundBrush, options);
    }
    void STDMETHODCALLTYPE DrawGlyphRun(D2D1_POINT_2F baselineOrigin,
                                        CONST DWRITE_GLYPH_RUN* glyphRun,
                                        ID2D1Brush* foregroundBrush,
                                        DWRITE_MEASURING_MODE measuringMode) override {
        inner_->DrawGlyphRun(baselineOrigin, glyphRun, foregroundBrush, measuringMode);
    }
    void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) override {
        inner_->SetTransform(transform);
    }
    void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) const override {
        inner_->GetTransform(transform);
    }
    void STDMETHODCALLTYPE SetAntialiasMode(D2D1_ANTIALIAS_MODE antialiasMode) override {
        inner_->SetAntialiasMode(antialiasMode);
    }
    D2D1_ANTIALIAS_MODE STDMETHODCALLTYPE GetAntialiasMode() const override { return inner_->GetAntialiasMode(); }
    void STDMETHODCALLTYPE SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE textAntialiasMode) override {
        inner_->SetTextAntialiasMode(textAntialiasMode);
    }
    D2D1_TEXT_ANTIALIAS_MODE STDMETHODCALLTYPE GetTextAntialiasMode() const override {
        return inner_->GetTextAntialiasMode();
    }
    void STDMETHODCALLTYPE SetTextRenderingParams(IDWriteRenderingParams* textRenderingParams) override {
        inner_->SetTextRenderingParams(textRenderingParams);
    }
    void STDMETHODCALLTYPE GetTextRenderingParams(IDWriteRenderingParams** textRenderingParams) const override {
        inner_->GetTextRenderingParams(textRenderingParams);
    }
    void STDMETHODCALLTYPE SetTags(D2D1_TAG tag1, D2D1_TAG tag2) override { inner_->SetTags(tag1, tag2); }
    void STDMETHODCALLTYPE GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) const override { inner_->GetTags(tag1, tag2); }
    void STDMETHODCALLTYPE PushLayer(const D2D1_LAYER_PARAMETERS* layerParameters, ID2D1Layer* layer) override {
        inner_->PushLayer(layerParameters, layer);
    }
    void STDMETHODCALLTYPE PopLayer() override { inner_->PopLayer(); }
    HRESULT STDMETHODCALLTYPE Flush(D2D1_TAG* tag1, D2D1_TAG* tag2) override { return inner_->Flush(tag1, tag2); }
    void STDMETHODCALLTYPE SaveDrawingState(ID2D1DrawingStateBlock* drawingStateBlock) const override {
        inner_->SaveDrawingState(drawingStateBlock);
    }
    void STDMETHODCALLTYPE RestoreDrawingState(ID2D1DrawingStateBlock* drawingStateBlock) override {
        inner_->RestoreDrawingState(drawingStateBlock);
    }
    void STDMETHODCALLTYPE PushAxisAlignedClip(const D2D1_RECT_F* clipRect,
                                               D2D1_ANTIALIAS_MODE antialiasMode) override {
        inner_->PushAxisAlignedClip(clipRect, antialiasMode);
    }
    void STDMETHODCALLTYPE PopAxisAlignedClip() override { inner_->PopAxisAlignedClip(); }
    void STDMETHODCALLTYPE Clear(const D2D1_COLOR_F* clearColor) override { inner_->Clear(clearColor); }
    void STDMETHODCALLTYPE BeginDraw() override { inner_->BeginDraw(); }
    HRESULT STDMETHODCALLTYPE EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override { return inner_->EndDraw(tag1, tag2); }
    D2D1_PIXEL_FORMAT* STDMETHODCALLTYPE GetPixelFormat(D2D1_PIXEL_FORMAT* out) const override {
        return inner_->GetPixelFormat(out);
    }
    void STDMETHODCALLTYPE SetDpi(FLOAT dpiX, FLOAT dpiY) override { inner_->SetDpi(dpiX, dpiY); }
    void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) const override { inner_->GetDpi(dpiX, dpiY); }
    D2D1_SIZE_F* STDMETHODCALLTYPE GetSize(D2D1_SIZE_F* out) const override { return inner_->GetSize(out); }
    D2D1_SIZE_U* STDMETHODCALLTYPE GetPixelSize(D2D1_SIZE_U* out) const override { return inner_->GetPixelSize(out); }
    UINT32 STDMETHODCALLTYPE GetMaximumBitmapSize() const override { return inner_->GetMaximumBitmapSize(); }
    BOOL STDMETHODCALLTYPE IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties) const override {
        return inner_->IsSupported(renderTargetProperties);
    }
    // ID2D1DeviceContext
    HRESULT STDMETHODCALLTYPE CreateBitmap(D2D1_SIZE_U size,
                                           CONST void* sourceData,
                                           UINT32 pitch,
                                           CONST D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                           ID2D1Bitmap1** bitmap) override {
        return inner_->CreateBitmap(size, sourceData, pitch, bitmapProperties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource,
                                                        CONST D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                        ID2D1Bitmap1** bitmap) override {
        return inner_->CreateBitmapFromWicBitmap(wicBitmapSource, bitmapProperties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateColorContext(D2D1_COLOR_SPACE space,
                                                 CONST BYTE* profile,
                                                 UINT32 profileSize,
                                                 ID2D1ColorContext** colorContext) override {
        return inner_->CreateColorContext(space, profile, profileSize, colorContext);
    }
    HRESULT STDMETHODCALLTYPE CreateColorContextFromFilename(PCWSTR filename,
                                                             ID2D1ColorContext** colorContext) override {
        return inner_->CreateColorContextFromFilename(filename, colorContext);
    }
    HRESULT STDMETHODCALLTYPE CreateColorContextFromWicColorContext(IWICColorContext* wicColorContext,
                                                                    ID2D1ColorContext** colorContext) override {
        return inner_->CreateColorContextFromWicColorContext(wicColorContext, colorContext);
    }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromDxgiSurface(IDXGISurface* surface,
                                                          CONST D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                          ID2D1Bitmap1** bitmap) override {
        return inner_->CreateBitmapFromDxgiSurface(surface, bitmapProperties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID effectId, ID2D1Effect** effect) override {
        return inner_->CreateEffect(effectId, effect);
    }
    HRESULT STDMETHODCALLTYPE
    CreateGradientStopCollection(CONST D2D1_GRADIENT_STOP* straightAlphaGradientStops,
                                 UINT32 straightAlphaGradientStopsCount,
                                 D2D1_COLOR_SPACE preInterpolationSpace,
                                 D2D1_COLOR_SPACE postInterpolationSpace,
                                 D2D1_BUFFER_PRECISION bufferPrecision,
                                 D2D1_EXTEND_MODE extendMode,
                                 D2D1_COLOR_INTERPOLATION_MODE colorInterpolationMode,
                                 ID2D1GradientStopCollection1** gradientStopCollection1) override {
        return inner_->CreateGradientStopCollection(straightAlphaGradientStops, straightAlphaGradientStopsCount,
                                                    preInterpolationSpace, postInterpolationSpace, bufferPrecision,
                                                    extendMode, colorInterpolationMode, gradientStopCollection1);
    }
    HRESULT STDMETHODCALLTYPE CreateImageBrush(ID2D1Image* image,
                                               CONST D2D1_IMAGE_BRUSH_PROPERTIES* imageBrushProperties,
                                               CONST D2D1_BRUSH_PROPERTIES* brushProperties,
                                               ID2D1ImageBrush** imageBrush) override {
        return inner_->CreateImageBrush(image, imageBrushProperties, brushProperties, imageBrush);
    }
    HRESULT STDMETHODCALLTYPE CreateBitmapBrush(ID2D1Bitmap* bitmap,
                                                CONST D2D1_BITMAP_BRUSH_PROPERTIES1* bitmapBrushProperties,
                                                CONST D2D1_BRUSH_PROPERTIES* brushProperties,
                                                ID2D1BitmapBrush1** bitmapBrush) override {
        return inner_->CreateBitmapBrush(bitmap, bitmapBrushProperties, brushProperties, bitmapBrush);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandList(ID2D1CommandList** commandList) override {
        return inner_->CreateCommandList(commandList);
    }
    BOOL STDMETHODCALLTYPE IsDxgiFormatSupported(DXGI_FORMAT format) const override {
        return inner_->IsDxgiFormatSupported(format);
    }
    BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION bufferPrecision) const override {
        return inner_->IsBufferPrecisionSupported(bufferPrecision);
    }
    HRESULT STDMETHODCALLTYPE GetImageLocalBounds(ID2D1Image* image, D2D1_RECT_F* localBounds) const override {
        return inner_->GetImageLocalBounds(image, localBounds);
    }
    HRESULT STDMETHODCALLTYPE GetImageWorldBounds(ID2D1Image* image, D2D1_RECT_F* worldBounds) const override {
        return inner_->GetImageWorldBounds(image, worldBounds);
    }
    HRESULT STDMETHODCALLTYPE GetGlyphRunWorldBounds(D2D1_POINT_2F baselineOrigin,
                                                     CONST DWRITE_GLYPH_RUN* glyphRun,
                                                     DWRITE_MEASURING_MODE measuringMode,
                                                     D2D1_RECT_F* bounds) const override {
        return inner_->GetGlyphRunWorldBounds(baselineOrigin, glyphRun, measuringMode, bounds);
    }
    void STDMETHODCALLTYPE GetDevice(ID2D1Device** device) const override { inner_->GetDevice(device); }
    void STDMETHODCALLTYPE SetTarget(ID2D1Image* image) override { inner_->SetTarget(image); }
    void STDMETHODCALLTYPE GetTarget(ID2D1Image** image) const override { inner_->GetTarget(image); }
    void STDMETHODCALLTYPE SetRenderingControls(CONST D2D1_RENDERING_CONTROLS* renderingControls) override {
        inner_->SetRenderingControls(renderingControls);
    }
    void STDMETHODCALLTYPE GetRenderingControls(D2D1_RENDERING_CONTROLS* renderingControls) const override {
        inner_->GetRenderingControls(renderingControls);
    }
    void STDMETHODCALLTYPE SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND primitiveBlend) override {
        inner_->SetPrimitiveBlend(primitiveBlend);
    }
    D2D1_PRIMITIVE_BLEND STDMETHODCALLTYPE GetPrimitiveBlend() const override { return inner_->GetPrimitiveBlend(); }
    void STDMETHODCALLTYPE SetUnitMode(D2D1_UNIT_MODE unitMode) override { inner_->SetUnitMode(unitMode); }
    D2D1_UNIT_MODE STDMETHODCALLTYPE GetUnitMode() const override { return inner_->GetUnitMode(); }
    void STDMETHODCALLTYPE DrawGlyphRun(D2D1_POINT_2F baselineOrigin,
                                        CONST DWRITE_GLYPH_RUN* glyphRun,
                                        CONST DWRITE_GLYPH_RUN_DESCRIPTION* glyphRunDescription,
                                        ID2D1Brush* foregroundBrush,
                                        DWRITE_MEASURING_MODE measuringMode) override {
        inner_->DrawGlyphRun(baselineOrigin, glyphRun, glyphRunDescription, foregroundBrush, measuringMode);
    }
    void STDMETHODCALLTYPE DrawImage(ID2D1Image* image,
                                     CONST D2D1_POINT_2F* targetOffset,
                                     CONST D2D1_RECT_F* imageRectangle,
                                     D2D1_INTERPOLATION_MODE interpolationMode,
                                     D2D1_COMPOSITE_MODE compositeMode) override {
        inner_->DrawImage(image, targetOffset, imageRectangle, interpolationMode, compositeMode);
    }
    void STDMETHODCALLTYPE DrawGdiMetafile(ID2D1GdiMetafile* gdiMetafile, CONST D2D1_POINT_2F* targetOffset) override {
        inner_->DrawGdiMetafile(gdiMetafile, targetOffset);
    }
    void STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap,
                                      CONST D2D1_RECT_F* destinationRectangle,
                                      FLOAT opacity,
                                      D2D1_INTERPOLATION_MODE interpolationMode,
                                      CONST D2D1_RECT_F* sourceRectangle,
                                      CONST D2D1_MATRIX_4X4_F* perspectiveTransform) override {
        inner_->DrawBitmap(bitmap, destinationRectangle, opacity, interpolationMode, sourceRectangle,
                           perspectiveTransform);
    }
    void STDMETHODCALLTYPE PushLayer(CONST D2D1_LAYER_PARAMETERS1* layerParameters, ID2D1Layer* layer) override {
        inner_->PushLayer(layerParameters, layer);
    }
    HRESULT STDMETHODCALLTYPE InvalidateEffectInputRectangle(ID2D1Effect* effect,
                                                             UINT32 input,
                                                             CONST D2D1_RECT_F* inputRectangle) override {
        return inner_->InvalidateEffectInputRectangle(effect, input, inputRectangle);
    }
    HRESULT STDMETHODCALLTYPE GetEffectInvalidRectangleCount(ID2D1Effect* effect, UINT32* rectangleCount) override {
        return inner_->GetEffectInvalidRectangleCount(effect, rectangleCount);
    }
    HRESULT STDMETHODCALLTYPE GetEffectInvalidRectangles(ID2D1Effect* effect,
                                                         D2D1_RECT_F* rectangles,
                                                         UINT32 rectanglesCount) override {
        return inner_->GetEffectInvalidRectangles(effect, rectangles, rectanglesCount);
    }
    HRESULT STDMETHODCALLTYPE GetEffectRequiredInputRectangles(ID2D1Effect* renderEffect,
                                                               CONST D2D1_RECT_F* renderImageRectangle,
                                                               CONST D2D1_EFFECT_INPUT_DESCRIPTION* inputDescriptions,
                                                               D2D1_RECT_F* requiredInputRects,
                                                               UINT32 inputCount) override {
        return inner_->GetEffectRequiredInputRectangles(renderEffect, renderImageRectangle, inputDescriptions,
                                                        requiredInputRects, inputCount);
    }
    void STDMETHODCALLTYPE FillOpacityMask(ID2D1Bitmap* opacityMask,
                                           ID2D1Brush* brush,
                                           CONST D2D1_RECT_F* destinationRectangle,
                                           CONST D2D1_RECT_F* sourceRectangle) override {
        inner_->FillOpacityMask(opacityMask, brush, destinationRectangle, sourceRectangle);
    }

    WEFT_D2D_DEVICE_CONTEXT1_SLOTS(FAKE_UNUSED_SLOT)
    WEFT_D2D_DEVICE_CONTEXT2_SLOTS(FAKE_UNUSED_SLOT)
    WEFT_D2D_DEVICE_CONTEXT3_SLOTS(FAKE_UNUSED_SLOT)
    WEFT_D2D_DEVICE_CONTEXT4_SLOTS(FAKE_UNUSED_SLOT)

    HRESULT STDMETHODCALLTYPE CreateSvgDocument(IStream* stream,
                                                D2D1_SIZE_F viewport,
                                                ID2D1SvgDocument** document) override {
        ++record_->documents;
        record_->bytes = ReadAll(stream);
        record_->initialViewport = viewport;
        record_->removedAttributes.clear();
        *document = utility::makeComObject<FakeSvgDocument>(record_).Detach();
        return S_OK;
    }
    void STDMETHODCALLTYPE DrawSvgDocument(ID2D1SvgDocument*) override {
        ++record_->draws;
        ComPtr<ID2D1SolidColorBrush> brush;
        if (FAILED(inner_->CreateSolidColorBrush(&fill_, nullptr, &brush))) return;
        const D2D1_RECT_F area = {0.0f, 0.0f, record_->viewport.width, record_->viewport.height};
        inner_->FillRectangle(&area, brush.Get());
    }

private:
    ~FakeSvgContext() = default;

    ComPtr<ID2D1DeviceContext> inner_;
    ComPtr<ID2D1BitmapRenderTarget> bitmapTarget_;
    std::shared_ptr<SvgRecord> record_;
    D2D1_COLOR_F fill_;
    std::atomic<ULONG> references_{1};
};

}  // namespace

ComPtr<ID2D1DeviceContext> MakeFakeSvgContext(ComPtr<ID2D1DeviceContext> inner,
                                              std::shared_ptr<SvgRecord> record,
                                              D2D1_COLOR_F fill) {
    auto* const created = new FakeSvgContext(std::move(inner), nullptr, std::move(record), fill);
    ComPtr<ID2D1DeviceContext> context(static_cast<ID2D1DeviceContext5*>(created));
    created->Release();
    return context;
}

}  // namespace toolkit_test
