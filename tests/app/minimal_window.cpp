// The baselines of the program's benchmark: a plain Win32 window of the main window's size
// that paints the main window's title-bar and page colours, and hides on a click. With
// --direct2d it paints them through a Direct2D window target, as the program does, so the
// benchmark can tell what Direct2D itself costs on the machine from what the program adds;
// it also draws one line of text through DirectWrite, as every window of the program does.
// With --animate as well, a picture of the pop-up advert's size (48 x 24) in the middle
// plays three frames of 150 ms, as the advert does, each frame repainting only its
// rectangle: what an animation costs Direct2D itself here. With --track-mouse the window
// asks for hover and leave reports of the pointer as the toolkit's windows do (200 ms
// hover time, asked again after each move; after a hover report the leave report alone):
// Wine keeps a timer polling the pointer while it rests over such a window, which is what
// the window costs then. With --placeholder the window draws the title bar's search box and
// every 5 s changes the word in it, repainting only the box (260 x 32), as the program's
// search placeholder does: under Wine each such repaint after a pause costs what Direct2D's
// renderer spends around a frame, whatever the frame draws. With --carousel as well as
// --animate, the window does what the program's home page does under the pop-up advert: every
// 3 s a banner of 452 x 100 slides the next picture in over 300 ms (a frame every 16 ms,
// cubic easing) and a bubble of 58 x 34 changes its picture, each repainting only its
// rectangle, and everything is dimmed by a translucent overlay.
#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <vector>

#include <wrl/client.h>

namespace {

using Microsoft::WRL::ComPtr;

constexpr COLORREF kTitleBar = RGB(0x1B, 0x1D, 0x22);
constexpr COLORREF kPage = RGB(0x14, 0x16, 0x1A);
constexpr int kTitleHeight = 56;
constexpr int kWidth = 1080;
constexpr int kHeight = 692;
constexpr UINT kFrameMs = 150;
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT32 kPictureWidth = 48;
constexpr UINT32 kPictureHeight = 24;
constexpr RECT kPicture = {(kWidth - kPictureWidth) / 2, (kHeight - kPictureHeight) / 2, (kWidth + kPictureWidth) / 2,
                           (kHeight + kPictureHeight) / 2};
constexpr uint32_t kFrameColours[] = {0xFFE0402A, 0xFF2AA0E0, 0xFF40E02A};
constexpr UINT_PTR kPlaceholderTimer = 2;
constexpr UINT kPlaceholderMs = 5000;
constexpr RECT kSearchBox = {440, 12, 700, 44};
constexpr const wchar_t* kPlaceholderWords[] = {L"Placeholder", L"Another game"};
constexpr UINT_PTR kCarouselTimer = 3;
constexpr UINT kCarouselMs = 3000;
constexpr UINT_PTR kSlideTimer = 4;
constexpr UINT kSlideFrameMs = 16;
constexpr ULONGLONG kSlideMs = 300;
constexpr RECT kBanner = {80, 474, 532, 574};
constexpr RECT kBubble = {1006, 545, 1064, 579};
constexpr uint32_t kCarouselColours[] = {0xFFE0402A, 0xFF2AA0E0};
constexpr D2D1_COLOR_F kDim = {0.0f, 0.0f, 0.0f, 0.6f};

ComPtr<ID2D1Factory> g_factory;
ComPtr<ID2D1HwndRenderTarget> g_target;
ComPtr<IDWriteTextFormat> g_textFormat;
ComPtr<ID2D1Bitmap> g_frames[std::size(kFrameColours)];
bool g_animate = false;
bool g_trackMouse = false;
// Whether hover and leave reports are asked for until the next one comes.
bool g_tracking = false;
constexpr DWORD kHoverMs = 200;
size_t g_frame = 0;
bool g_carousel = false;
size_t g_shown = 0;
// When the running slide began; 0 while none runs.
ULONGLONG g_slideStart = 0;
bool g_placeholder = false;
size_t g_word = 0;

D2D1_COLOR_F ToColour(COLORREF colour) {
    return D2D1::ColorF(GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f);
}

void PaintWithGdi(HDC dc, const RECT& client) {
    RECT title = client;
    title.bottom = kTitleHeight;
    RECT page = client;
    page.top = kTitleHeight;
    const HBRUSH titleBrush = ::CreateSolidBrush(kTitleBar);
    const HBRUSH pageBrush = ::CreateSolidBrush(kPage);
    ::FillRect(dc, &title, titleBrush);
    ::FillRect(dc, &page, pageBrush);
    ::DeleteObject(titleBrush);
    ::DeleteObject(pageBrush);
}

// The frames are made once per target, as a program keeps its decoded pictures.
void MakeFrames() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kPictureWidth) * kPictureHeight);
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    for (size_t frame = 0; frame < std::size(kFrameColours); ++frame) {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (i / kPictureWidth + i % kPictureWidth) % 8 < 4 ? kFrameColours[frame] : 0xFFFFFFFF;
        g_target->CreateBitmap(D2D1::SizeU(kPictureWidth, kPictureHeight), pixels.data(), kPictureWidth * 4, properties,
                               g_frames[frame].ReleaseAndGetAddressOf());
    }
}

D2D1_RECT_F ToRectF(const RECT& rect, float dx = 0) {
    return D2D1::RectF(static_cast<float>(rect.left) + dx, static_cast<float>(rect.top),
                       static_cast<float>(rect.right) + dx, static_cast<float>(rect.bottom));
}

float CubicInOut(float t) {
    return t < 0.5f ? 4 * t * t * t : 1 + (2 * t - 2) * (2 * t - 2) * (2 * t - 2) / 2;
}

// The banner's two pictures while a slide runs, else the one shown; the bubble; the dim.
void PaintCarousel(ID2D1SolidColorBrush* brush) {
    if (brush == nullptr) return;
    const float width = static_cast<float>(kBanner.right - kBanner.left);
    const size_t next = (g_shown + 1) % std::size(kCarouselColours);
    g_target->PushAxisAlignedClip(ToRectF(kBanner), D2D1_ANTIALIAS_MODE_ALIASED);
    if (g_slideStart != 0) {
        const float t = std::min(1.0f, static_cast<float>(::GetTickCount64() - g_slideStart) / kSlideMs);
        const float moved = CubicInOut(t) * width;
        brush->SetColor(D2D1::ColorF(kCarouselColours[g_shown] & 0xFFFFFF));
        g_target->FillRectangle(ToRectF(kBanner, -moved), brush);
        brush->SetColor(D2D1::ColorF(kCarouselColours[next] & 0xFFFFFF));
        g_target->FillRectangle(ToRectF(kBanner, width - moved), brush);
    } else {
        brush->SetColor(D2D1::ColorF(kCarouselColours[g_shown] & 0xFFFFFF));
        g_target->FillRectangle(ToRectF(kBanner), brush);
    }
    g_target->PopAxisAlignedClip();
    brush->SetColor(D2D1::ColorF(kCarouselColours[g_shown % 2] & 0xFFFFFF));
    g_target->FillRectangle(ToRectF(kBubble), brush);
    brush->SetColor(kDim);
    g_target->FillRectangle(D2D1::RectF(0, 0, kWidth, kHeight), brush);
}

void PaintWithDirect2D(HWND window, const RECT& client, const RECT& dirty) {
    if (!g_target) {
        const D2D1_SIZE_U size = D2D1::SizeU(static_cast<UINT32>(client.right), static_cast<UINT32>(client.bottom));
        if (FAILED(g_factory->CreateHwndRenderTarget(D2D1::RenderTargetProperties(),
                                                     D2D1::HwndRenderTargetProperties(window, size), &g_target)))
            return;
        if (g_animate) MakeFrames();
    }
    ComPtr<ID2D1SolidColorBrush> titleBrush;
    g_target->BeginDraw();
    g_target->PushAxisAlignedClip(ToRectF(dirty), D2D1_ANTIALIAS_MODE_ALIASED);
    g_target->Clear(ToColour(kPage));
    if (SUCCEEDED(g_target->CreateSolidColorBrush(ToColour(kTitleBar), &titleBrush)))
        g_target->FillRectangle(D2D1::RectF(0, 0, static_cast<float>(client.right), kTitleHeight), titleBrush.Get());
    ComPtr<ID2D1SolidColorBrush> textBrush;
    if (g_textFormat && SUCCEEDED(g_target->CreateSolidColorBrush(D2D1::ColorF(0xE6E8EB), &textBrush))) {
        static constexpr wchar_t kText[] = L"Tarnvex";
        g_target->DrawText(kText, static_cast<UINT32>(std::wcslen(kText)), g_textFormat.Get(),
                           D2D1::RectF(16, 16, 300, 40), textBrush.Get());
    }
    if (g_placeholder && textBrush) {
        ComPtr<ID2D1SolidColorBrush> boxBrush;
        const D2D1_RECT_F box = ToRectF(kSearchBox);
        if (SUCCEEDED(g_target->CreateSolidColorBrush(D2D1::ColorF(0x24272C), &boxBrush)))
            g_target->FillRoundedRectangle(D2D1::RoundedRect(box, 16.0f, 16.0f), boxBrush.Get());
        const wchar_t* word = kPlaceholderWords[g_word];
        g_target->DrawText(word, static_cast<UINT32>(std::wcslen(word)), g_textFormat.Get(),
                           D2D1::RectF(box.left + 14.0f, box.top + 7.0f, box.right - 8.0f, box.bottom),
                           textBrush.Get());
    }
    if (g_carousel) PaintCarousel(textBrush.Get());
    if (g_animate && g_frames[g_frame]) {
        g_target->DrawBitmap(g_frames[g_frame].Get(), ToRectF(kPicture));
    }
    g_target->PopAxisAlignedClip();
    if (g_target->EndDraw() == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        for (ComPtr<ID2D1Bitmap>& frame : g_frames)
            frame.Reset();
        g_target.Reset();
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint = {};
            const HDC dc = ::BeginPaint(window, &paint);
            RECT client = {};
            ::GetClientRect(window, &client);
            if (g_factory) {
                PaintWithDirect2D(window, client, paint.rcPaint);
            } else {
                PaintWithGdi(dc, client);
            }
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kPlaceholderTimer) {
                g_word = (g_word + 1) % std::size(kPlaceholderWords);
                ::InvalidateRect(window, &kSearchBox, FALSE);
                return 0;
            }
            if (wParam == kCarouselTimer) {
                g_slideStart = ::GetTickCount64();
                ::SetTimer(window, kSlideTimer, kSlideFrameMs, nullptr);
                ::InvalidateRect(window, &kBubble, FALSE);
                return 0;
            }
            if (wParam == kSlideTimer) {
                if (::GetTickCount64() - g_slideStart >= kSlideMs) {
                    ::KillTimer(window, kSlideTimer);
                    g_slideStart = 0;
                    g_shown = (g_shown + 1) % std::size(kCarouselColours);
                }
                ::InvalidateRect(window, &kBanner, FALSE);
                return 0;
            }
            if (wParam != kFrameTimer) break;
            g_frame = (g_frame + 1) % std::size(kFrameColours);
            ::InvalidateRect(window, &kPicture, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            if (g_trackMouse && !g_tracking) {
                TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, window, kHoverMs};
                g_tracking = ::TrackMouseEvent(&track) != FALSE;
            }
            return 0;
        case WM_MOUSEHOVER:
            // The leave report alone stays asked for, at the system's hover time.
            if (g_trackMouse) {
                TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
                ::TrackMouseEvent(&track);
            }
            g_tracking = false;
            return 0;
        case WM_MOUSELEAVE:
            g_tracking = false;
            return 0;
        case WM_LBUTTONUP:
            ::ShowWindow(window, SW_HIDE);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    if (std::wcsstr(commandLine, L"--direct2d") != nullptr &&
        FAILED(::D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, g_factory.GetAddressOf())))
        return 1;
    ComPtr<IDWriteFactory> writeFactory;
    if (g_factory && SUCCEEDED(::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                     reinterpret_cast<IUnknown**>(writeFactory.GetAddressOf())))) {
        writeFactory->CreateTextFormat(L"Tahoma", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL, 14.0f, L"en-us", &g_textFormat);
    }
    g_animate = g_factory && std::wcsstr(commandLine, L"--animate") != nullptr;
    g_trackMouse = std::wcsstr(commandLine, L"--track-mouse") != nullptr;
    g_placeholder = g_factory && std::wcsstr(commandLine, L"--placeholder") != nullptr;
    g_carousel = g_animate && std::wcsstr(commandLine, L"--carousel") != nullptr;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TarnvexMinimalWindow";
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassW(&windowClass);
    const HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"minimal", WS_POPUP, 100, 50, kWidth, kHeight,
                                          nullptr, nullptr, instance, nullptr);
    ::ShowWindow(window, SW_SHOW);
    if (g_animate) ::SetTimer(window, kFrameTimer, kFrameMs, nullptr);
    if (g_placeholder) ::SetTimer(window, kPlaceholderTimer, kPlaceholderMs, nullptr);
    if (g_carousel) ::SetTimer(window, kCarouselTimer, kCarouselMs, nullptr);
    MSG msg = {};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    for (ComPtr<ID2D1Bitmap>& frame : g_frames)
        frame.Reset();
    g_target.Reset();
    g_textFormat.Reset();
    g_factory.Reset();
    return 0;
}
