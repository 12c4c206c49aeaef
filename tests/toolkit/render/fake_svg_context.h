#pragma once

#include <windows.h>

#include <d2d1_1.h>

#include <memory>
#include <string>
#include <vector>

#include <wrl/client.h>

namespace toolkit_test {

// What the fake SVG objects were asked.
struct SvgRecord {
    int documents = 0;
    // The bytes and the initial viewport of the last document read.
    std::string bytes;
    D2D1_SIZE_F initialViewport = {};
    std::vector<std::wstring> removedAttributes;
    D2D1_SIZE_F viewport = {};
    int draws = 0;
};

// A device context with Direct2D's SVG support, for platforms whose Direct2D lacks it:
// every call goes on to the real `inner` context, and an SVG document draws as its
// viewport filled with `fill`. Its compatible render targets are fakes of the same kind,
// so an SVG raster made through one is a bitmap of the real device.
Microsoft::WRL::ComPtr<ID2D1DeviceContext> MakeFakeSvgContext(Microsoft::WRL::ComPtr<ID2D1DeviceContext> inner,
                                                              std::shared_ptr<SvgRecord> record,
                                                              D2D1_COLOR_F fill);

}  // namespace toolkit_test
