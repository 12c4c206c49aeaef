#pragma once

#include <windows.h>

#include <ole2.h>
#include <richedit.h>
#include <textserv.h>

#include <cstdint>

#include "toolkit/controls/edit/text_host_owner.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/core/window_manager/message_filter.h"

namespace Weft {

class CTxtWinHost;

// A multi-line rich text box without a window of its own: the system's
// window-less rich text engine edits, CTxtWinHost lends it the window, and
// the window's raw input reaches the engine through this control's message
// filter. The engine's change becomes "textchanged", Enter may become
// "return", its other notifications go to the window as WM_NOTIFY. Without an
// engine the control is an empty container whose engine commands do nothing.
// UI thread only.
class CRichEditUI : public CContainerUI, public IMessageFilterUI, public ITextHostOwnerUI {
public:
    // The caret blink timer of layered windows.
    static constexpr UINT kCaretTimerId = 20;

    CRichEditUI();
    ~CRichEditUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    CWeftString GetText() const override;
    void SetText(const wchar_t* text) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void DoInit() override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;
    void SetScrollPos(SIZE position) override;
    void ScrollLineUp() override;
    void ScrollLineDown() override;
    void ScrollPageUp() override;
    void ScrollPageDown() override;
    void ScrollToTop() override;
    void ScrollToBottom() override;
    void ScrollLineLeft() override;
    void ScrollLineRight() override;
    void ScrollPageLeft() override;
    void ScrollPageRight() override;
    void ScrollToLeftEnd() override;
    void ScrollToRightEnd() override;

    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // Enter (with Ctrl when wantCtrlReturn is off) becomes "return" unless
    // the text wants it; everything else goes to the engine. S_FALSE without one.
    virtual HRESULT TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool OnTxViewChanged() override;
    void OnTxNotify(DWORD code, void* data) override;
    CContainerUI* GetHostControl() override { return this; }

    bool IsWantTab() const { return m_bWantTab; }
    void SetWantTab(bool on) { m_bWantTab = on; }
    bool IsWantReturn() const { return m_bWantReturn; }
    void SetWantReturn(bool on) { m_bWantReturn = on; }
    bool IsWantCtrlReturn() const { return m_bWantCtrlReturn; }
    void SetWantCtrlReturn(bool on) { m_bWantCtrlReturn = on; }
    bool IsTransparent() const { return m_bTransparent; }
    void SetTransparent(bool on);
    bool IsRich() const override { return m_bRich; }
    void SetRich(bool on);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool on);
    bool GetWordWrap() const { return m_bWordWrap; }
    void SetWordWrap(bool on);
    int GetFont() const override { return m_iFont; }
    void SetFont(int fontId);
    // A font of its own, asked before the engine exists, is given to it then.
    void SetFont(const wchar_t* face, int size, bool bold, bool underline, bool italic);
    LONG GetWinStyle() const { return m_lTwhStyle; }
    void SetWinStyle(LONG style) { m_lTwhStyle = style; }
    uint32_t GetTextColor() const override { return m_dwTextColor; }
    void SetTextColor(uint32_t argb);
    int GetLimitText() const override { return m_iLimitText; }
    void SetLimitText(int count);
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT padding);
    void SetScaledTextPadding(RECT padding);
    void RescaleTextPadding();
    // Null without an engine or when it has none.
    IDropTarget* GetDropTarget();
    // Null without an engine.
    CTxtWinHost* GetHost() const { return m_pTwh; }

    // Engine commands; without an engine they send nothing and answer 0,
    // false or an empty text.
    long GetTextLength(DWORD flags = GTL_DEFAULT) const;
    bool GetModify() const;
    void SetModify(bool on = true) const;
    void GetSel(CHARRANGE& range) const;
    void GetSel(long& start, long& end) const;
    int SetSel(CHARRANGE& range);
    int SetSel(long start, long end);
    void SetSelAll() { SetSel(0, -1); }
    void SetSelNone() { SetSel(-1, 0); }
    void ReplaceSel(const wchar_t* text, bool canUndo);
    int InsertText(long position, const wchar_t* text, bool canUndo = false);
    int AppendText(const wchar_t* text, bool canUndo = false);
    CWeftString GetSelText() const;
    // -1 or an end past the text stands for its end; a reversed range is empty.
    CWeftString GetTextRange(long start, long end) const;
    WORD GetSelectionType() const;
    bool GetZoom(int& numerator, int& denominator) const;
    // Either value above 64 (or negative) is refused without asking the engine.
    bool SetZoom(int numerator, int denominator);
    bool SetZoomOff();
    bool GetAutoURLDetect() const;
    bool SetAutoURLDetect(bool on = true);
    DWORD GetEventMask() const;
    DWORD SetEventMask(DWORD mask);
    bool EnableDropAndLinkEvents(bool enable);
    DWORD GetDefaultCharFormat(CHARFORMAT2W& format) const;
    bool SetDefaultCharFormat(CHARFORMAT2W& format);
    DWORD GetSelectionCharFormat(CHARFORMAT2W& format) const;
    bool SetSelectionCharFormat(CHARFORMAT2W& format);
    bool SetWordCharFormat(CHARFORMAT2W& format);
    DWORD GetParaFormat(PARAFORMAT2& format) const;
    bool SetParaFormat(PARAFORMAT2& format);
    bool Undo();
    bool Redo();
    void EmptyUndoBuffer();
    UINT SetUndoLimit(UINT limit);
    long StreamIn(int format, EDITSTREAM& stream);
    long StreamOut(int format, EDITSTREAM& stream);
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    void HideSelection(bool hide = true, bool changeStyle = false);
    void ScrollCaret();
    int GetLineCount() const;
    // At most `maxChars` characters, 1 to 65535: the count travels in 16 bits.
    CWeftString GetLine(int line, int maxChars) const;
    int LineIndex(int line = -1) const;
    int LineLength(int charIndex = -1) const;
    long LineFromChar(long charIndex) const;
    bool LineScroll(int lines, int chars = 0);
    POINT PosFromChar(UINT charIndex) const;
    int CharFromPos(POINT point) const;

private:
    // The engine's answer, 0 without an engine.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // The engine's natural text height for `width`.
    LONG NaturalHeight(LONG width) const;
    // The caret of layered windows blinks: its rectangle is repainted where
    // the control and its ancestors show it.
    void BlinkCaret();
    bool FilterMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void PlaceImeComposition();
    // The vertical bar's position after a scroll the engine was asked for:
    // plain text does not always report it, so it is kept from going back.
    bool TracksPlainScroll() const;
    // The container's scrolling is the engine's.
    void Scroll(UINT message, WPARAM code);

    CTxtWinHost* m_pTwh = nullptr;
    bool m_bVScrollBarFixing = false;
    bool m_bWantTab = true;
    bool m_bWantReturn = true;
    bool m_bWantCtrlReturn = true;
    bool m_bTransparent = true;
    bool m_bRich = true;
    bool m_bReadOnly = false;
    bool m_bWordWrap = false;
    uint32_t m_dwTextColor = 0;
    int m_iFont = -1;
    int m_iLimitText = 0x7FFF;
    LONG m_lTwhStyle = ES_MULTILINE;
    bool m_bDrawCaret = true;
    bool m_bInited = false;
    RECT m_rcTextPaddingRaw = {};
    RECT m_rcTextPadding = {};
};

}  // namespace Weft
