#pragma once

#include <windows.h>

#include <dwrite.h>
#include <imm.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <wrl/client.h>

#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/edit/automation_value.h"

namespace Weft {

// The toolkit's text box without a child window of its own: text, caret,
// selection and placeholder are drawn inside the control, and the window's
// input reaches it as control events. Single-line or wrapping multi-line,
// with a password mask, character filters, a length limit, a pattern the
// whole text must match, an application filter that sees every change, undo
// and redo, the clipboard and an input-method window that follows the caret.
// Positions are UTF-16 unit indexes into the text. UI thread only.
class CSimpleEdit : public CLabelUI, public IAutomationValueUI {
public:
    // Where a change comes from, as the input filter sees it.
    enum InputKind : int { kInputTyped = 0, kInputPasted = 1, kInputApi = 3 };

    // One undo or redo record.
    struct EditState {
        std::wstring text;
        uint32_t caret = 0;
        uint32_t selStart = 0;
        uint32_t selEnd = 0;
    };

    // What the input filter is told about a change: the text before it and
    // the range of that text the change replaces.
    struct EditFilterContext {
        const std::wstring* currentText = nullptr;
        uint32_t replaceStart = 0;
        uint32_t replaceEnd = 0;
        int kind = kInputTyped;
    };
    // Sees the text a change would leave and may rewrite it; false refuses the change.
    using InputFilter = std::function<bool(std::wstring& candidate, const EditFilterContext& context)>;

    // One laid-out line of a multi-line edit; the length counts the '\n' that ends it.
    struct LineRecord {
        uint32_t start = 0;
        uint32_t length = 0;
        int y = 0;
        int height = 0;
        bool operator==(const LineRecord& other) const = default;
    };

    // Milliseconds of a steady clock; two presses are a double click by it.
    using Clock = std::function<uint64_t()>;

    static constexpr UINT kCaretTimerId = 1001;
    static constexpr int kHistoryLimit = 50;
    static constexpr size_t kPasteLimit = 1024;

    CSimpleEdit();
    ~CSimpleEdit() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    CWeftString GetText() const override;
    void SetText(const wchar_t* text) override;
    void SetEnabled(bool enabled) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;
    uint32_t GetBorderColor() const override;

    // Empty in password mode, so that assistive tools never read a password.
    CWeftString GetValue() override;
    void SetValue(const wchar_t* value) override;
    bool IsReadOnly() override { return m_readOnly; }

    void SetReadOnly(bool readOnly);
    bool IsPasswordMode() const { return m_password; }
    void SetPasswordMode(bool password);
    wchar_t GetPasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(wchar_t mask);
    void SetAutoSelAll(bool on) { m_autoSelAll = on; }
    void SetMultiLine(bool multiLine);
    void SetWantReturn(bool wantReturn);
    int GetMaxChar() const { return m_maxChar; }
    void SetMaxChar(int maxChar) { m_maxChar = maxChar; }
    void SetNumberOnly(bool on) { m_numberOnly = on; }
    void SetAlphaOnly(bool on) { m_alphaOnly = on; }
    void SetIntegerOnly(bool on) { m_integerOnly = on; }
    void SetDigitOnly(bool on) { m_digitOnly = on; }

    void SetSelectedBkColor(uint32_t color);
    void SetSelectedTextColor(uint32_t color);
    void SetCaretColor(uint32_t color);
    void SetHotBorderColor(uint32_t color);
    void SetTipColor(uint32_t color) { m_tipColor = color; }
    void SetFocusedTextColor(uint32_t color);
    void SetHotTextColor(uint32_t color);
    const CWeftString& GetTipText() const { return m_tipText; }
    void SetTipText(const wchar_t* text) { m_tipText = text; }
    const CWeftString& GetNormalImage() const { return m_images.normal.attributeString; }
    void SetNormalImage(const wchar_t* image);
    const CWeftString& GetHotImage() const { return m_images.hot.attributeString; }
    void SetHotImage(const wchar_t* image);
    const CWeftString& GetFocusedImage() const { return m_images.focused.attributeString; }
    void SetFocusedImage(const wchar_t* image);
    const CWeftString& GetDisabledImage() const { return m_images.disabled.attributeString; }
    void SetDisabledImage(const wchar_t* image);
    const CWeftString& GetStandardImage() const { return m_images.standard.attributeString; }
    void SetStandardImage(const wchar_t* image);

    void SetInputFilter(InputFilter filter) { m_inputFilter = std::move(filter); }
    void ClearInputFilter() { m_inputFilter = nullptr; }
    // An empty pattern, or one that does not compile, enforces nothing.
    void SetInputPattern(const wchar_t* pattern);

    // The selection with its ends in order.
    void GetSel(uint32_t& start, uint32_t& end) const;
    // The selection's ends as stored: the anchor may come last.
    void GetSelStored(uint32_t& start, uint32_t& end) const;
    CWeftString GetSelText() const;
    // An end that is negative or past the text selects up to the end.
    void SetSel(int start, int end);
    void SelectAll();
    void CollapseSelection();
    uint32_t GetCaret() const { return m_caret; }
    void ReplaceSel(const wchar_t* text);
    void InsertChar(wchar_t unit);
    void DeleteSelection();
    void DeleteCharAt(uint32_t pos);
    void Undo();
    void Redo();
    void Copy();
    void Cut();
    void Paste();
    bool IsTextAcceptable(const wchar_t* text) const;
    // The text as drawn: one mask character per unit in password mode.
    std::wstring GetDisplayText() const;
    void StartCaretTimer();
    void StopCaretTimer();
    void ToggleCaret();
    bool IsCaretVisible() const { return m_caretVisible; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Geometry, measured with the engine that draws.
    int GetLineHeight() const;
    int GetCaretWidth() const;
    RECT GetTextArea() const { return TextRect(); }
    int GetTextAreaWidth() const;
    int GetTextAreaHeight() const;
    // The lines, laid out again when stale.
    const std::vector<LineRecord>& GetLines();
    // (line, column) of a position; line -1 when no line holds it.
    std::pair<int, uint32_t> LineFromPos(uint32_t pos);
    uint32_t PosFromLineColumn(int line, int column);
    // Points relative to the control's top-left corner.
    uint32_t HitTestSingleLine(int x);
    uint32_t HitTestMultiLine(int x, int y);
    uint32_t SnapToCluster(uint32_t pos, bool forward);
    uint32_t NextCharPos(uint32_t pos);
    uint32_t PrevCharPos(uint32_t pos);
    int GetCaretX() const { return m_caretX; }
    int GetCaretY() const { return m_caretY; }
    int GetScrollX() const { return m_scrollX; }
    int GetScrollY() const { return m_scrollY; }

private:
    // Measuring rectangles are this wide, so that no text wraps in them.
    static constexpr int kMeasureWidth = 10000;

    struct Insertion {
        std::wstring candidate;
        uint32_t start = 0;
        uint32_t end = 0;
    };

    bool IsCharAllowed(wchar_t unit) const;
    bool ValidateText(const std::wstring& candidate) const;
    void CutToMaxChar(std::wstring& text) const;
    bool PrepareInsert(const std::wstring& newText, int kind, Insertion& insertion);
    bool InsertText(const std::wstring& newText, int kind);
    // Erases [start, end) as one recorded change; the caret lands at start.
    void EraseRange(uint32_t start, uint32_t end);
    void PushUndo();
    void ClearRedo() { m_redoHistory.clear(); }
    // Moves the newest record of `from` into the edit, the current state to `to`.
    void RestoreHistory(std::vector<EditState>& from, std::vector<EditState>& to);
    // After every change of the text: layout caches, the label's copy, "textchanged".
    void TextChanged();
    void Notify(const wchar_t* type);
    void SelectWordAt(uint32_t pos);
    void SetStateBit(uint32_t bit, bool on);

    void OnKeyDown(const ControlEvent& event);
    bool OnCtrlKey(wchar_t key, bool shift);
    void OnEnter(bool shift, bool ctrl);
    void OnChar(wchar_t unit);
    void OnButtonDown(const ControlEvent& event);
    void OnMouseMove(const ControlEvent& event);
    void OnWheel(const ControlEvent& event);
    void OnSetFocus();
    void OnKillFocus();
    uint32_t HitTest(POINT point, bool forward);

    // Width of d[begin, end) measured in a rectangle `height` high; 0 without a paint DC.
    int MeasureRange(const std::wstring& d, size_t begin, size_t end, int height) const;
    bool CanMeasure() const;
    void LayoutLines();
    void EnsureLines();
    void InvalidateTextLayout();
    void EnsureTextLayout();
    void EnsureClusters();
    void SnapSelectionToClusters();
    // The end of the line without its final '\n'.
    uint32_t LineEnd(const LineRecord& line) const;
    // The longest prefix of d[start, end) whose width is at most `x`.
    uint32_t FitPrefix(const std::wstring& d, uint32_t start, uint32_t end, int x, int height) const;
    void MoveCaretTo(uint32_t caret, bool extend);
    void MoveCaretHorizontal(bool left, bool extend);
    void MoveCaretHomeEnd(bool home, bool extend);
    void MoveCaretVertical(bool up, bool extend);
    void MoveCaretPage(bool up, bool extend);
    void MoveCaretToLine(int target, bool extend);
    void MeasureTextWidth();
    void UpdateCaretPos();
    void UpdateCaretPosMultiLine();
    void EnsureCaretVisible();
    void OnTextEdited();
    void OnCaretMoved();
    void UpdateImeWindow();
    // Native conversion on, no-conversion and symbol modes off: always, or
    // only when one of those two modes is on.
    static void PreferNativeConversion(HIMC context, bool always);
    bool ContainsPoint(POINT point) const;
    uint32_t TextColorNow() const;
    // The selection in order, widened to whole clusters outside password mode.
    std::pair<uint32_t, uint32_t> SelectionToPaint();
    // One line of text from x: the part before the selection, the selection on
    // its fill, the rest; `selStart` == `selEnd` draws it whole.
    void PaintRun(HDC dc,
                  const std::wstring& d,
                  uint32_t begin,
                  uint32_t end,
                  uint32_t selStart,
                  uint32_t selEnd,
                  RECT rect,
                  UINT style,
                  uint32_t color);
    void PaintMultiLineText(HDC dc, const RECT& rect, uint32_t color);
    void PaintCaret(HDC dc);

    std::wstring m_text;
    uint32_t m_selStart = 0;
    uint32_t m_selEnd = 0;
    uint32_t m_caret = 0;
    bool m_readOnly = false;
    bool m_hot = false;
    uint32_t m_stateFlags = 0;
    bool m_password = false;
    wchar_t m_passwordChar = L'*';
    bool m_autoSelAll = false;
    bool m_multiLine = false;
    bool m_wantReturn = true;
    bool m_caretVisible = true;
    UINT m_caretTimerId = 0;
    bool m_dragging = false;
    uint32_t m_dragAnchor = 0;
    uint32_t m_keyboardAnchor = 0;
    uint32_t m_selectedBkColor = 0xFF0078D4;
    uint32_t m_selectedTextColor = 0xFFFFFFFF;
    uint32_t m_caretColor = 0xFFFFFFFF;
    uint32_t m_hotBorderColor = 0;
    uint32_t m_tipColor = 0xFF808080;
    uint32_t m_focusedTextColor = 0;
    uint32_t m_hotTextColor = 0;
    CWeftString m_tipText;
    StateImages m_images;

    int m_textWidth = 0;
    int m_caretX = 0;
    int m_caretY = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    std::vector<LineRecord> m_lines;
    bool m_linesDirty = true;
    int m_preferredX = 0;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> m_textLayout;
    // The running sums of the cluster lengths: every position the caret may stop at but 0.
    std::vector<uint32_t> m_clusterEnds;
    bool m_layoutDirty = true;
    bool m_clustersDirty = true;

    std::vector<EditState> m_undoHistory;
    std::vector<EditState> m_redoHistory;
    int m_maxChar = -1;
    bool m_numberOnly = false;
    bool m_alphaOnly = false;
    bool m_integerOnly = false;
    bool m_digitOnly = false;
    CWeftString m_inputPattern;
    std::wregex m_inputRegex;
    bool m_patternValid = false;
    InputFilter m_inputFilter;
    Clock m_clock;
    uint64_t m_lastClickTime = 0;
    uint32_t m_lastClickPos = 0;
    bool m_noDoubleClick = true;
};

}  // namespace Weft
