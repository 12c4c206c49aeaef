#pragma once

#include <windows.h>

#include <ole2.h>
#include <richedit.h>
#include <textserv.h>

#include <cstdint>

namespace Weft {

class CContainerUI;
class ITextHostOwnerUI;

// The rich text engine's interfaces. mingw's import libraries carry other
// values under the published names, so the published values live here.
extern const IID kIidTextServices;
extern const IID kIidTextHost;

// The library that holds the window-less rich text engine.
inline constexpr wchar_t kTextServicesLibrary[] = L"msftedit.dll";

// A CRichEditUI's side of the window-less rich text engine: it creates and
// owns the engine, keeps the default formats and property bits it asks for,
// and answers its requests for a window, DC, caret, timers, capture and
// scroll bars with the owner's window manager and bars. The methods of
// ITextHost keep the header's convention (thiscall on x86), which the engine
// expects. The reference count is not atomic. UI thread only.
class CTxtWinHost : public ITextHost {
public:
    CTxtWinHost();
    CTxtWinHost(const CTxtWinHost&) = delete;
    CTxtWinHost& operator=(const CTxtWinHost&) = delete;

    // Takes the first reference, loads `library` and makes the engine with the
    // record's style and text; false when any step fails.
    bool Init(ITextHostOwnerUI* owner, const CREATESTRUCTW* record, const wchar_t* library);
    // Null until Init made the engine.
    ITextServices* GetTextServices() const { return m_textServices; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITextHost
    HDC TxGetDC() override;
    INT TxReleaseDC(HDC dc) override;
    BOOL TxShowScrollBar(INT bar, BOOL show) override;
    BOOL TxEnableScrollBar(INT bars, INT arrows) override;
    BOOL TxSetScrollRange(INT bar, LONG minPos, INT maxPos, BOOL redraw) override;
    BOOL TxSetScrollPos(INT bar, INT pos, BOOL redraw) override;
    void TxInvalidateRect(LPCRECT rect, BOOL mode) override;
    void TxViewChange(BOOL update) override;
    BOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
    BOOL TxShowCaret(BOOL show) override;
    BOOL TxSetCaretPos(INT x, INT y) override;
    BOOL TxSetTimer(UINT id, UINT timeout) override;
    void TxKillTimer(UINT id) override;
    void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update, LPRECT updateRect, UINT flags)
        override;
    void TxSetCapture(BOOL capture) override;
    void TxSetFocus() override;
    void TxSetCursor(HCURSOR cursor, BOOL text) override;
    BOOL TxScreenToClient(LPPOINT point) override;
    BOOL TxClientToScreen(LPPOINT point) override;
    HRESULT TxActivate(LONG* oldState) override;
    HRESULT TxDeactivate(LONG newState) override;
    HRESULT TxGetClientRect(LPRECT rect) override;
    HRESULT TxGetViewInset(LPRECT rect) override;
    HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
    HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
    COLORREF TxGetSysColor(int index) override;
    HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
    HRESULT TxGetMaxLength(DWORD* length) override;
    HRESULT TxGetScrollBars(DWORD* scrollBars) override;
    HRESULT TxGetPasswordChar(TCHAR* c) override;
    HRESULT TxGetAcceleratorPos(LONG* pos) override;
    HRESULT TxGetExtent(LPSIZEL extent) override;
    HRESULT OnTxCharFormatChange(const CHARFORMATW* format) override;
    HRESULT OnTxParaFormatChange(const PARAFORMAT* format) override;
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
    HRESULT TxNotify(DWORD code, void* data) override;
    HIMC TxImmGetContext() override;
    void TxImmReleaseContext(HIMC context) override;
    HRESULT TxGetSelectionBarWidth(LONG* width) override;

    // Where the text is laid out, in window client coordinates.
    void SetClientRect(const RECT& rect);
    const RECT& GetControlRect() const { return m_rcClient; }
    SIZEL GetExtent() const { return m_sizelExtent; }
    void SetExtent(SIZEL extent);
    // 0 or less stands for the engine's default limit.
    void LimitText(LONG length);
    void SetFont(HFONT font);
    void SetColor(uint32_t argb);
    void SetCharFormat(const CHARFORMAT2W& format) { m_charFormat = format; }
    void SetParaFormat(const PARAFORMAT2& format) { m_paraFormat = format; }
    WORD GetDefaultAlign() const { return m_paraFormat.wAlignment; }
    void SetDefaultAlign(WORD alignment);
    LONG GetDefaultLeftIndent() const { return m_paraFormat.dxOffset; }
    void SetDefaultLeftIndent(LONG indent);
    void SetDisabled(bool on);
    void SetTransparent(bool on);
    bool GetReadOnly() const { return (m_dwStyle & ES_READONLY) != 0; }
    void SetReadOnly(bool on);
    bool GetRichTextFlag() const { return (m_bits & kRichText) != 0; }
    void SetRichTextFlag(bool on);
    void SetWordWrap(bool on);
    bool GetAllowBeep() const { return (m_bits & kAllowBeep) != 0; }
    void SetAllowBeep(bool on);
    void SetSaveSelection(bool on);
    void SetAcceleratorPos(LONG pos);
    wchar_t SetPasswordChar(wchar_t c);
    LONG SetSelectionBarWidth(LONG width);
    bool IsTimerActive() const { return (m_bits & kTimerActive) != 0; }
    bool IsCapturing() const { return (m_bits & kCaptured) != 0; }
    // The next caret move repaints where the caret was (the window was resized).
    void InvalidateOldCaretOnce() { m_bits |= kRefreshOldCaret; }
    INT GetCaretWidth() const { return m_caretWidth; }
    INT GetCaretHeight() const { return m_caretHeight; }
    HRESULT OnTxInPlaceActivate(const RECT* rect);
    HRESULT OnTxInPlaceDeactivate();
    // The engine's cursor for a point in `rect` (the client rectangle without
    // one); false, and nothing done, for a point outside it.
    bool HandleSetCursor(const RECT* rect, POINT point);

private:
    enum Bits : uint32_t {
        kAutoWordSel = 0x1,
        kWordWrap = 0x2,
        kAllowBeep = 0x4,
        kRichText = 0x8,
        kSaveSelection = 0x10,
        kInPlaceActive = 0x20,
        kTransparent = 0x40,
        kTimerActive = 0x80,
        kCaptured = 0x100,
        kCaretShown = 0x200,
        kRefreshOldCaret = 0x400,
    };

    // Only Release deletes a host.
    virtual ~CTxtWinHost();

    HWND Window() const;
    // Tells the engine that the property bits `mask` now have the values `bits`.
    void Announce(DWORD mask, DWORD bits);
    void SetBit(uint32_t bit, bool on) { m_bits = on ? (m_bits | bit) : (m_bits & ~bit); }
    void InitDefaultCharFormat();
    void InitDefaultParaFormat();
    // Height, effects, character set, pitch and face of a GDI font.
    void ApplyFont(const LOGFONTW& font);

    ITextHostOwnerUI* m_owner = nullptr;
    // The owner as a control.
    CContainerUI* m_control = nullptr;
    ULONG m_refCount = 0;
    ITextServices* m_textServices = nullptr;
    HMODULE m_library = nullptr;
    DWORD m_dwStyle = 0;
    uint32_t m_bits = 0;
    INT m_caretWidth = 0;
    INT m_caretHeight = 0;
    INT m_lastCaretWidth = 0;
    INT m_lastCaretHeight = 0;
    LONG m_selBarWidth = 0;
    LONG m_maxLength = 0x7FFF;
    RECT m_rcClient = {};
    SIZEL m_sizelExtent = {};
    CHARFORMAT2W m_charFormat = {};
    PARAFORMAT2 m_paraFormat = {};
    LONG m_acceleratorPos = -1;
    wchar_t m_passwordChar = 0;
};

// A host for `owner` with its engine in `*host`, or E_FAIL (nothing left
// behind) when the engine cannot be made; E_POINTER without `host`.
HRESULT CreateHost(ITextHostOwnerUI* owner,
                   const CREATESTRUCTW* record,
                   CTxtWinHost** host,
                   const wchar_t* library = kTextServicesLibrary);

}  // namespace Weft
