/*
 * Each engine command becomes one message sent through Send, which answers 0 when there is no
 * engine, so without a host most commands send nothing and report 0 or false. Methods that hand
 * the engine a caller's struct set its cbSize first. Methods that read text check for a host
 * before sizing their buffer from the engine's own counts. SetDefaultCharFormat and SetParaFormat
 * also copy the engine's resulting format into the host once the engine has accepted the change.
 */
#include <algorithm>
#include <string>

#include "toolkit/controls/edit/rich_edit.h"
#include "toolkit/controls/edit/rich_edit_host.h"

// The engine commands of CRichEditUI: each one is a message to the engine.

namespace Weft {

namespace {

// Code page 1200 is UTF-16, so GetTextLength counts wide characters rather than bytes of an ANSI
// page.
constexpr UINT kUnicodeCodePage = 1200;
constexpr int kZoomLimit = 64;
// EM_GETLINE reads its buffer size from the buffer's first unit.
constexpr int kMaxLineChars = 0xFFFF;

}  // namespace

long CRichEditUI::GetTextLength(DWORD flags) const {
    // The caller's flags choose how the engine counts, for example whether line breaks count as
    // one or two units.
    GETTEXTLENGTHEX request = {flags, kUnicodeCodePage};
    return static_cast<long>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0));
}

bool CRichEditUI::GetModify() const {
    // Only an answer of exactly 1 counts as modified; Send's 0 without an engine gives false.
    return Send(EM_GETMODIFY) == 1;
}

void CRichEditUI::SetModify(bool on) const {
    Send(EM_SETMODIFY, on ? TRUE : FALSE);
}

void CRichEditUI::GetSel(CHARRANGE& range) const {
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void CRichEditUI::GetSel(long& start, long& end) const {
    CHARRANGE range = {};
    GetSel(range);
    start = range.cpMin;
    end = range.cpMax;
}

int CRichEditUI::SetSel(CHARRANGE& range) {
    return static_cast<int>(Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)));
}

int CRichEditUI::SetSel(long start, long end) {
    CHARRANGE range = {start, end};
    return SetSel(range);
}

void CRichEditUI::ReplaceSel(const wchar_t* text, bool canUndo) {
    Send(EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(text));
}

int CRichEditUI::InsertText(long position, const wchar_t* text, bool canUndo) {
    // The answer is SetSel's, not ReplaceSel's: the empty selection at `position` is where the
    // text goes.
    const int result = SetSel(position, position);
    ReplaceSel(text, canUndo);
    return result;
}

int CRichEditUI::AppendText(const wchar_t* text, bool canUndo) {
    // As in InsertText, the result is SetSel's answer, and the text replaces whatever selection
    // SetSel leaves.
    const int result = SetSel(-1, -1);
    ReplaceSel(text, canUndo);
    return result;
}

CWeftString CRichEditUI::GetSelText() const {
    if (m_pTwh == nullptr) return CWeftString();
    CHARRANGE range = {};
    GetSel(range);
    // One unit more than the selected length, for the terminator the engine writes; an empty or
    // reversed range still gives a one-unit buffer and so an empty result.
    std::wstring buffer(static_cast<size_t>(std::max<long>(range.cpMax - range.cpMin, 0)) + 1, L'\0');
    Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
    return CWeftString(buffer.c_str());
}

CWeftString CRichEditUI::GetTextRange(long start, long end) const {
    if (m_pTwh == nullptr) return CWeftString();
    // The buffer is sized from the range: an open or too long end would overrun it.
    const long length = GetTextLength(GTL_DEFAULT);
    // With a text of 10 characters, GetTextRange(2, -1) ends at 10 and allocates 9 units: 8
    // characters plus the terminator.
    if (end < 0 || end > length) end = length;
    // A start at or past the end returns an empty text without sending anything.
    if (start < 0 || start >= end) return CWeftString();
    std::wstring buffer(static_cast<size_t>(end - start) + 1, L'\0');
    TEXTRANGEW range = {{start, end}, buffer.data()};
    Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    return CWeftString(buffer.c_str());
}

WORD CRichEditUI::GetSelectionType() const {
    return LOWORD(Send(EM_SELECTIONTYPE));
}

bool CRichEditUI::GetZoom(int& numerator, int& denominator) const {
    return Send(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator), reinterpret_cast<LPARAM>(&denominator)) == 1;
}

bool CRichEditUI::SetZoom(int numerator, int denominator) {
    // The unsigned casts catch negatives as well: -1 becomes 0xFFFFFFFF, which is above 64.
    if (static_cast<unsigned>(numerator) > kZoomLimit || static_cast<unsigned>(denominator) > kZoomLimit) return false;
    return Send(EM_SETZOOM, static_cast<WPARAM>(numerator), static_cast<LPARAM>(denominator)) == 1;
}

bool CRichEditUI::SetZoomOff() {
    // Numerator and denominator both 0 switch zoom off.
    return Send(EM_SETZOOM, 0, 0) == 1;
}

bool CRichEditUI::GetAutoURLDetect() const {
    return Send(EM_GETAUTOURLDETECT) == 1;
}

bool CRichEditUI::SetAutoURLDetect(bool on) {
    // EM_AUTOURLDETECT answers 0 on success, so this test is the reverse of the other setters'.
    return Send(EM_AUTOURLDETECT, on ? TRUE : FALSE) == 0;
}

DWORD CRichEditUI::GetEventMask() const {
    return static_cast<DWORD>(Send(EM_GETEVENTMASK));
}

DWORD CRichEditUI::SetEventMask(DWORD mask) {
    return static_cast<DWORD>(Send(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)));
}

bool CRichEditUI::EnableDropAndLinkEvents(bool /*enable*/) {
    // Without an engine this answers true though nothing was sent; with one, the mask becomes drop
    // and link events alone, and the answer is true when the mask before was empty.
    if (m_pTwh == nullptr) return true;
    return SetEventMask(ENM_DROPFILES | ENM_LINK) == 0;
}

DWORD CRichEditUI::GetDefaultCharFormat(CHARFORMAT2W& format) const {
    format.cbSize = sizeof(format);
    Send(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return format.dwMask;
}

bool CRichEditUI::SetDefaultCharFormat(CHARFORMAT2W& format) {
    format.cbSize = sizeof(format);
    // m_pTwh is only reached after the engine accepted the format, which needs an engine, so a
    // missing host has already returned false here.
    if (Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)) != 1) return false;
    CHARFORMAT2W current = {};
    GetSelectionCharFormat(current);
    // The host takes the selection's resulting format as its own default character format.
    m_pTwh->SetCharFormat(current);
    return true;
}

DWORD CRichEditUI::GetSelectionCharFormat(CHARFORMAT2W& format) const {
    format.cbSize = sizeof(format);
    Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format.dwMask;
}

bool CRichEditUI::SetSelectionCharFormat(CHARFORMAT2W& format) {
    format.cbSize = sizeof(format);
    return Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)) == 1;
}

bool CRichEditUI::SetWordCharFormat(CHARFORMAT2W& format) {
    format.cbSize = sizeof(format);
    return Send(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&format)) == 1;
}

DWORD CRichEditUI::GetParaFormat(PARAFORMAT2& format) const {
    format.cbSize = sizeof(format);
    Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    return format.dwMask;
}

bool CRichEditUI::SetParaFormat(PARAFORMAT2& format) {
    format.cbSize = sizeof(format);
    if (Send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)) != 1) return false;
    // As in SetDefaultCharFormat, the host is only reached after the engine said yes, and it keeps
    // the caller's format as its default.
    m_pTwh->SetParaFormat(format);
    return true;
}

bool CRichEditUI::Undo() {
    return Send(EM_UNDO) == 1;
}

bool CRichEditUI::Redo() {
    return Send(EM_REDO) == 1;
}

void CRichEditUI::EmptyUndoBuffer() {
    Send(EM_EMPTYUNDOBUFFER);
}

UINT CRichEditUI::SetUndoLimit(UINT limit) {
    // The engine answers with the limit it actually set.
    return static_cast<UINT>(Send(EM_SETUNDOLIMIT, limit));
}

long CRichEditUI::StreamIn(int format, EDITSTREAM& stream) {
    // The stream's callback is called by the engine while the message is being handled.
    return static_cast<long>(Send(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream)));
}

long CRichEditUI::StreamOut(int format, EDITSTREAM& stream) {
    return static_cast<long>(Send(EM_STREAMOUT, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream)));
}

void CRichEditUI::Cut() {
    Send(WM_CUT);
}

void CRichEditUI::Copy() {
    Send(WM_COPY);
}

void CRichEditUI::Paste() {
    Send(WM_PASTE);
}

void CRichEditUI::Clear() {
    Send(WM_CLEAR);
}

void CRichEditUI::HideSelection(bool hide, bool changeStyle) {
    Send(EM_HIDESELECTION, hide ? TRUE : FALSE, changeStyle ? TRUE : FALSE);
}

void CRichEditUI::ScrollCaret() {
    Send(EM_SCROLLCARET);
}

int CRichEditUI::GetLineCount() const {
    return static_cast<int>(Send(EM_GETLINECOUNT));
}

CWeftString CRichEditUI::GetLine(int line, int maxChars) const {
    if (m_pTwh == nullptr) return CWeftString();
    // Asking for 100000 characters gives 65535, and asking for 0 gives 1.
    maxChars = std::clamp(maxChars, 1, kMaxLineChars);
    std::wstring buffer(static_cast<size_t>(maxChars) + 1, L'\0');
    // The first unit carries the buffer size in, and the engine overwrites it with text.
    buffer[0] = static_cast<wchar_t>(maxChars);
    const LRESULT copied = Send(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer.data()));
    // EM_GETLINE does not terminate what it copies, so the buffer is cut to the count copied; the
    // clamp keeps any answer inside the buffer.
    buffer.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, maxChars)));
    return CWeftString(buffer.c_str());
}

int CRichEditUI::LineIndex(int line) const {
    return static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(line)));
}

int CRichEditUI::LineLength(int charIndex) const {
    return static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(charIndex)));
}

long CRichEditUI::LineFromChar(long charIndex) const {
    return static_cast<long>(Send(EM_EXLINEFROMCHAR, 0, charIndex));
}

bool CRichEditUI::LineScroll(int lines, int chars) {
    // Characters to scroll sideways travel in wParam and lines in lParam.
    return Send(EM_LINESCROLL, static_cast<WPARAM>(chars), lines) == 1;
}

POINT CRichEditUI::PosFromChar(UINT charIndex) const {
    POINTL point = {};
    // The rich text form of EM_POSFROMCHAR takes a POINTL pointer in wParam and fills it.
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), charIndex);
    return {point.x, point.y};
}

int CRichEditUI::CharFromPos(POINT point) const {
    POINTL at = {point.x, point.y};
    return static_cast<int>(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at)));
}

}  // namespace Weft
