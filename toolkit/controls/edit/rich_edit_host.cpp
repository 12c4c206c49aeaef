/*
 * Lets the system's window-less text engine live inside a control. Init loads the engine library,
 * creates the text services with this object as their host and keeps their ITextServices
 * interface; from then on the engine calls back through the Tx methods. Those callbacks are
 * answered from the control's window manager (paint DC, window, timers, capture, invalidation),
 * from its scroll bars and from the host's own state: default character and paragraph formats,
 * client rectangle, extent, style and bit flags. Setters change that state and tell the engine
 * through OnTxPropertyBitsChange. The object is reference counted; CreateHost hands out the first
 * reference, and the last Release deletes it.
 */
#include "toolkit/controls/edit/rich_edit_host.h"

#include <new>

#include "foundation/win/system_library.h"
#include "toolkit/controls/edit/text_host_owner.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

// The first id is asked of the object the engine creates; QueryInterface answers the second as
// well as IUnknown.
const IID kIidTextServices = {0x8D33F740, 0xCF58, 0x11CE, {0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};
const IID kIidTextHost = {0xC5BDD8D0, 0xD26E, 0x11CE, {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

namespace {

// Used by LimitText when it is asked for zero or a negative length.
constexpr LONG kDefaultMaxLength = 0x7FFF;
constexpr int kTwipsPerInch = 1440;
constexpr int kHimetricPerInch = 2540;
// The scroll bar styles the engine may ask about.
constexpr DWORD kScrollBarStyles = WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL;

// Drops the alpha byte and reorders the rest: 0xFF112233 becomes RGB(0x11, 0x22, 0x33).
COLORREF ToColorRef(uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Falls back to 96 when there is no DC or it reports no resolution, so callers can always divide
// by the answer.
int PixelsPerInchY(HDC dc) {
    const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

CTxtWinHost::CTxtWinHost() = default;

CTxtWinHost::~CTxtWinHost() {
    // A failed Init leaves no engine to deactivate or release.
    if (m_textServices != nullptr) {
        m_textServices->OnTxInPlaceDeactivate();
        m_textServices->Release();
    }
    // The library is freed only after the engine has been released, because the engine's code
    // lives in it.
    if (m_library != nullptr) ::FreeLibrary(m_library);
}

HWND CTxtWinHost::Window() const {
    // Null when the control has no manager; the caret and coordinate calls then get a null window.
    CWindowManagerUI* manager = m_control->GetManager();
    return manager != nullptr ? manager->GetPaintWindow() : nullptr;
}

void CTxtWinHost::Announce(DWORD mask, DWORD bits) {
    // Before the engine exists, or after Init has failed, changes are only stored, and the engine
    // reads them through the Tx getters.
    if (m_textServices != nullptr) m_textServices->OnTxPropertyBitsChange(mask, bits);
}

void CTxtWinHost::ApplyFont(const LOGFONTW& font) {
    CWindowManagerUI* manager = m_control->GetManager();
    // Character height is in twips: lfHeight -12 at 96 dpi gives -12 * -1440 / 96 = 180.
    m_charFormat.yHeight = font.lfHeight * -kTwipsPerInch / PixelsPerInchY(manager->GetPaintDC());
    m_charFormat.wWeight = static_cast<WORD>(font.lfWeight);
    // Effects are cleared first, so a font without bold, italic or underline removes what an
    // earlier font set.
    m_charFormat.dwEffects &= ~(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE);
    // The bold effect needs a weight of at least FW_BOLD (700); a weight of 600 stays in wWeight
    // but is not marked bold.
    if (font.lfWeight >= FW_BOLD) m_charFormat.dwEffects |= CFE_BOLD;
    if (font.lfItalic != 0) m_charFormat.dwEffects |= CFE_ITALIC;
    if (font.lfUnderline != 0) m_charFormat.dwEffects |= CFE_UNDERLINE;
    m_charFormat.bCharSet = font.lfCharSet;
    m_charFormat.bPitchAndFamily = font.lfPitchAndFamily;
    lstrcpynW(m_charFormat.szFaceName, font.lfFaceName, LF_FACESIZE);
}

void CTxtWinHost::InitDefaultCharFormat() {
    m_charFormat = {};
    m_charFormat.cbSize = sizeof(m_charFormat);
    LOGFONTW font = {};
    ::GetObjectW(m_control->GetManager()->GetFontById(m_owner->GetFont()), sizeof(font), &font);
    ApplyFont(font);
    m_charFormat.crTextColor = ToColorRef(m_owner->GetTextColor());
    // The mask tells the engine which fields to take; the offset is 0, left there by the reset
    // above.
    m_charFormat.dwMask =
        CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET;
}

void CTxtWinHost::InitDefaultParaFormat() {
    m_paraFormat = {};
    m_paraFormat.cbSize = sizeof(m_paraFormat);
    m_paraFormat.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS |
                          PFM_NUMBERING | PFM_RTLPARA | PFM_OFFSETINDENT;
    m_paraFormat.wAlignment = PFA_LEFT;
    m_paraFormat.cTabCount = 1;
    // 720 twips is half of kTwipsPerInch, so a single tab stop sits at half an inch.
    m_paraFormat.rgxTabs[0] = 720;
}

bool CTxtWinHost::Init(ITextHostOwnerUI* owner, const CREATESTRUCTW* record, const wchar_t* library) {
    m_owner = owner;
    m_control = owner->GetHostControl();
    // This is the reference CreateHost hands out; a failed Init is undone by releasing it.
    m_refCount = 1;
    // Formats, style and bits are set before the engine is created, since the engine reads them
    // through the host's getters.
    InitDefaultCharFormat();
    InitDefaultParaFormat();
    m_dwStyle = ES_MULTILINE;
    SetBit(kRichText, owner->IsRich());
    m_maxLength = owner->GetLimitText();
    if (record != nullptr) {
        m_dwStyle = record->style;
        // Word wrap is switched on only from a record whose style has neither horizontal scrolling
        // style.
        if ((m_dwStyle & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0) m_bits |= kWordWrap;
    }
    // ES_CENTER is checked first, so a style carrying both alignment flags is centred.
    if ((m_dwStyle & ES_CENTER) != 0) {
        m_paraFormat.wAlignment = PFA_CENTER;
    } else if ((m_dwStyle & ES_RIGHT) != 0) {
        m_paraFormat.wAlignment = PFA_RIGHT;
    }
    m_bits |= kInPlaceActive;

    m_library = utility::loadSystemLibrary(library);
    // Each failure from here returns false and leaves what was made so far in members, where the
    // destructor frees it.
    if (m_library == nullptr) return false;
    const auto create = reinterpret_cast<PCreateTextServices>(
        reinterpret_cast<void*>(::GetProcAddress(m_library, "CreateTextServices")));
    if (create == nullptr) return false;
    IUnknown* object = nullptr;
    // The engine is created with this host; the IUnknown it returns is released once ITextServices
    // is held, leaving the host one reference.
    if (FAILED(create(nullptr, this, &object)) || object == nullptr) return false;
    const HRESULT queried = object->QueryInterface(kIidTextServices, reinterpret_cast<void**>(&m_textServices));
    object->Release();
    if (FAILED(queried) || m_textServices == nullptr) return false;
    // The caret is shown only after the engine exists.
    TxShowCaret(TRUE);
    // The record's window name becomes the initial text; if the engine refuses it, Init fails.
    if (record != nullptr && record->lpszName != nullptr && FAILED(m_textServices->TxSetText(record->lpszName))) {
        return false;
    }
    return true;
}

HRESULT CreateHost(ITextHostOwnerUI* owner, const CREATESTRUCTW* record, CTxtWinHost** host, const wchar_t* library) {
    if (host == nullptr) return E_POINTER;
    *host = nullptr;
    // *host stays null on every failure below.
    auto* made = new (std::nothrow) CTxtWinHost;
    if (made == nullptr) return E_FAIL;
    if (!made->Init(owner, record, library)) {
        // Release takes the count from 1 to 0, so the destructor frees the library and any engine
        // that Init made.
        made->Release();
        return E_FAIL;
    }
    *host = made;
    return S_OK;
}

HRESULT CTxtWinHost::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    // Both ids get the ITextHost pointer, with a new reference added for the caller.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIidTextHost)) {
        AddRef();
        *object = static_cast<ITextHost*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CTxtWinHost::AddRef() {
    return ++m_refCount;
}

ULONG CTxtWinHost::Release() {
    const ULONG count = --m_refCount;
    // At zero the host deletes itself, so nothing may touch it after a Release that returned 0.
    if (count == 0) delete this;
    return count;
}

HDC CTxtWinHost::TxGetDC() {
    // The engine draws and measures on the manager's paint DC, which the host does not own.
    return m_control->GetManager()->GetPaintDC();
}

INT CTxtWinHost::TxReleaseDC(HDC /*dc*/) {
    // Nothing is released here, since TxGetDC lends the manager's DC.
    return 1;
}

BOOL CTxtWinHost::TxShowScrollBar(INT bar, BOOL show) {
    CScrollBarUI* vertical = m_control->GetVScrollBar();
    CScrollBarUI* horizontal = m_control->GetHScrollBar();
    // Only exactly TRUE shows a bar; any other value hides it, and a missing bar is skipped.
    if ((bar == SB_VERT || bar == SB_BOTH) && vertical != nullptr) vertical->SetVisible(show == TRUE);
    if ((bar == SB_HORZ || bar == SB_BOTH) && horizontal != nullptr) horizontal->SetVisible(show == TRUE);
    return TRUE;
}

BOOL CTxtWinHost::TxEnableScrollBar(INT bars, INT arrows) {
    // Any arrow state except ESB_DISABLE_BOTH leaves the affected bars visible.
    const bool visible = arrows != ESB_DISABLE_BOTH;
    CScrollBarUI* vertical = m_control->GetVScrollBar();
    CScrollBarUI* horizontal = m_control->GetHScrollBar();
    if (bars == SB_VERT) {
        // Enabling the vertical bar keeps the horizontal one only if it already exists; SB_HORZ
        // mirrors this.
        m_control->EnableScrollBars(true, horizontal != nullptr);
    } else if (bars == SB_HORZ) {
        m_control->EnableScrollBars(vertical != nullptr, true);
    } else if (bars == SB_BOTH) {
        m_control->EnableScrollBars(true, true);
    } else {
        // Any other bar value changes nothing.
        return TRUE;
    }
    // Enabling made the bars that were missing.
    if (bars != SB_HORZ && m_control->GetVScrollBar() != nullptr) m_control->GetVScrollBar()->SetVisible(visible);
    if (bars != SB_VERT && m_control->GetHScrollBar() != nullptr) m_control->GetHScrollBar()->SetVisible(visible);
    return TRUE;
}

BOOL CTxtWinHost::TxSetScrollRange(INT bar, LONG minPos, INT maxPos, BOOL /*redraw*/) {
    CScrollBarUI* target = bar == SB_VERT   ? m_control->GetVScrollBar()
                           : bar == SB_HORZ ? m_control->GetHScrollBar()
                                            : nullptr;
    if (target == nullptr) return TRUE;
    // The bar's range is only what does not fit: an engine range of 0 to 500 in a client 200 high
    // gives 300 and shows the bar, while 0 to 150 hides it.
    const LONG room = bar == SB_VERT ? m_rcClient.bottom - m_rcClient.top : m_rcClient.right - m_rcClient.left;
    const LONG overflow = (maxPos - minPos) - room;
    if (overflow > 0) {
        target->SetVisible(true);
        target->SetScrollRange(overflow);
    } else {
        target->SetVisible(false);
    }
    return TRUE;
}

BOOL CTxtWinHost::TxSetScrollPos(INT bar, INT pos, BOOL /*redraw*/) {
    CScrollBarUI* target = bar == SB_VERT   ? m_control->GetVScrollBar()
                           : bar == SB_HORZ ? m_control->GetHScrollBar()
                                            : nullptr;
    // The engine's position is passed to the bar unchanged.
    if (target != nullptr) target->SetScrollPos(pos, true);
    return TRUE;
}

void CTxtWinHost::TxInvalidateRect(LPCRECT rect, BOOL /*mode*/) {
    // A null rectangle repaints the whole client rectangle.
    m_control->GetManager()->Invalidate(rect != nullptr ? *rect : m_rcClient);
}

void CTxtWinHost::TxViewChange(BOOL /*update*/) {
    // The owner decides whether the change needs a repaint.
    if (m_owner->OnTxViewChanged()) m_control->Invalidate();
}

BOOL CTxtWinHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
    // These sizes are kept so that TxSetCaretPos knows how large a caret to repaint.
    m_caretWidth = width;
    m_caretHeight = height;
    return ::CreateCaret(Window(), bitmap, width, height);
}

BOOL CTxtWinHost::TxShowCaret(BOOL show) {
    // The bit follows the requested state even when ShowCaret or HideCaret fails.
    SetBit(kCaretShown, show != FALSE);
    return show != FALSE ? ::ShowCaret(Window()) : ::HideCaret(Window());
}

BOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) {
    CWindowManagerUI* manager = m_control->GetManager();
    POINT old = {};
    ::GetCaretPos(&old);
    // The old area uses the size the caret had at its last move, so a caret resized since then is
    // still fully covered.
    const RECT oldCaret = {old.x, old.y, old.x + m_lastCaretWidth, old.y + m_lastCaretHeight};
    // In a layered window every move repaints both the old and the new caret area.
    if (manager->IsLayered()) {
        manager->Invalidate(oldCaret);
        manager->Invalidate({x, y, x + m_caretWidth, y + m_caretHeight});
    } else if ((m_bits & kRefreshOldCaret) != 0) {
        manager->Invalidate(oldCaret);
        m_bits &= ~kRefreshOldCaret;
    }
    m_lastCaretWidth = m_caretWidth;
    m_lastCaretHeight = m_caretHeight;
    return ::SetCaretPos(x, y);
}

BOOL CTxtWinHost::TxSetTimer(UINT id, UINT timeout) {
    // The timer belongs to the control through the manager; a single bit stands for all ids and is
    // cleared by any kill.
    m_bits |= kTimerActive;
    return m_control->GetManager()->SetTimer(m_control, id, timeout) ? TRUE : FALSE;
}

void CTxtWinHost::TxKillTimer(UINT id) {
    m_control->GetManager()->KillTimer(m_control, id);
    m_bits &= ~kTimerActive;
}

// Nothing is scrolled in the window.
void CTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {}

void CTxtWinHost::TxSetCapture(BOOL capture) {
    CWindowManagerUI* manager = m_control->GetManager();
    if (capture != FALSE) {
        // Capture goes through the manager, and kCaptured records the last request.
        manager->SetCapture();
    } else {
        manager->ReleaseCapture();
    }
    SetBit(kCaptured, capture != FALSE);
}

void CTxtWinHost::TxSetFocus() {
    m_control->SetFocus();
}

void CTxtWinHost::TxSetCursor(HCURSOR cursor, BOOL /*text*/) {
    ::SetCursor(cursor);
}

BOOL CTxtWinHost::TxScreenToClient(LPPOINT point) {
    return ::ScreenToClient(Window(), point);
}

BOOL CTxtWinHost::TxClientToScreen(LPPOINT point) {
    return ::ClientToScreen(Window(), point);
}

HRESULT CTxtWinHost::TxActivate(LONG* /*oldState*/) {
    return S_OK;
}

HRESULT CTxtWinHost::TxDeactivate(LONG /*newState*/) {
    return S_OK;
}

// The pixel rectangle last given to SetClientRect, which a resize request also changes.
HRESULT CTxtWinHost::TxGetClientRect(LPRECT rect) {
    *rect = m_rcClient;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT rect) {
    *rect = {};
    return S_OK;
}

HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) {
    *format = reinterpret_cast<const CHARFORMATW*>(&m_charFormat);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) {
    *format = &m_paraFormat;
    return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int index) {
    return ::GetSysColor(index);
}

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) {
    *style = (m_bits & kTransparent) != 0 ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* length) {
    *length = static_cast<DWORD>(m_maxLength);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* scrollBars) {
    *scrollBars = m_dwStyle & kScrollBarStyles;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(TCHAR* c) {
    *c = m_passwordChar;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* pos) {
    *pos = m_acceleratorPos;
    return S_OK;
}

// In HIMETRIC, set by SetClientRect or SetExtent.
HRESULT CTxtWinHost::TxGetExtent(LPSIZEL extent) {
    *extent = m_sizelExtent;
    return S_OK;
}

// Format changes reported by the engine are not copied into the host's defaults.
HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMATW* /*format*/) {
    return S_OK;
}

HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT* /*format*/) {
    return S_OK;
}

HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
    DWORD answer = 0;
    if ((m_dwStyle & ES_MULTILINE) != 0) answer |= TXTBIT_MULTILINE;
    if ((m_bits & kRichText) != 0) answer |= TXTBIT_RICHTEXT;
    if ((m_dwStyle & ES_READONLY) != 0) answer |= TXTBIT_READONLY;
    if ((m_dwStyle & ES_PASSWORD) != 0) answer |= TXTBIT_USEPASSWORD;
    // The selection is hidden unless the style carries ES_NOHIDESEL.
    if ((m_dwStyle & ES_NOHIDESEL) == 0) answer |= TXTBIT_HIDESELECTION;
    if ((m_bits & kAutoWordSel) != 0) answer |= TXTBIT_AUTOWORDSEL;
    if ((m_bits & kWordWrap) != 0) answer |= TXTBIT_WORDWRAP;
    if ((m_bits & kAllowBeep) != 0) answer |= TXTBIT_ALLOWBEEP;
    if ((m_bits & kSaveSelection) != 0) answer |= TXTBIT_SAVESELECTION;
    *bits = answer & mask;
    return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD code, void* data) {
    // A resize keeps the client's top-left corner and takes the requested width and height: client
    // {10, 20, …} with rc right 300 and bottom 80 becomes {10, 20, 310, 100}. It is not passed on
    // to the owner.
    if (code == EN_REQUESTRESIZE) {
        const auto* request = static_cast<const REQRESIZE*>(data);
        RECT client = m_rcClient;
        client.right = client.left + request->rc.right;
        client.bottom = client.top + request->rc.bottom;
        SetClientRect(client);
        return S_OK;
    }
    // Every other notification goes to the owner.
    m_owner->OnTxNotify(code, data);
    return S_OK;
}

HIMC CTxtWinHost::TxImmGetContext() {
    // No input context is handed to the engine.
    return nullptr;
}

void CTxtWinHost::TxImmReleaseContext(HIMC /*context*/) {}

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* width) {
    *width = m_selBarWidth;
    return S_OK;
}

void CTxtWinHost::SetClientRect(const RECT& rect) {
    m_rcClient = rect;
    const HDC dc = m_control->GetManager()->GetPaintDC();
    const int dpiX = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSX) : USER_DEFAULT_SCREEN_DPI;
    // The extent is in HIMETRIC, 2540 per inch: 96 pixels at 96 dpi give 2540.
    m_sizelExtent.cx = ::MulDiv(rect.right - rect.left, kHimetricPerInch, dpiX > 0 ? dpiX : USER_DEFAULT_SCREEN_DPI);
    m_sizelExtent.cy = ::MulDiv(rect.bottom - rect.top, kHimetricPerInch, PixelsPerInchY(dc));
    // The engine is told the view changed so it lays out again for the new rectangle.
    Announce(TXTBIT_VIEWINSETCHANGE, TXTBIT_VIEWINSETCHANGE);
}

void CTxtWinHost::SetExtent(SIZEL extent) {
    m_sizelExtent = extent;
    Announce(TXTBIT_EXTENTCHANGE, TXTBIT_EXTENTCHANGE);
}

void CTxtWinHost::LimitText(LONG length) {
    // Zero or a negative length becomes 32767.
    m_maxLength = length > 0 ? length : kDefaultMaxLength;
    Announce(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
}

void CTxtWinHost::SetFont(HFONT font) {
    // A null font leaves the character format as it was and tells the engine nothing.
    if (font == nullptr) return;
    LOGFONTW logFont = {};
    ::GetObjectW(font, sizeof(logFont), &logFont);
    ApplyFont(logFont);
    Announce(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetColor(uint32_t argb) {
    m_charFormat.crTextColor = ToColorRef(argb);
    Announce(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetDefaultAlign(WORD alignment) {
    m_paraFormat.wAlignment = alignment;
    Announce(TXTBIT_PARAFORMATCHANGE, 0);
}

void CTxtWinHost::SetDefaultLeftIndent(LONG indent) {
    m_paraFormat.dxOffset = indent;
    Announce(TXTBIT_PARAFORMATCHANGE, 0);
}

void CTxtWinHost::SetDisabled(bool on) {
    // Colour and disabled are added to the mask, and automatic colour is switched on in both
    // cases.
    m_charFormat.dwMask |= CFM_COLOR | CFM_DISABLED;
    m_charFormat.dwEffects |= CFE_AUTOCOLOR;
    m_charFormat.dwEffects = on ? (m_charFormat.dwEffects | CFE_DISABLED) : (m_charFormat.dwEffects & ~CFE_DISABLED);
    Announce(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetTransparent(bool on) {
    SetBit(kTransparent, on);
    Announce(TXTBIT_BACKSTYLECHANGE, 0);
}

void CTxtWinHost::SetReadOnly(bool on) {
    // Read-only is kept in the style, so TxGetPropertyBits reports it as well.
    m_dwStyle = on ? (m_dwStyle | ES_READONLY) : (m_dwStyle & ~ES_READONLY);
    Announce(TXTBIT_READONLY, on ? TXTBIT_READONLY : 0);
}

void CTxtWinHost::SetRichTextFlag(bool on) {
    SetBit(kRichText, on);
    Announce(TXTBIT_RICHTEXT, on ? TXTBIT_RICHTEXT : 0);
}

void CTxtWinHost::SetWordWrap(bool on) {
    Announce(TXTBIT_WORDWRAP, on ? TXTBIT_WORDWRAP : 0);
}

void CTxtWinHost::SetAllowBeep(bool on) {
    Announce(TXTBIT_ALLOWBEEP, on ? TXTBIT_ALLOWBEEP : 0);
}

void CTxtWinHost::SetSaveSelection(bool on) {
    SetBit(kSaveSelection, on);
    Announce(TXTBIT_SAVESELECTION, on ? TXTBIT_SAVESELECTION : 0);
}

void CTxtWinHost::SetAcceleratorPos(LONG pos) {
    m_acceleratorPos = pos;
    Announce(TXTBIT_SHOWACCELERATOR, 0);
}

wchar_t CTxtWinHost::SetPasswordChar(wchar_t c) {
    const wchar_t previous = m_passwordChar;
    m_passwordChar = c;
    // Any nonzero character switches password use on, and 0 switches it off.
    Announce(TXTBIT_USEPASSWORD, c != 0 ? TXTBIT_USEPASSWORD : 0);
    return previous;
}

LONG CTxtWinHost::SetSelectionBarWidth(LONG width) {
    const LONG previous = m_selBarWidth;
    m_selBarWidth = width;
    // ES_SELECTIONBAR follows the width: any nonzero width sets it.
    m_dwStyle = width != 0 ? (m_dwStyle | ES_SELECTIONBAR) : (m_dwStyle & ~ES_SELECTIONBAR);
    Announce(TXTBIT_SELBARCHANGE, TXTBIT_SELBARCHANGE);
    return previous;
}

HRESULT CTxtWinHost::OnTxInPlaceActivate(const RECT* rect) {
    // The bit is set before the call and cleared again if activation fails.
    m_bits |= kInPlaceActive;
    const HRESULT result = m_textServices->OnTxInPlaceActivate(rect);
    if (FAILED(result)) m_bits &= ~kInPlaceActive;
    return result;
}

HRESULT CTxtWinHost::OnTxInPlaceDeactivate() {
    const HRESULT result = m_textServices->OnTxInPlaceDeactivate();
    // The bit is cleared only when the engine deactivated successfully.
    if (SUCCEEDED(result)) m_bits &= ~kInPlaceActive;
    return result;
}

bool CTxtWinHost::HandleSetCursor(const RECT* rect, POINT point) {
    const RECT& area = rect != nullptr ? *rect : m_rcClient;
    // A point outside the area returns false without asking the engine.
    if (!::PtInRect(&area, point)) return false;
    // The engine gets the given rectangle, m_rcClient when inactive, or null when active without
    // one.
    const RECT* client = rect != nullptr ? rect : ((m_bits & kInPlaceActive) == 0 ? &m_rcClient : nullptr);
    m_textServices->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, m_control->GetManager()->GetPaintDC(),
                                  nullptr, client, point.x, point.y);
    return true;
}

}  // namespace Weft
