#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wrl/client.h>

#include "toolkit/core/control/control.h"

namespace Gdiplus {
class GpImage;
}

namespace Weft {

// Plays an animated GIF ("bkimage") through GDI+, one frame per tick of the
// control's frame timer, stretched over the control. UI thread only.
class CGifAnimUI : public CControlUI {
public:
    static constexpr UINT kFrameTimerId = 100;
    // A frame without a delay of its own, or with 0, shows this long.
    static constexpr UINT kDefaultDelayMs = 100;

    CGifAnimUI();
    ~CGifAnimUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetVisible(bool visible) override;
    void DoInit() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;

    // The new file is loaded at the next paint.
    void SetBkImage(const wchar_t* name);
    const CWeftString& GetBkImage() const { return m_fileName; }
    bool IsAutoPlay() const { return m_autoPlay; }
    void SetAutoPlay(bool on) { m_autoPlay = on; }
    bool IsAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on) { m_autoSize = on; }
    // Nothing while playing; a GIF of one frame plays too, its timer showing that frame again.
    void PlayGif();
    // Keeps the frame shown.
    void PauseGif();
    // Back to the first frame.
    void StopGif();
    void SetPlayCount(int count) { m_playsLeft = count; }
    bool IsPlayFinished() const { return m_playsLeft <= 0; }
    // Called once the play count is used up.
    std::function<void()> onFinished;

protected:
    // Starts the frame timer; tests see the delays through it.
    virtual bool StartFrameTimer(UINT elapseMs);

private:
    struct ImageDeleter {
        void operator()(Gdiplus::GpImage* image) const;
    };

    void LoadGif();
    void DropGif();
    UINT FrameDelayMs(uint32_t frame) const;
    void NextFrame();

    std::unique_ptr<Gdiplus::GpImage, ImageDeleter> m_image;
    // The stream GDI+ decodes from must live as long as the image.
    Microsoft::WRL::ComPtr<IStream> m_stream;
    uint32_t m_frameCount = 0;
    uint32_t m_currentFrame = 0;
    // Delays in units of 10 ms, one per frame as far as the file gives them.
    std::vector<uint32_t> m_frameDelays;
    CWeftString m_fileName;
    bool m_autoPlay = true;
    bool m_autoSize = false;
    bool m_playing = false;
    int m_playsLeft = 9999;
};

}  // namespace Weft
