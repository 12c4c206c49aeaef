#include "toolkit/core/graphics/graphics_factories.h"

#include <map>

namespace Weft {

namespace {

using Microsoft::WRL::ComPtr;

struct FactorySlots {
    ComPtr<ID2D1Factory> d2d;
    ComPtr<IDWriteFactory> dwrite;
    ComPtr<IWICImagingFactory> wic;
    std::map<int, ComPtr<ID2D1StrokeStyle>> strokeStyles;
};

// Lives to process end: releasing COM objects after the program's COM
// uninitialisation would call into unloaded code, so the slots are never freed.
FactorySlots& Slots() {
    static FactorySlots* slots = new FactorySlots;
    return *slots;
}

// The first WIC imaging factory: present on every supported system.
constexpr CLSID kWicImagingFactory1 = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};

// An empty slot is filled by `create`; a failure leaves it empty for the next call to retry.
template <typename Factory, typename Create>
ComPtr<Factory> FillSlot(ComPtr<Factory>& slot, Create create) {
    if (!slot && FAILED(create(slot.ReleaseAndGetAddressOf()))) slot.Reset();
    return slot;
}

}  // namespace

ComPtr<ID2D1Factory> GetD2DFactory() {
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
    slots.strokeStyles.clear();
    slots.d2d.Reset();
    slots.dwrite.Reset();
    slots.wic.Reset();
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
