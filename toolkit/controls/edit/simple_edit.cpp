/*
 * A text edit control that keeps its own text, caret and selection, and lets the label base it
 * derives from hold a copy of the text. Inserted text takes one path: units refused by the
 * only-flags are dropped, the rest are cut to maxchar, offered to an optional input filter and
 * checked against the length and an optional regex before text, caret and selection change. Each
 * accepted edit pushes the prior state onto a bounded undo history and clears redo, and
 * TextChanged then refreshes the label copy and layout and sends "textchanged". DoEvent routes
 * keyboard, mouse, focus and timer events. The caret blink runs on a window manager timer that
 * focus starts and that kill focus, disabling and destruction stop.
 */
#include "toolkit/controls/edit/simple_edit.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>

#include "foundation/log/log.h"
#include "toolkit/controls/control_state.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Two presses this close in time at one position make a double click.
constexpr uint64_t kDoubleClickMs = 300;
// Each tick of the caret timer toggles visibility, so the caret shows for 500 ms and hides for 500
// ms.
constexpr UINT kCaretBlinkMs = 500;

// The edit's own attributes read "1" as true as well.
bool EditFlag(const wchar_t* value) {
    // Case-sensitive: "TRUE", "yes" and any other value read as false.
    return wcscmp(value, L"true") == 0 || wcscmp(value, L"1") == 0;
}

// Word units for double-click selection: ASCII letters, digits, underscore and the units 0x4E00 to
// 0x9FFF; spaces, punctuation and other letters such as 'é' end a word.
bool IsWordChar(wchar_t unit) {
    return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z') || (unit >= L'0' && unit <= L'9') ||
           unit == L'_' || (unit >= 0x4E00 && unit <= 0x9FFF);
}

// Erases from the front, so the newest kHistoryLimit states survive; with a limit of 3 and 5
// entries, the 2 oldest go.
void TrimHistory(std::vector<CSimpleEdit::EditState>& history) {
    if (history.size() > static_cast<size_t>(CSimpleEdit::kHistoryLimit)) {
        history.erase(history.begin(), history.end() - CSimpleEdit::kHistoryLimit);
    }
}

// Stores a setting; false when it had the value already.
template <typename T>
bool Store(T& field, T value) {
    // Setters call Invalidate only on a true result, so storing an unchanged value repaints
    // nothing.
    if (field == value) return false;
    field = value;
    return true;
}

// The clipboard belongs to the window while the edit writes it: Win32 lets
// SetClipboardData fail after EmptyClipboard without an owner.
HWND ClipboardOwner(CWindowManagerUI* manager) {
    return manager != nullptr ? manager->GetPaintWindow() : nullptr;
}

}  // namespace

// The clock gives milliseconds and only times double clicks. Colors are ARGB: opaque black text on
// opaque white.
CSimpleEdit::CSimpleEdit() : m_clock([] { return static_cast<uint64_t>(::GetTickCount64()); }) {
    m_dwTextColor = 0xFF000000;
    m_dwBackColor = 0xFFFFFFFF;
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER;
    SetTextPadding({4, 4, 4, 4});
}

// Stops the timer so the window manager keeps no timer for a deleted control; StopCaretTimer does
// nothing without a manager.
CSimpleEdit::~CSimpleEdit() {
    StopCaretTimer();
}

const wchar_t* CSimpleEdit::GetControlClass() const {
    return L"CSimpleEdit";
}

void* CSimpleEdit::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"CSimpleEdit") == 0) return this;
    // The cast adjusts the pointer to the IAutomationValueUI base, so the caller can use the
    // result as that interface rather than as this.
    if (name != nullptr && wcscmp(name, L"IAutomationValue") == 0) return static_cast<IAutomationValueUI*>(this);
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CSimpleEdit::GetControlFlags() const {
    // Asks for the set-cursor event that DoEvent answers with an arrow or an I-beam.
    return kFlagSetCursor;
}

CWeftString CSimpleEdit::GetText() const {
    return CWeftString(m_text.c_str());
}

CWeftString CSimpleEdit::GetValue() {
    // Automation reads nothing in password mode, while GetText still returns the real text.
    return m_password ? CWeftString() : GetText();
}

void CSimpleEdit::SetValue(const wchar_t* value) {
    SetText(value);
}

// Null text means empty. Example: numberonly, maxchar 4 and "-12.5x" give "-12.5" after filtering,
// then "-12." after cutting. The filter sees the whole current text as the range (0 to size) and
// may rewrite the candidate, which is cut again. No undo state is pushed and both histories stay.
void CSimpleEdit::SetText(const wchar_t* text) {
    std::wstring candidate;
    for (const wchar_t* unit = text; unit != nullptr && *unit != L'\0'; ++unit) {
        if (IsCharAllowed(*unit)) candidate += *unit;
    }
    CutToMaxChar(candidate);
    if (m_inputFilter) {
        const EditFilterContext context{&m_text, 0, static_cast<uint32_t>(m_text.size()), kInputApi};
        if (!m_inputFilter(candidate, context)) return;
        CutToMaxChar(candidate);
    }
    if (!ValidateText(candidate)) return;
    CLabelUI::SetText(candidate.c_str());
    m_text = std::move(candidate);
    // The selection collapses at the caret, so that typing goes where the caret shows.
    m_caret = m_selStart = m_selEnd = static_cast<uint32_t>(m_text.size());
    TextChanged();
    Invalidate();
}

void CSimpleEdit::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        // Disabling replaces every state bit with kStateDisabled, and also drops hot and focus and
        // stops the blink; enabling clears only that bit, so hot and focus return with the next
        // enter and focus events.
        m_stateFlags = kStateDisabled;
        m_bFocused = false;
        m_hot = false;
        StopCaretTimer();
    } else {
        m_stateFlags &= ~kStateDisabled;
    }
    Invalidate();
}

void CSimpleEdit::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // Null name or value is ignored; names not listed here go to the label.
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"readonly") {
        SetReadOnly(EditFlag(value));
    } else if (n == L"numberonly") {
        m_numberOnly = EditFlag(value);
    } else if (n == L"password") {
        m_password = EditFlag(value);
    } else if (n == L"passwordchar") {
        // Only the value's first unit becomes the mask.
        if (*value != L'\0') SetPasswordChar(*value);
    } else if (n == L"autoselall") {
        m_autoSelAll = EditFlag(value);
    } else if (n == L"multiline") {
        SetMultiLine(EditFlag(value));
    } else if (n == L"wantreturn" || n == L"enternewline") {
        SetWantReturn(EditFlag(value));
    } else if (n == L"maxchar") {
        // _wtoi reads non-numeric text as 0, which allows no text at all; -1 is the value
        // PrepareInsert and ValidateText treat as no limit.
        m_maxChar = _wtoi(value);
    } else if (n == L"normalimage") {
        SetNormalImage(value);
    } else if (n == L"hotimage") {
        SetHotImage(value);
    } else if (n == L"focusedimage") {
        SetFocusedImage(value);
    } else if (n == L"disabledimage") {
        SetDisabledImage(value);
    } else if (n == L"standardimage") {
        SetStandardImage(value);
    } else if (n == L"caretcolor") {
        SetCaretColor(ReadHexColor(value));
    } else if (n == L"hotbordercolor") {
        SetHotBorderColor(ReadHexColor(value));
    } else if (n == L"tiptext") {
        m_tipText = value;
    } else if (n == L"tipcolor") {
        m_tipColor = ReadHexColor(value);
    } else if (n == L"selectedbkcolor") {
        SetSelectedBkColor(ReadHexColor(value));
    } else if (n == L"selectedtextcolor") {
        SetSelectedTextColor(ReadHexColor(value));
    } else if (n == L"focusedtextcolor") {
        SetFocusedTextColor(ReadHexColor(value));
    } else if (n == L"hottextcolor") {
        SetHotTextColor(ReadHexColor(value));
    } else if (n == L"alphaonly") {
        m_alphaOnly = EditFlag(value);
    } else if (n == L"integeronly") {
        m_integerOnly = EditFlag(value);
    } else if (n == L"digitonly") {
        m_digitOnly = EditFlag(value);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CSimpleEdit::SetReadOnly(bool readOnly) {
    if (Store(m_readOnly, readOnly)) Invalidate();
}

void CSimpleEdit::SetPasswordMode(bool password) {
    if (Store(m_password, password)) Invalidate();
}

void CSimpleEdit::SetPasswordChar(wchar_t mask) {
    if (Store(m_passwordChar, mask)) Invalidate();
}

void CSimpleEdit::SetWantReturn(bool wantReturn) {
    m_wantReturn = wantReturn;
}

void CSimpleEdit::SetMultiLine(bool multiLine) {
    if (!Store(m_multiLine, multiLine)) return;
    // Multi-line drops single-line and vertical centring and adds word breaking; single line does
    // the reverse.
    m_uTextStyle = multiLine ? ((m_uTextStyle & ~(DT_SINGLELINE | DT_VCENTER)) | DT_WORDBREAK)
                             : ((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER);
    // Line breaks depend on the draw flags, so the line cache and the layout must be rebuilt.
    m_linesDirty = true;
    InvalidateTextLayout();
    Invalidate();
}

void CSimpleEdit::SetSelectedBkColor(uint32_t color) {
    if (Store(m_selectedBkColor, color)) Invalidate();
}

void CSimpleEdit::SetSelectedTextColor(uint32_t color) {
    if (Store(m_selectedTextColor, color)) Invalidate();
}

void CSimpleEdit::SetCaretColor(uint32_t color) {
    if (Store(m_caretColor, color)) Invalidate();
}

void CSimpleEdit::SetHotBorderColor(uint32_t color) {
    if (Store(m_hotBorderColor, color)) Invalidate();
}

void CSimpleEdit::SetFocusedTextColor(uint32_t color) {
    if (Store(m_focusedTextColor, color)) Invalidate();
}

void CSimpleEdit::SetHotTextColor(uint32_t color) {
    if (Store(m_hotTextColor, color)) Invalidate();
}

void CSimpleEdit::SetNormalImage(const wchar_t* image) {
    if (StoreImage(m_images.normal, image)) Invalidate();
}

void CSimpleEdit::SetHotImage(const wchar_t* image) {
    if (StoreImage(m_images.hot, image)) Invalidate();
}

void CSimpleEdit::SetFocusedImage(const wchar_t* image) {
    if (StoreImage(m_images.focused, image)) Invalidate();
}

void CSimpleEdit::SetDisabledImage(const wchar_t* image) {
    if (StoreImage(m_images.disabled, image)) Invalidate();
}

void CSimpleEdit::SetStandardImage(const wchar_t* image) {
    if (StoreImage(m_images.standard, image)) Invalidate();
}

uint32_t CSimpleEdit::GetBorderColor() const {
    // A hot border of 0 counts as unset, so the inherited border color is used instead.
    if ((m_stateFlags & kStateHot) != 0 && m_hotBorderColor != 0) return m_hotBorderColor;
    return CControlUI::GetBorderColor();
}

// An empty pattern disables checking. A pattern that fails to compile is logged with its error
// code and leaves m_patternValid false, so ValidateText then checks length only.
void CSimpleEdit::SetInputPattern(const wchar_t* pattern) {
    m_inputPattern = pattern;
    m_patternValid = false;
    if (m_inputPattern.IsEmpty()) return;
    try {
        m_inputRegex.assign(m_inputPattern.GetData(), std::regex_constants::ECMAScript);
        m_patternValid = true;
    } catch (const std::regex_error& error) {
        ULOG(L"the input pattern does not compile (%d); no pattern is enforced", static_cast<int>(error.code()));
    }
}

// Newline in multi-line passes every filter. After that the first flag set wins: numberonly,
// alphaonly, integeronly, digitonly. numberonly allows '.' and '-' anywhere and any number of
// times. integeronly checks '-' against the current text, not the position, so '-' passes anywhere
// in an insertion into an empty edit and never once the edit holds text.
bool CSimpleEdit::IsCharAllowed(wchar_t unit) const {
    if (m_multiLine && unit == L'\n') return true;
    const bool digit = unit >= L'0' && unit <= L'9';
    if (m_numberOnly) return digit || unit == L'.' || unit == L'-';
    if (m_alphaOnly) return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z');
    if (m_integerOnly) return digit || (unit == L'-' && m_text.empty());
    if (m_digitOnly) return digit;
    return true;
}

void CSimpleEdit::CutToMaxChar(std::wstring& text) const {
    // Counts UTF-16 units; a negative maxchar cuts nothing, and maxchar 5 keeps the first 5 of 8
    // units.
    if (m_maxChar >= 0 && text.size() > static_cast<size_t>(m_maxChar)) text.resize(static_cast<size_t>(m_maxChar));
}

bool CSimpleEdit::ValidateText(const std::wstring& candidate) const {
    // regex_match needs the whole candidate to match. Each keystroke's result is checked, so a
    // pattern must accept partial text: "\\d+\\.\\d+" refuses "1", and nothing can be typed.
    if (m_maxChar != -1 && candidate.size() > static_cast<size_t>(std::max(m_maxChar, 0))) return false;
    if (!m_patternValid) return true;
    try {
        return std::regex_match(candidate, m_inputRegex);
    } catch (const std::regex_error&) {
        // A match too complex to finish is no match.
        return false;
    }
}

// Works on a copy and returns false with text and histories untouched when any step refuses.
bool CSimpleEdit::PrepareInsert(const std::wstring& newText, int kind, Insertion& insertion) {
    if (newText.empty()) return false;
    GetSel(insertion.start, insertion.end);
    std::wstring filtered;
    for (const wchar_t unit : newText) {
        if (IsCharAllowed(unit)) filtered += unit;
    }
    if (filtered.empty()) return false;
    // Only the room outside the replaced selection counts. Example: "abcd", maxchar 5, selection
    // 1..3: kept 2, room 3, so inserting "xyzw" keeps "xyz" and gives "axyzd".
    if (m_maxChar != -1) {
        const size_t kept = m_text.size() - (insertion.end - insertion.start);
        const size_t limit = static_cast<size_t>(std::max(m_maxChar, 0));
        filtered.resize(std::min(filtered.size(), kept < limit ? limit - kept : 0));
        if (filtered.empty()) return false;
    }
    insertion.candidate = m_text;
    insertion.candidate.replace(insertion.start, insertion.end - insertion.start, filtered);
    if (m_inputFilter) {
        const EditFilterContext context{&m_text, insertion.start, insertion.end, kind};
        if (!m_inputFilter(insertion.candidate, context)) return false;
        CutToMaxChar(insertion.candidate);
    }
    return ValidateText(insertion.candidate);
}

// Undo is pushed only after PrepareInsert accepted, so refused input leaves no history entry.
bool CSimpleEdit::InsertText(const std::wstring& newText, int kind) {
    Insertion insertion;
    if (!PrepareInsert(newText, kind, insertion)) return false;
    PushUndo();
    ClearRedo();
    const size_t kept = m_text.size() - (insertion.end - insertion.start);
    // In the example above the candidate "axyzd" has 5 units and kept is 2, so grown is 3 and the
    // caret lands at 4, after "axyz". When the filter shortened the candidate below kept, grown is
    // 0 and the caret stays at start.
    const size_t grown = insertion.candidate.size() > kept ? insertion.candidate.size() - kept : 0;
    m_text = std::move(insertion.candidate);
    // The caret follows the inserted units even when the filter rewrote the text.
    m_caret = static_cast<uint32_t>(std::min(insertion.start + grown, m_text.size()));
    m_selStart = m_selEnd = m_caret;
    TextChanged();
    return true;
}

// Callers pass start <= end <= text size; the selection collapses at start.
void CSimpleEdit::EraseRange(uint32_t start, uint32_t end) {
    PushUndo();
    ClearRedo();
    m_text.erase(start, end - start);
    m_caret = m_selStart = m_selEnd = start;
    TextChanged();
}

// Runs for undo, redo and SetText as well, so listeners hear every change.
void CSimpleEdit::TextChanged() {
    m_sText = m_text.c_str();
    InvalidateTextLayout();
    if (m_multiLine) m_linesDirty = true;
    Notify(L"textchanged");
}

void CSimpleEdit::Notify(const wchar_t* type) {
    // Before a manager is attached, changes notify no one.
    if (m_pManager != nullptr) m_pManager->SendNotify(this, type);
}

void CSimpleEdit::PushUndo() {
    m_undoHistory.push_back({m_text, m_caret, m_selStart, m_selEnd});
    TrimHistory(m_undoHistory);
}

// The current state goes to the other stack, trimmed, before the top of `from` replaces text,
// caret and selection. Nothing is pushed to undo here, and redo is not cleared. Callers make sure
// `from` is not empty.
void CSimpleEdit::RestoreHistory(std::vector<EditState>& from, std::vector<EditState>& to) {
    to.push_back({m_text, m_caret, m_selStart, m_selEnd});
    TrimHistory(to);
    EditState state = std::move(from.back());
    from.pop_back();
    m_text = std::move(state.text);
    m_caret = state.caret;
    m_selStart = state.selStart;
    m_selEnd = state.selEnd;
    TextChanged();
}

// The history holds only changes the edit allowed, so read-only does not guard it.
void CSimpleEdit::Undo() {
    if (m_undoHistory.empty()) return;
    RestoreHistory(m_undoHistory, m_redoHistory);
}

void CSimpleEdit::Redo() {
    if (m_redoHistory.empty()) return;
    RestoreHistory(m_redoHistory, m_undoHistory);
}

// Ordered start <= end; GetSelStored returns the fields as stored.
void CSimpleEdit::GetSel(uint32_t& start, uint32_t& end) const {
    start = std::min(m_selStart, m_selEnd);
    end = std::max(m_selStart, m_selEnd);
}

void CSimpleEdit::GetSelStored(uint32_t& start, uint32_t& end) const {
    start = m_selStart;
    end = m_selEnd;
}

CWeftString CSimpleEdit::GetSelText() const {
    uint32_t start = 0;
    uint32_t end = 0;
    GetSel(start, end);
    // The end is clamped to the text, and a start at or past it gives empty text.
    end = std::min(end, static_cast<uint32_t>(m_text.size()));
    if (start >= end) return CWeftString();
    return CWeftString(m_text.substr(start, end - start).c_str());
}

// The caret stays where it was; Ctrl+A moves it to the end itself.
void CSimpleEdit::SelectAll() {
    m_selStart = 0;
    m_selEnd = static_cast<uint32_t>(m_text.size());
}

void CSimpleEdit::CollapseSelection() {
    m_selStart = m_selEnd = m_caret;
}

void CSimpleEdit::ReplaceSel(const wchar_t* text) {
    // Null or empty text deletes a selection and does nothing without one; OnTextEdited runs only
    // when the text changed.
    if (m_readOnly || !IsEnabled()) return;
    bool changed = false;
    if (text != nullptr && *text != L'\0') {
        changed = InsertText(text, kInputApi);
    } else if (m_selStart != m_selEnd) {
        DeleteSelection();
        changed = true;
    }
    if (changed) OnTextEdited();
}

void CSimpleEdit::InsertChar(wchar_t unit) {
    // Going through ReplaceSel applies read-only, filtering, maxchar and the pattern to a single
    // unit.
    const wchar_t text[2] = {unit, L'\0'};
    ReplaceSel(text);
}

void CSimpleEdit::DeleteSelection() {
    uint32_t start = 0;
    uint32_t end = 0;
    GetSel(start, end);
    if (start == end) return;
    EraseRange(start, std::min(end, static_cast<uint32_t>(m_text.size())));
}

void CSimpleEdit::DeleteCharAt(uint32_t pos) {
    if (pos >= m_text.size()) return;
    // Removes the whole cluster up to the next boundary, not a single unit.
    EraseRange(pos, NextCharPos(pos));
}

// A dry run of replacing the selection, with the same unit filter and ValidateText but without
// cutting to maxchar or the input filter. Text too long for maxchar is reported false here, even
// though an insertion would cut it to fit and succeed.
bool CSimpleEdit::IsTextAcceptable(const wchar_t* text) const {
    if (text == nullptr || *text == L'\0') return true;
    std::wstring filtered;
    for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
        if (IsCharAllowed(*unit)) filtered += *unit;
    }
    uint32_t start = 0;
    uint32_t end = 0;
    GetSel(start, end);
    std::wstring candidate = m_text;
    candidate.replace(start, end - start, filtered);
    return ValidateText(candidate);
}

std::wstring CSimpleEdit::GetDisplayText() const {
    // One mask unit per UTF-16 unit: "ab" with '*' shows "**", and a surrogate pair shows two
    // masks.
    return m_password ? std::wstring(m_text.size(), m_passwordChar) : m_text;
}

void CSimpleEdit::Copy() {
    uint32_t start = 0;
    uint32_t end = 0;
    GetSel(start, end);
    if (start == end) return;
    // Copies the real text, not the mask, so the caller keeps passwords off the clipboard.
    const std::wstring selected = m_text.substr(start, end - start);
    if (!::OpenClipboard(ClipboardOwner(m_pManager))) return;
    ::EmptyClipboard();
    // Includes the terminator from c_str(): 3 units of text take 8 bytes.
    const size_t bytes = (selected.size() + 1) * sizeof(wchar_t);
    if (const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* data = ::GlobalLock(memory)) {
            std::memcpy(data, selected.c_str(), bytes);
            ::GlobalUnlock(memory);
            // The clipboard owns the memory only once it took it.
            if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

void CSimpleEdit::Cut() {
    if (m_selStart == m_selEnd) return;
    // Cut does not check read-only or password itself; the caller does.
    Copy();
    DeleteSelection();
}

// Pasting over a selection is two changes, each undone on its own: the selection
// goes first, then the clipboard's text is inserted.
void CSimpleEdit::Paste() {
    // The text is read while the clipboard is open, and the clipboard is closed before editing, so
    // the notifications run with it closed.
    if (!::OpenClipboard(ClipboardOwner(m_pManager))) return;
    std::optional<std::wstring> pasted;
    if (const HANDLE memory = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const wchar_t*>(::GlobalLock(memory))) {
            // Another program wrote the block: its terminator is not trusted.
            pasted.emplace(data, wcsnlen(data, ::GlobalSize(memory) / sizeof(wchar_t)));
            ::GlobalUnlock(memory);
        }
    }
    ::CloseClipboard();
    // No text on the clipboard, or a failed lock, leaves the selection in place; an empty pasted
    // text still deletes it.
    if (!pasted) return;
    DeleteSelection();
    // Cut to kPasteLimit units before filtering; InsertText then applies maxchar.
    if (pasted->size() > kPasteLimit) pasted->resize(kPasteLimit);
    if (!pasted->empty()) InsertText(*pasted, kInputPasted);
}

// At or past the end, the whole text is selected and the caret goes to the end. Otherwise the
// selection spreads both ways over word units: in "foo bar", pos 5 selects "bar" (4..7), and pos
// 3, the space, selects "foo" (0..3). The caret ends at the selection end.
void CSimpleEdit::SelectWordAt(uint32_t pos) {
    const uint32_t length = static_cast<uint32_t>(m_text.size());
    if (pos >= length) {
        m_selStart = 0;
        m_selEnd = m_caret = length;
        return;
    }
    uint32_t start = pos;
    while (start > 0 && IsWordChar(m_text[start - 1]))
        --start;
    uint32_t end = pos;
    while (end < length && IsWordChar(m_text[end]))
        ++end;
    m_selStart = start;
    m_selEnd = m_caret = end;
}

void CSimpleEdit::SetStateBit(uint32_t bit, bool on) {
    m_stateFlags = on ? (m_stateFlags | bit) : (m_stateFlags & ~bit);
}

void CSimpleEdit::StartCaretTimer() {
    // Does nothing while a timer runs, so repeated focus adds no timers. If SetTimer fails the id
    // stays 0, and the caret shows without blinking.
    if (m_pManager == nullptr || m_caretTimerId != 0) return;
    m_caretVisible = true;
    if (m_pManager->SetTimer(this, kCaretTimerId, kCaretBlinkMs)) m_caretTimerId = kCaretTimerId;
}

void CSimpleEdit::StopCaretTimer() {
    if (m_pManager == nullptr) return;
    // The caret is left visible, so an unfocused or disabled edit never keeps it in the hidden
    // phase.
    if (m_caretTimerId != 0) m_pManager->KillTimer(this, m_caretTimerId);
    m_caretTimerId = 0;
    m_caretVisible = true;
}

void CSimpleEdit::ToggleCaret() {
    m_caretVisible = !m_caretVisible;
    Invalidate();
}

void CSimpleEdit::DoEvent(ControlEvent& event) {
    // Mouse moves matter only while dragging. Characters are refused when read-only, but key-down
    // still runs, so arrows and Ctrl+C keep working.
    switch (event.Type) {
        case kEventKeyDown:
            if (IsEnabled()) OnKeyDown(event);
            return;
        case kEventChar:
            if (!m_readOnly && IsEnabled()) OnChar(static_cast<wchar_t>(event.chKey));
            return;
        case kEventButtonDown:
            if (IsEnabled()) OnButtonDown(event);
            return;
        case kEventMouseMove:
            if (m_dragging && IsEnabled()) OnMouseMove(event);
            return;
        case kEventButtonUp:
            // Capture is released only for a drag this control began; a drag ended by kill focus
            // was released there.
            if (m_dragging) {
                m_dragging = false;
                if (m_pManager != nullptr) m_pManager->ReleaseCapture();
                Invalidate();
            }
            return;
        case kEventMouseEnter:
            if (IsEnabled() && !m_hot) {
                m_hot = true;
                SetStateBit(kStateHot, true);
                Invalidate();
            }
            return;
        case kEventMouseLeave:
            if (m_hot) {
                m_hot = false;
                SetStateBit(kStateHot, false);
                Invalidate();
            }
            return;
        case kEventScrollWheel:
            if (m_multiLine && IsEnabled()) OnWheel(event);
            return;
        case kEventSetCursor:
            // Disabled shows the arrow everywhere; enabled shows the I-beam only inside and leaves
            // the cursor alone elsewhere.
            if (!IsEnabled()) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
            } else if (ContainsPoint(event.ptMouse)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            }
            return;
        case kEventSetFocus:
            OnSetFocus();
            return;
        case kEventKillFocus:
            OnKillFocus();
            return;
        case kEventTimer:
            // Other timer ids are ignored.
            if (event.wParam == kCaretTimerId) ToggleCaret();
            return;
        default:
            CLabelUI::DoEvent(event);
    }
}

void CSimpleEdit::OnKeyDown(const ControlEvent& event) {
    // Modifier states are read when the event is handled.
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const wchar_t key = static_cast<wchar_t>(event.chKey);
    // Ctrl combinations OnCtrlKey does not take fall through, so Ctrl+Left still moves the caret.
    if (ctrl && OnCtrlKey(key, shift)) return;
    switch (key) {
        case VK_RETURN:
            OnEnter(shift, ctrl);
            return;
        case VK_LEFT:
        case VK_RIGHT:
            m_preferredX = 0;
            MoveCaretHorizontal(key == VK_LEFT, shift);
            OnCaretMoved();
            return;
        case VK_HOME:
        case VK_END:
            m_preferredX = 0;
            MoveCaretHomeEnd(key == VK_HOME, shift);
            OnCaretMoved();
            return;
        case VK_UP:
        case VK_DOWN:
            if (!m_multiLine) return;
            MoveCaretVertical(key == VK_UP, shift);
            OnCaretMoved();
            return;
        case VK_PRIOR:
        case VK_NEXT:
            if (!m_multiLine) return;
            MoveCaretPage(key == VK_PRIOR, shift);
            OnCaretMoved();
            return;
        case VK_DELETE:
            if (m_readOnly) return;
            if (m_selStart != m_selEnd) {
                DeleteSelection();
            } else if (m_caret < m_text.size()) {
                // A password deletes one unit, matching its one mask per unit; otherwise the whole
                // cluster goes.
                EraseRange(m_caret, m_password ? m_caret + 1 : NextCharPos(m_caret));
            }
            OnTextEdited();
            return;
        default:
            return;
    }
}

// Keys are virtual-key codes, so letters arrive in upper case. Each handled letter returns true
// even when refused, so it never falls through to the plain-key switch.
bool CSimpleEdit::OnCtrlKey(wchar_t key, bool shift) {
    switch (key) {
        case L'A':
            SelectAll();
            m_caret = static_cast<uint32_t>(m_text.size());
            OnCaretMoved();
            return true;
        case L'C':
            if (!m_password) Copy();
            return true;
        case L'X':
            if (m_readOnly || m_password) return true;
            Cut();
            OnTextEdited();
            return true;
        case L'V':
            if (m_readOnly) return true;
            Paste();
            OnTextEdited();
            return true;
        case L'Z':
            // Undo and redo run even when read-only.
            shift ? Redo() : Undo();
            OnTextEdited();
            return true;
        case L'Y':
            Redo();
            OnTextEdited();
            return true;
        default:
            return false;
    }
}

void CSimpleEdit::OnEnter(bool shift, bool ctrl) {
    const bool plain = !shift && !ctrl;
    // With wantReturn, plain Enter inserts a newline and Shift+Enter or Ctrl+Enter sends "return".
    // Without it the roles swap. A single-line edit always sends "return".
    if (!m_multiLine || plain != m_wantReturn) {
        Notify(L"return");
        return;
    }
    // A read-only edit neither inserts the newline nor sends "return".
    if (m_readOnly) return;
    InsertText(L"\n", kInputTyped);
    m_preferredX = 0;
    OnTextEdited();
}

// Unit 229 is 'å' here: the input method's VK_PROCESSKEY (also 229) arrives as a
// key-down, never as a character, so refusing it would refuse a letter.
void CSimpleEdit::OnChar(wchar_t unit) {
    if (unit == VK_BACK) {
        if (m_selStart != m_selEnd) {
            DeleteSelection();
        } else if (m_caret > 0) {
            // A password removes one unit; otherwise the edit goes back to the previous cluster
            // boundary.
            EraseRange(m_password ? m_caret - 1 : PrevCharPos(m_caret), m_caret);
        }
    } else if (unit >= 32 && unit != 127) {
        InsertText(std::wstring(1, unit), kInputTyped);
    }
    OnTextEdited();
}

uint32_t CSimpleEdit::HitTest(POINT point, bool forward) {
    // Coordinates become relative to the control rectangle before the line or column lookup.
    const int x = point.x - m_rcItem.left;
    const int y = point.y - m_rcItem.top;
    const uint32_t pos = m_multiLine ? HitTestMultiLine(x, y) : HitTestSingleLine(x);
    // Password text is masked per unit, so the position is not snapped to a cluster.
    return m_password ? pos : SnapToCluster(pos, forward);
}

void CSimpleEdit::OnButtonDown(const ControlEvent& event) {
    SetFocus();
    const uint32_t pos = HitTest(event.ptMouse, true);
    const uint64_t now = m_clock();
    // A double click needs the same position within 300 ms and a previous click that was not
    // itself a double click. Clicks at 0, 200 and 350 ms: the second is a double click, and the
    // third starts a fresh click because m_noDoubleClick is set.
    if (!m_noDoubleClick && now - m_lastClickTime < kDoubleClickMs && pos == m_lastClickPos) {
        if (m_password) {
            SelectAll();
        } else {
            SelectWordAt(pos);
        }
        m_caretVisible = true;
        m_dragging = false;
        m_noDoubleClick = true;
        OnTextEdited();
        return;
    }
    // The keyboard and drag anchors both start at the click, so Shift moves and dragging extend
    // from the same point.
    m_caret = m_selStart = m_selEnd = m_keyboardAnchor = m_dragAnchor = pos;
    m_dragging = true;
    if (m_pManager != nullptr) m_pManager->SetCapture();
    m_caretVisible = true;
    if (m_multiLine) {
        UpdateCaretPosMultiLine();
        m_preferredX = m_caretX;
    } else {
        m_preferredX = 0;
    }
    OnTextEdited();
    // The time and position are stored only for a single click, so a double click never serves as
    // the first click of another.
    m_lastClickTime = now;
    m_lastClickPos = pos;
    m_noDoubleClick = false;
}

void CSimpleEdit::OnMouseMove(const ControlEvent& event) {
    const int x = event.ptMouse.x - m_rcItem.left;
    const int y = event.ptMouse.y - m_rcItem.top;
    uint32_t pos = m_multiLine ? HitTestMultiLine(x, y) : HitTestSingleLine(x);
    // Snapping forward to the right of the anchor and backward to its left keeps a straddled
    // cluster inside the selection.
    if (!m_password) pos = SnapToCluster(pos, pos >= m_dragAnchor);
    // The stored selection is ordered, and the caret follows the pointer.
    m_selStart = std::min(pos, m_dragAnchor);
    m_selEnd = std::max(pos, m_dragAnchor);
    m_caret = pos;
    OnTextEdited();
}

void CSimpleEdit::OnSetFocus() {
    m_bFocused = true;
    SetStateBit(kStateFocused, true);
    Notify(L"setfocus");
    // Focus goes to the host window so that keyboard input reaches the manager; the input method
    // is opened and its composition cancelled, except in password mode.
    const HWND window = m_pManager != nullptr ? m_pManager->GetPaintWindow() : nullptr;
    if (window != nullptr) {
        ::SetFocus(window);
        if (!m_password) {
            if (const HIMC context = ::ImmGetContext(window)) {
                ::ImmSetOpenStatus(context, TRUE);
                ::ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
                PreferNativeConversion(context, true);
                ::ImmReleaseContext(window, context);
            }
        }
    }
    // Selects all on every focus gain.
    if (m_autoSelAll && !m_text.empty()) {
        m_selStart = 0;
        m_selEnd = m_caret = static_cast<uint32_t>(m_text.size());
    }
    StartCaretTimer();
    UpdateImeWindow();
    Invalidate();
}

// Ends any drag and releases capture. The selection and the caret stay for the next focus.
void CSimpleEdit::OnKillFocus() {
    m_bFocused = false;
    SetStateBit(kStateFocused, false);
    m_dragging = false;
    if (m_pManager != nullptr) {
        m_pManager->ReleaseCapture();
        Notify(L"killfocus");
    }
    StopCaretTimer();
    Invalidate();
}

}  // namespace Weft
