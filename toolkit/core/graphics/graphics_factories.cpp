#include "toolkit/core/graphics/graphics_factories.h"

#include <d2d1_1.h>

#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "foundation/win/win_handle.h"

namespace Weft {

namespace {

using Microsoft::WRL::ComPtr;

struct FactorySlots {
    ComPtr<ID2D1Factory> d2d;
    ComPtr<IDWriteFactory> dwrite;
    ComPtr<IWICImagingFactory> wic;
    std::map<int, ComPtr<ID2D1StrokeStyle>> strokeStyles;
    // The warm-up writes the target; it is read only after the thread has been joined.
    std::thread warmUp;
    ComPtr<ID2D1DCRenderTarget> warmTarget;
};

// Lives to process end: releasing COM objects after the program's COM
// uninitialisation would call into unloaded code, so the slots are never freed.
FactorySlots& Slots() {
    static FactorySlots* slots = new FactorySlots;
    return *slots;
}

// The first WIC imaging factory: present on every supported system.
constexpr CLSID kWicImagingFactory1 = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};

// The factory is single-threaded: nothing on this thread touches it while the warm-up may.
void FinishWarmUp(FactorySlots& slots) {
    if (slots.warmUp.joinable()) slots.warmUp.join();
}

ComPtr<ID2D1DCRenderTarget> MakeWindowRenderTarget(ID2D1Factory* factory) {
    D2D1_RENDER_TARGET_PROPERTIES properties = {};
    properties.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
    properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    properties.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
    properties.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
    ComPtr<ID2D1DCRenderTarget> target;
    if (FAILED(factory->CreateDCRenderTarget(&properties, &target))) return nullptr;
    target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
    target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    return target;
}

// What a window's pass does first: fills, a rounded shape and its border, and a bitmap
// target drawn back onto the DC, into a small bitmap of its own.
bool DrawOnce(ID2D1DCRenderTarget* target) {
    constexpr int kSide = 32;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const utility::UniqueGdiObject<HBITMAP> bitmap(
        ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const utility::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    ComPtr<ID2D1DeviceContext> context;
    const RECT bound = {0, 0, kSide, kSide};
    if (!bitmap || !dc || ::SelectObject(dc.get(), bitmap.get()) == nullptr ||
        FAILED(target->BindDC(dc.get(), &bound)) || FAILED(target->QueryInterface(IID_PPV_ARGS(&context)))) {
        return false;
    }
    const D2D1_BITMAP_PROPERTIES1 layerProperties = {
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
    ComPtr<ID2D1Bitmap1> layer;
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(context->CreateBitmap({kSide, kSide}, nullptr, 0, &layerProperties, &layer)) ||
        FAILED(target->CreateSolidColorBrush(D2D1_COLOR_F{0.2f, 0.4f, 0.6f, 1.0f}, &brush))) {
        return false;
    }
    const D2D1_RECT_F area = {0.0f, 0.0f, static_cast<float>(kSide), static_cast<float>(kSide)};
    target->BeginDraw();
    ComPtr<ID2D1Image> dcTarget;
    context->GetTarget(&dcTarget);
    context->SetTarget(layer.Get());
    context->Clear(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.0f});
    context->FillRectangle(D2D1_RECT_F{2.0f, 2.0f, 20.0f, 20.0f}, brush.Get());
    context->FillRoundedRectangle(D2D1_ROUNDED_RECT{area, 6.0f, 6.0f}, brush.Get());
    context->DrawRoundedRectangle(D2D1_ROUNDED_RECT{area, 6.0f, 6.0f}, brush.Get(), 1.0f);
    context->SetTarget(dcTarget.Get());
    context->Clear(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.0f});
    context->DrawBitmap(layer.Get(), &area, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &area, nullptr);
    return SUCCEEDED(target->EndDraw());
}

// An empty slot is filled by `create`; a failure leaves it empty for the next call to retry.
template <typename Factory, typename Create>
ComPtr<Factory> FillSlot(ComPtr<Factory>& slot, Create create) {
    if (!slot && FAILED(create(slot.ReleaseAndGetAddressOf()))) slot.Reset();
    return slot;
}

}  // namespace

ComPtr<ID2D1Factory> GetD2DFactory() {
    FinishWarmUp(Slots());
    return FillSlot(Slots().d2d, [](ID2D1Factory** factory) {
        D2D1_FACTORY_OPTIONS options = {};
        return D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), &options,
                                 reinterpret_cast<void**>(factory));
    });
}

ComPtr<IDWriteFactory> GetDWriteFactory() {
    return FillSlot(Slots().dwrite, [](IDWriteFactory** factory) {
        return DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(factory));
    });
}

ComPtr<IWICImagingFactory> GetWICFactory() {
    return FillSlot(Slots().wic, [](IWICImagingFactory** factory) {
        return CoCreateInstance(kWicImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                                reinterpret_cast<void**>(factory));
    });
}

bool InitDirect2D() {
    FactorySlots& slots = Slots();
    if (slots.d2d && slots.dwrite && slots.wic) return true;
    ReleaseDirect2D();
    return GetD2DFactory() && GetDWriteFactory() && GetWICFactory();
}

void ReleaseDirect2D() {
    FactorySlots& slots = Slots();
    FinishWarmUp(slots);
    slots.warmTarget.Reset();
    slots.strokeStyles.clear();
    slots.d2d.Reset();
    slots.dwrite.Reset();
    slots.wic.Reset();
}

void StartDirect2DWarmUp() {
    FactorySlots& slots = Slots();
    if (slots.warmUp.joinable() || slots.warmTarget || !slots.d2d) return;
    try {
        slots.warmUp = std::thread([factory = slots.d2d, &target = slots.warmTarget] {
            ComPtr<ID2D1DCRenderTarget> made = MakeWindowRenderTarget(factory.Get());
            if (made && DrawOnce(made.Get())) target = std::move(made);
        });
    } catch (const std::system_error&) {
        // Without a thread the first window makes its target as it would have anyway.
    }
}

ComPtr<ID2D1DCRenderTarget> CreateWindowRenderTarget() {
    const ComPtr<ID2D1Factory> factory = GetD2DFactory();
    FactorySlots& slots = Slots();
    if (slots.warmTarget) return std::exchange(slots.warmTarget, nullptr);
    return factory ? MakeWindowRenderTarget(factory.Get()) : nullptr;
}

ComPtr<ID2D1StrokeStyle> GetStrokeStyle(int dashStyle) {
    if (dashStyle < 0 || dashStyle > static_cast<int>(D2D1_DASH_STYLE_DASH_DOT_DOT)) return nullptr;
    auto& cache = Slots().strokeStyles;
    const auto found = cache.find(dashStyle);
    if (found != cache.end()) return found->second;
    const ComPtr<ID2D1Factory> factory = GetD2DFactory();
    if (!factory) return nullptr;
    const D2D1_STROKE_STYLE_PROPERTIES properties = {D2D1_CAP_STYLE_FLAT,
                                                     D2D1_CAP_STYLE_FLAT,
                                                     D2D1_CAP_STYLE_FLAT,
                                                     D2D1_LINE_JOIN_MITER,
                                                     10.0f,
                                                     static_cast<D2D1_DASH_STYLE>(dashStyle),
                                                     0.0f};
    ComPtr<ID2D1StrokeStyle> style;
    if (FAILED(factory->CreateStrokeStyle(&properties, nullptr, 0, &style))) return nullptr;
    cache.emplace(dashStyle, style);
    return style;
}

}  // namespace Weft
