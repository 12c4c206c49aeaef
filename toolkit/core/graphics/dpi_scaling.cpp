#include "toolkit/core/graphics/dpi_scaling.h"

#include <cmath>

namespace Weft {

namespace {

bool g_dpiScaling = false;
float g_dpiScale = 1.0f;
int g_fontIdOffset = 0;

}  // namespace

void SetDpiScaling(bool on) {
    g_dpiScaling = on;
}

bool IsDpiScaling() {
    return g_dpiScaling;
}

void SetDpiScale(float scale) {
    g_dpiScale = scale;
}

float GetDpiScale() {
    return g_dpiScale;
}

int ScaleValue(int value) {
    return g_dpiScaling ? static_cast<int>(static_cast<float>(value) * g_dpiScale) : value;
}

int UnscaleValue(int pixels) {
    if (pixels <= 0) return 0;
    if (!g_dpiScaling || g_dpiScale <= 0) return pixels;
    return static_cast<int>(std::lround(static_cast<float>(pixels) / g_dpiScale));
}

RECT ScaleRect(const RECT& rect) {
    return {ScaleValue(rect.left), ScaleValue(rect.top), ScaleValue(rect.right), ScaleValue(rect.bottom)};
}

void SetToolkitSetting(int fontIdOffset) {
    g_fontIdOffset = fontIdOffset;
}

int GetToolkitSetting() {
    return g_fontIdOffset;
}

int AddToolkitSetting(int fontId) {
    return g_dpiScaling ? fontId + g_fontIdOffset : fontId;
}

}  // namespace Weft
