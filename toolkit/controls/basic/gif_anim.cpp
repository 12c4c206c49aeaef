/*
 * Loads an animated GIF on demand and plays it by stepping a frame index on the manager's frame
 * timer. The file's bytes come from the skin resources or the disk into a global block, which is
 * wrapped in a COM stream that the GDI+ image decodes from; DropGif releases the image and the
 * stream together. LoadGif runs from DoInit and again from DoPaint whenever no image is held,
 * reads the frame count and per-frame delays, and may start playback. Each tick goes through
 * NextFrame, which kills the timer, advances the index, counts down plays and re-arms the timer
 * with the next frame's delay, while DoPaint draws the active frame and then selects the current
 * index for the following paint.
 */
#include "toolkit/controls/basic/gif_anim.h"

#include <gdiplus.h>
#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/graphics/gdiplus_startup.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/gdi/gdi_draw_scope.h"

namespace Weft {

namespace {

namespace Flat = Gdiplus::DllExports;

// FrameDimensionTime: the frames of an animation.
constexpr GUID kTimeDimension = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

HGLOBAL CopyToGlobal(const void* bytes, size_t size) {
    // With GMEM_FIXED the handle is itself a pointer to the memory, which is why memcpy can write
    // through it; if allocation fails, null is returned and nothing is copied.
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, size);
    if (block != nullptr) std::memcpy(block, bytes, size);
    return block;
}

// The whole file in a movable-free global block, or null: the skin first, then the disk.
HGLOBAL ReadGifBytes(const wchar_t* name) {
    size_t size = 0;
    // The skin's buffer is released with free once it has been copied; a null result means the
    // name is not in the skin, and the disk is tried next.
    std::unique_ptr<void, decltype(&std::free)> skinBytes(ReadResourceFile(name, &size), &std::free);
    if (skinBytes) return CopyToGlobal(skinBytes.get(), size);
    std::string bytes;
    // A global block of one ReadFile's size at the most.
    if (!ReadDiskFile(name, MAXDWORD, bytes) || bytes.empty()) return nullptr;
    return CopyToGlobal(bytes.data(), bytes.size());
}

}  // namespace

void CGifAnimUI::ImageDeleter::operator()(Gdiplus::GpImage* image) const {
    Flat::GdipDisposeImage(image);
}

CGifAnimUI::CGifAnimUI() = default;

// The image is dropped before its stream, and the frame timer is killed so no further tick is
// scheduled for this control.
CGifAnimUI::~CGifAnimUI() {
    DropGif();
    if (m_pManager != nullptr) m_pManager->KillTimer(this, kFrameTimerId);
}

const wchar_t* CGifAnimUI::GetControlClass() const {
    return L"GifAnim";
}

void* CGifAnimUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"GifAnim") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

// Showing resumes from the current frame, if an image is loaded; hiding stops playback and rewinds
// to frame 0.
void CGifAnimUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    if (visible) {
        PlayGif();
    } else {
        StopGif();
    }
}

void CGifAnimUI::DoInit() {
    CHECK_ON_MAIN_THREAD();
    LoadGif();
}

void CGifAnimUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"bkimage") == 0) {
        SetBkImage(value);
    } else if (wcscmp(name, L"autoplay") == 0) {
        SetAutoPlay(ReadFlag(value));
    } else if (wcscmp(name, L"autosize") == 0) {
        SetAutoSize(ReadFlag(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CGifAnimUI::SetBkImage(const wchar_t* name) {
    CHECK_ON_MAIN_THREAD();
    // The same name is a no-op, so reapplying the attribute does not rewind. The file is not read
    // here: DropGif leaves m_image empty, and the Invalidate leads DoPaint to load it.
    if (name == nullptr || m_fileName == name) return;
    m_fileName = name;
    StopGif();
    DropGif();
    Invalidate();
}

void CGifAnimUI::PlayGif() {
    CHECK_ON_MAIN_THREAD();
    if (m_playing || !m_image) return;
    StartFrameTimer(FrameDelayMs(m_currentFrame));
    m_playing = true;
}

void CGifAnimUI::PauseGif() {
    CHECK_ON_MAIN_THREAD();
    if (!m_playing || !m_image) return;
    // The timer is the only thing cleared; m_currentFrame keeps its value so a later PlayGif
    // continues from it.
    if (m_pManager != nullptr) m_pManager->KillTimer(this, kFrameTimerId);
    Invalidate();
    m_playing = false;
}

void CGifAnimUI::StopGif() {
    CHECK_ON_MAIN_THREAD();
    // This acts only while playing, so after PauseGif it returns without rewinding.
    if (!m_playing) return;
    if (m_pManager != nullptr) m_pManager->KillTimer(this, kFrameTimerId);
    m_currentFrame = 0;
    Invalidate();
    m_playing = false;
}

bool CGifAnimUI::StartFrameTimer(UINT elapseMs) {
    return m_pManager != nullptr && m_pManager->SetTimer(this, kFrameTimerId, elapseMs);
}

UINT CGifAnimUI::FrameDelayMs(uint32_t frame) const {
    // GIF delays are in hundredths of a second. A stored 5 gives 50 ms; a missing entry or a 0
    // gives kDefaultDelayMs, which is 100 ms.
    const uint32_t delay = frame < m_frameDelays.size() ? m_frameDelays[frame] : 0;
    return delay == 0 ? kDefaultDelayMs : delay * 10;
}

void CGifAnimUI::DoEvent(ControlEvent& event) {
    // Only ticks of the frame timer are handled, and no event is passed on to CControlUI.
    if (event.Type == kEventTimer && event.wParam == kFrameTimerId) NextFrame();
}

void CGifAnimUI::NextFrame() {
    // The timer is killed first so that each tick re-arms it with the delay of the frame that is
    // now current.
    if (m_pManager != nullptr) m_pManager->KillTimer(this, kFrameTimerId);
    if (m_frameCount == 0) return;
    Invalidate();
    ++m_currentFrame;
    // Stepping past the last frame uses up one play. With 3 frames and 2 plays, index 3 drops the
    // plays to 1 and wraps to 0; on the next pass, index 3 drops them to 0, the timer is not
    // re-armed, onFinished runs and m_currentFrame stays at 3. A count of 0 or less ends at the
    // first tick.
    if (m_currentFrame >= m_frameCount) --m_playsLeft;
    if (m_playsLeft > 0) {
        m_currentFrame %= m_frameCount;
        StartFrameTimer(FrameDelayMs(m_currentFrame));
        return;
    }
    if (onFinished) onFinished();
}

void CGifAnimUI::DropGif() {
    m_image.reset();
    m_stream.Reset();
    m_frameDelays.clear();
    m_frameCount = 0;
    // A frame count of 0 makes NextFrame return without stepping.
    m_currentFrame = 0;
}

void CGifAnimUI::LoadGif() {
    DropGif();
    // GDI+ must be started before any of the flat calls below.
    if (m_fileName.IsEmpty() || !StartGdiPlus()) return;
    HGLOBAL block = ReadGifBytes(m_fileName);
    if (block == nullptr) return;
    // Passing TRUE gives the stream ownership of the block, so the block is freed here only when
    // creating the stream fails.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &m_stream))) {
        ::GlobalFree(block);
        return;
    }
    Gdiplus::GpImage* image = nullptr;
    if (Flat::GdipLoadImageFromStream(m_stream.Get(), &image) != Gdiplus::Ok || image == nullptr) {
        ULOG(L"cannot decode %s", m_fileName.GetData());
        // Releasing the stream also frees the block it owns.
        m_stream.Reset();
        return;
    }
    m_image.reset(image);
    UINT dimensions = 0;
    GUID first = {};
    UINT frames = 0;
    // Only the first frame dimension is asked for its frame count; if any of these calls fails,
    // frames stays 0 and the image is dropped below.
    if (Flat::GdipImageGetFrameDimensionsCount(image, &dimensions) == Gdiplus::Ok && dimensions > 0 &&
        Flat::GdipImageGetFrameDimensionsList(image, &first, 1) == Gdiplus::Ok) {
        Flat::GdipImageGetFrameCount(image, &first, &frames);
    }
    // Without frames there is nothing to draw.
    if (frames == 0) {
        DropGif();
        return;
    }
    m_frameCount = frames;
    UINT itemSize = 0;
    // A PropertyItem header is followed by its value bytes in the same buffer. The delay count
    // takes the smaller of the reported length and the bytes actually past the header, split into
    // 4-byte entries; a length of 40 gives 10 delays.
    if (Flat::GdipGetPropertyItemSize(image, PropertyTagFrameDelay, &itemSize) == Gdiplus::Ok &&
        itemSize >= sizeof(Gdiplus::PropertyItem)) {
        std::vector<BYTE> buffer(itemSize);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
        if (Flat::GdipGetPropertyItem(image, PropertyTagFrameDelay, itemSize, item) == Gdiplus::Ok &&
            item->value != nullptr) {
            const size_t count = std::min<size_t>(item->length, itemSize - sizeof(Gdiplus::PropertyItem)) / 4;
            m_frameDelays.resize(count);
            std::memcpy(m_frameDelays.data(), item->value, count * 4);
        }
    }
    if (m_autoSize) {
        UINT width = 0;
        UINT height = 0;
        Flat::GdipGetImageWidth(image, &width);
        Flat::GdipGetImageHeight(image, &height);
        SetFixedWidthRaw(static_cast<int>(width));
        SetFixedHeightRaw(static_cast<int>(height));
    }
    // A file that has no delay property is loaded but does not start on its own.
    if (m_autoPlay && !m_frameDelays.empty()) PlayGif();
}

bool CGifAnimUI::DoPaint(HDC dc, const RECT& /*paint*/, CControlUI* /*stopControl*/) {
    // Loading is tried again on each paint while no image is held.
    if (!m_image) LoadGif();
    if (dc == nullptr || !m_image) return true;
    {
        // The frame is stretched over the whole of m_rcItem, drawn through a graphics object made
        // on the scope's DC and deleted right after.
        const CGdiDrawScope scope(dc, m_rcItem, CGdiDrawScope::Content::kOnTransparent);
        Gdiplus::GpGraphics* graphics = nullptr;
        if (scope.Dc() != nullptr && Flat::GdipCreateFromHDC(scope.Dc(), &graphics) == Gdiplus::Ok) {
            Flat::GdipDrawImageRectI(graphics, m_image.get(), m_rcItem.left, m_rcItem.top,
                                     m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top);
            Flat::GdipDeleteGraphics(graphics);
        }
    }
    // The frame the animation is at shows from the next paint on; once the play count ran
    // out that is past the last frame, which stays.
    Flat::GdipImageSelectActiveFrame(m_image.get(), &kTimeDimension, std::min(m_currentFrame, m_frameCount - 1));
    return true;
}

}  // namespace Weft
