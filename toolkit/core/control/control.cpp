#include "toolkit/core/control/control.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>

#include "toolkit/core/control/control_blocks.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/skin/color_theme.h"
#include "toolkit/core/skin/style_sheet.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

CControlUI::CControlUI() {
    m_bNoScaling = !IsDpiScaling() && GetDpiScale() > 1.0f;
}

void* CControlUI::operator new(size_t size) {
    return TakeControlBlock(size);
}

void CControlUI::operator delete(void* block, size_t size) noexcept {
    GiveControlBlock(block, size);
}

void CControlUI::Delete() {
    if (m_pManager != nullptr) {
        m_pManager->ForgetControl(this);
        m_pManager->UnregisterInputControl(this);
    }
    delete this;
}

CControlUI::~CControlUI() {
    if (m_pCover != nullptr) {
        CControlUI* cover = m_pCover;
        m_pCover = nullptr;
        cover->Delete();
    }
    RemoveAllCustomAttributes();
    ClearPaintHooks();
    ClearDecorates();
    OnDestroy(this);
    if (m_pManager != nullptr) m_pManager->ForgetControl(this);
}

void CControlUI::SetName(const wchar_t* name) {
    if (m_sName != name) m_sName = name;
    // The name is stored already, so a manager that knows the control leaves
    // its table as it is; renaming a known control goes through the manager.
    if (m_pManager != nullptr) m_pManager->RenameControl(this, name);
}

const wchar_t* CControlUI::GetControlClass() const {
    return L"Control";
}

void* CControlUI::QueryInterfaceByName(const wchar_t* name) {
    return name != nullptr && wcscmp(name, L"Control") == 0 ? this : nullptr;
}

UINT CControlUI::GetControlFlags() const {
    return 0;
}

HWND CControlUI::GetNativeWindow() const {
    return nullptr;
}

bool CControlUI::Activate() {
    return IsVisible() && IsEnabled();
}

CWindowManagerUI* CControlUI::GetManager() const {
    return m_pManager;
}

void CControlUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    if (m_pCover != nullptr) m_pCover->SetManager(manager, this, init);
    m_pManager = manager;
    m_pParent = parent;
    if (init && m_pParent != nullptr) Init();
}

CControlUI* CControlUI::GetParent() const {
    return m_pParent;
}

CControlUI* CControlUI::GetCover() const {
    return m_pCover;
}

void CControlUI::SetCover(CControlUI* cover) {
    if (cover == m_pCover) return;
    if (m_pCover != nullptr) {
        if (m_pManager != nullptr) m_pManager->UiaNotifyControlRemoved(this);
        CControlUI* old = m_pCover;
        m_pCover = nullptr;
        old->Delete();
    }
    m_pCover = cover;
    if (m_pCover == nullptr) return;
    if (m_pManager != nullptr) {
        m_pManager->InitControls(m_pCover, this);
    } else {
        // Without a window the cover only learns its parent; a later
        // SetManager of this control hands it the window and initialises it.
        m_pCover->SetManager(nullptr, this, false);
    }
    if (IsVisible()) {
        NeedUpdate();
    } else {
        m_pCover->SetInternVisible(false);
    }
    if (m_pManager != nullptr) m_pManager->UiaNotifyControlAdded(m_pCover);
}

CWeftString CControlUI::GetText() const {
    return m_sText;
}

void CControlUI::SetText(const wchar_t* text) {
    if (m_sText == text) return;
    m_sText = text;
    NeedParentUpdate();
}

int CControlUI::GetWidth() const {
    return m_rcItem.right - m_rcItem.left;
}

int CControlUI::GetHeight() const {
    return m_rcItem.bottom - m_rcItem.top;
}

int CControlUI::GetX() const {
    return m_rcItem.left;
}

int CControlUI::GetY() const {
    return m_rcItem.top;
}

RECT CControlUI::GetPadding() const {
    return m_rcPadding;
}

void CControlUI::SetPadding(RECT padding) {
    m_rcPaddingRaw = padding;
    m_rcPadding = {ScaleValueF(padding.left), ScaleValueF(padding.top), ScaleValueF(padding.right),
                   ScaleValueF(padding.bottom)};
    NeedParentUpdate();
}

SIZE CControlUI::GetFixedXY() const {
    return m_cXY;
}

void CControlUI::SetFixedXY(SIZE xy) {
    m_cXYRaw = xy;
    m_cXY = {ScaleValueF(xy.cx), ScaleValueF(xy.cy)};
    NeedParentUpdate();
}

void CControlUI::GetFloatPercent(double percent[4]) const {
    for (int i = 0; i < 4; ++i)
        percent[i] = m_floatPercent[i];
}

void CControlUI::SetFloatPercent(double left, double top, double right, double bottom) {
    m_floatPercent[0] = left;
    m_floatPercent[1] = top;
    m_floatPercent[2] = right;
    m_floatPercent[3] = bottom;
    NeedParentUpdate();
}

int CControlUI::GetFixedWidth() const {
    return m_cxyFixed.cx;
}

void CControlUI::SetFixedWidthRaw(int width) {
    if (width < 0) return;
    m_cxyFixedRaw.cx = width;
    m_cxyFixed.cx = ScaleValueF(width);
    NeedParentUpdate();
}

int CControlUI::GetFixedHeight() const {
    return m_cxyFixed.cy;
}

void CControlUI::SetFixedHeightRaw(int height) {
    if (height < 0) return;
    m_cxyFixedRaw.cy = height;
    m_cxyFixed.cy = ScaleValueF(height);
    NeedParentUpdate();
}

int CControlUI::GetMinWidth() const {
    return m_cxyMin.cx;
}

void CControlUI::SetMinWidth(int width) {
    if (width < 0 || width == m_cxyMinRaw.cx) return;
    m_cxyMinRaw.cx = width;
    m_cxyMin.cx = ScaleValue(width);
    NeedParentUpdate();
}

int CControlUI::GetMaxWidth() const {
    return m_cxyMax.cx < GetMinWidth() ? GetMinWidth() : m_cxyMax.cx;
}

void CControlUI::SetMaxWidth(int width) {
    if (width < 0 || width == m_cxyMaxRaw.cx) return;
    m_cxyMaxRaw.cx = width;
    m_cxyMax.cx = ScaleValue(width);
    NeedParentUpdate();
}

int CControlUI::GetMinHeight() const {
    return m_cxyMin.cy;
}

void CControlUI::SetMinHeight(int height) {
    if (height < 0 || height == m_cxyMinRaw.cy) return;
    m_cxyMinRaw.cy = height;
    m_cxyMin.cy = ScaleValue(height);
    NeedParentUpdate();
}

int CControlUI::GetMaxHeight() const {
    return m_cxyMax.cy < GetMinHeight() ? GetMinHeight() : m_cxyMax.cy;
}

void CControlUI::SetMaxHeight(int height) {
    if (height < 0 || height == m_cxyMaxRaw.cy) return;
    m_cxyMaxRaw.cy = height;
    m_cxyMax.cy = ScaleValue(height);
    NeedParentUpdate();
}

CWeftString CControlUI::GetToolTip() const {
    return m_sToolTip;
}

void CControlUI::SetToolTip(const wchar_t* text) {
    CWeftString tip(text);
    tip.Replace(L"<n>", L"\r\n");
    m_sToolTip = tip;
}

void CControlUI::SetToolTipWidth(int width) {
    m_nTooltipWidth = width;
}

int CControlUI::GetToolTipWidth() const {
    return m_nTooltipWidth;
}

wchar_t CControlUI::GetShortcut() const {
    return m_chShortcut;
}

void CControlUI::SetShortcut(wchar_t shortcut) {
    m_chShortcut = shortcut;
}

bool CControlUI::IsContextMenuUsed() const {
    return m_bMenuUsed;
}

void CControlUI::SetContextMenuUsed(bool used) {
    m_bMenuUsed = used;
}

const CWeftString& CControlUI::GetUserData() const {
    return m_sUserData;
}

void CControlUI::SetUserData(const wchar_t* text) {
    m_sUserData = text;
}

UINT_PTR CControlUI::GetTag() const {
    return m_pTag;
}

void CControlUI::SetTag(UINT_PTR tag) {
    m_pTag = tag;
}

bool CControlUI::IsEnabled() const {
    return m_bEnabled;
}

bool CControlUI::IsMouseEnabled() const {
    return m_bMouseEnabled;
}

void CControlUI::SetMouseEnabled(bool enabled) {
    m_bMouseEnabled = enabled;
}

bool CControlUI::IsKeyboardEnabled() const {
    return m_bKeyboardEnabled;
}

void CControlUI::SetKeyboardEnabled(bool enabled) {
    m_bKeyboardEnabled = enabled;
}

bool CControlUI::IsFocused() const {
    return m_bFocused;
}

bool CControlUI::IsFloat() const {
    return m_bFloat;
}

void CControlUI::SetFloat(bool floating) {
    if (m_bFloat == floating) return;
    m_bFloat = floating;
    NeedParentUpdate();
}

void CControlUI::SetGdiplusDraw(bool on) {
    m_bGdiplusDraw = on;
}

bool CControlUI::IsGdiplusDraw() const {
    return m_bGdiplusDraw;
}

ImageDrawInfo* CControlUI::GetBkImageInfo(int /*kind*/) {
    return &m_bkImage;
}

void CControlUI::Init() {
    DoInit();
    OnInit(this);
}

void CControlUI::DoInit() {}

SIZE CControlUI::EstimateSize(SIZE /*available*/) {
    return m_cxyFixed;
}

void CControlUI::SetBkColor(uint32_t color) {
    if (m_dwBackColor == color) return;
    m_dwBackColor = color;
    Invalidate();
}

void CControlUI::SetBkColor2(uint32_t color) {
    if (m_dwBackColor2 == color) return;
    m_dwBackColor2 = color;
    Invalidate();
}

void CControlUI::SetBkColor3(uint32_t color) {
    if (m_dwBackColor3 == color) return;
    m_dwBackColor3 = color;
    Invalidate();
}

void CControlUI::SetBkImage(const wchar_t* image) {
    if (m_bkImage.attributeString == image && m_bkImage.image != nullptr) return;
    m_bkImage.Clear();
    m_bkImage.noDpiScale = m_bNoScaling;
    m_bkImage.attributeString = image;
    DrawImage(nullptr, m_bkImage);
    if (m_bFloat && m_cxyFixed.cx == 0 && m_cxyFixed.cy == 0 && m_bkImage.image != nullptr) {
        m_cxyFixed = {m_bkImage.image->width, m_bkImage.image->height};
    }
    Invalidate();
}

void CControlUI::SetBorderColor(uint32_t color) {
    if (m_dwBorderColor == color) return;
    m_dwBorderColor = color;
    Invalidate();
}

void CControlUI::SetFocusBorderColor(uint32_t color) {
    if (m_dwFocusBorderColor == color) return;
    m_dwFocusBorderColor = color;
    Invalidate();
}

void CControlUI::SetColorHSL(bool on) {
    if (m_bColorHSL == on) return;
    m_bColorHSL = on;
    Invalidate();
}

void CControlUI::SetBkBlurRadius(int radius) {
    if (m_nBkBlurRadius == radius) return;
    m_nBkBlurRadius = radius;
    m_blurredBackdrop = {};
    Invalidate();
}

void CControlUI::SetBorderStyle(int style) {
    m_nBorderStyle = style;
    Invalidate();
}

void CControlUI::SetBorderRoundRaw(SIZE round) {
    m_cxyBorderRoundRaw = round;
    m_cxyBorderRound = {ScaleValueF(round.cx), ScaleValueF(round.cy)};
    SetClipShape(round.cx > 0 || round.cy > 0 ? 1 : 0);
    Invalidate();
}

void CControlUI::SetBorderSizeRaw(int width) {
    SetBorderRectRaw({width, width, width, width});
}

void CControlUI::SetBorderRectRaw(RECT widths) {
    m_rcBorderSizeRaw = widths;
    m_rcBorderSize = {ScaleValueF(widths.left), ScaleValueF(widths.top), ScaleValueF(widths.right),
                      ScaleValueF(widths.bottom)};
    Invalidate();
}

void CControlUI::SetClipShape(int shape) {
    if (m_nClipShape == shape) return;
    m_nClipShape = shape;
    ReleaseDeviceResources();
    Invalidate();
}

void CControlUI::SetAlpha(BYTE alpha) {
    if (m_alpha == alpha) return;
    m_alpha = alpha;
    Invalidate();
}

bool CControlUI::IsDpiScaled() const {
    return IsDpiScaling() && !m_bNoScaling;
}

int CControlUI::ScaleValueF(int value) const {
    return IsDpiScaled() ? static_cast<int>(static_cast<float>(value) * GetDpiScale()) : value;
}

int CControlUI::ScaleValue(int value) const {
    return IsDpiScaled() ? Weft::ScaleValue(value) : value;
}

void CControlUI::RescaleMetrics() {
    const RECT& b = m_rcBorderSizeRaw;
    m_rcBorderSize = {ScaleValueF(b.left), ScaleValueF(b.top), ScaleValueF(b.right), ScaleValueF(b.bottom)};
    m_cxyBorderRound = {ScaleValueF(m_cxyBorderRoundRaw.cx), ScaleValueF(m_cxyBorderRoundRaw.cy)};
    const RECT& p = m_rcPaddingRaw;
    m_rcPadding = {ScaleValueF(p.left), ScaleValueF(p.top), ScaleValueF(p.right), ScaleValueF(p.bottom)};
    m_cXY = {ScaleValueF(m_cXYRaw.cx), ScaleValueF(m_cXYRaw.cy)};
    m_cxyFixed = {ScaleValueF(m_cxyFixedRaw.cx), ScaleValueF(m_cxyFixedRaw.cy)};
    m_cxyMax = {ScaleValue(m_cxyMaxRaw.cx), ScaleValue(m_cxyMaxRaw.cy)};
    m_cxyMin = {ScaleValue(m_cxyMinRaw.cx), ScaleValue(m_cxyMinRaw.cy)};
}

void CControlUI::OnDpiScaleChanged() {
    if (m_bRescaling) return;
    m_bRescaling = true;
    RescaleMetrics();
    m_bkImage.Reset();
    m_foreImage.Reset();
    if (m_pCover != nullptr && m_pCover != this) m_pCover->OnDpiScaleChanged();
    m_bRescaling = false;
}

CWeftString CControlUI::GetVirtualWnd() const {
    if (!m_sVirtualWnd.IsEmpty()) return m_sVirtualWnd;
    return m_pParent != nullptr ? m_pParent->GetVirtualWnd() : CWeftString();
}

void CControlUI::SetVirtualWnd(const wchar_t* name) {
    m_sVirtualWnd = name;
    if (m_pManager != nullptr) m_pManager->SetUseVirtualWnd(true);
}

void CControlUI::AddCustomAttribute(const wchar_t* name, const wchar_t* value) {
    m_mCustomAttrHash.AddFirst(name, value);
}

const CWeftString* CControlUI::GetCustomAttribute(const wchar_t* name) {
    return m_mCustomAttrHash.Find(name);
}

bool CControlUI::RemoveCustomAttribute(const wchar_t* name) {
    return m_mCustomAttrHash.Remove(name);
}

void CControlUI::RemoveAllCustomAttributes() {
    m_mCustomAttrHash.RemoveAll();
}

LRESULT CControlUI::QueryValue(UINT /*what*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
}

CWeftString CControlUI::GetAttribute(const wchar_t* /*name*/) {
    return CWeftString();
}

CWeftString CControlUI::GetAttributeList(bool /*ignoreDefaults*/) {
    return CWeftString();
}

void CControlUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"pos") {
        const RECT r = ReadRectValue(value);
        SetFixedXY({r.left, r.top});
        SetFixedWidthRaw(r.right - r.left);
        SetFixedHeightRaw(r.bottom - r.top);
    } else if (n == L"padding") {
        SetPadding(ReadRectValue(value));
    } else if (n == L"bkcolor" || n == L"bkcolor1") {
        SetBkColor(ReadBackColor(value));
    } else if (n == L"bkcolor2") {
        SetBkColor2(ReadBackColor(value));
    } else if (n == L"bkcolor3") {
        SetBkColor3(ReadBackColor(value));
    } else if (n == L"bkcolorIndex") {
        SetBkColor(CColorImpl::GetColor(_wtoi(value)));
    } else if (n == L"bordercolor") {
        SetBorderColor(ReadHexColor(value));
    } else if (n == L"focusbordercolor") {
        SetFocusBorderColor(ReadHexColor(value));
    } else if (n == L"colorhsl") {
        SetColorHSL(ReadFlag(value));
    } else if (n == L"bordersize") {
        if (wcschr(value, L',') != nullptr) {
            SetBorderRectRaw(ReadRectValue(value));
        } else {
            SetBorderSizeRaw(_wtoi(value));
        }
    } else if (n == L"borderstyle") {
        SetBorderStyle(_wtoi(value));
    } else if (n == L"borderround") {
        SetBorderRoundRaw(ReadSizeValue(value));
    } else if (n == L"clipshape") {
        if (wcscmp(value, L"ellipse") == 0) {
            SetClipShape(2);
        } else if (wcscmp(value, L"roundedrect") == 0) {
            SetClipShape(1);
        } else if (wcscmp(value, L"noclip") == 0 || wcscmp(value, L"none") == 0) {
            SetClipShape(0);
        }
    } else if (n == L"bkimage") {
        SetBkImage(value);
    } else if (n == L"width") {
        SetFixedWidthRaw(_wtoi(value));
    } else if (n == L"height") {
        SetFixedHeightRaw(_wtoi(value));
    } else if (n == L"minwidth") {
        SetMinWidth(_wtoi(value));
    } else if (n == L"minheight") {
        SetMinHeight(_wtoi(value));
    } else if (n == L"maxwidth") {
        SetMaxWidth(_wtoi(value));
    } else if (n == L"maxheight") {
        SetMaxHeight(_wtoi(value));
    } else if (n == L"name") {
        SetName(value);
    } else if (n == L"text") {
        SetText(value);
    } else if (n == L"tooltip") {
        SetToolTip(value);
    } else if (n == L"userdata") {
        SetUserData(value);
    } else if (n == L"tag") {
        SetTag(static_cast<UINT_PTR>(_wtoi(value)));
    } else if (n == L"enabled") {
        SetEnabled(ReadFlag(value));
    } else if (n == L"mouse") {
        SetMouseEnabled(ReadFlag(value));
    } else if (n == L"keyboard") {
        SetKeyboardEnabled(ReadFlag(value));
    } else if (n == L"visible") {
        SetVisible(ReadFlag(value));
    } else if (n == L"float") {
        if (wcschr(value, L',') != nullptr) {
            double parts[4] = {};
            wchar_t* end = const_cast<wchar_t*>(value);
            for (double& part : parts) {
                part = wcstod(end, &end);
                if (*end == L'\0') break;
                ++end;
            }
            SetFloatPercent(parts[0], parts[1], parts[2], parts[3]);
            SetFloat(true);
        } else {
            SetFloat(ReadFlag(value));
        }
    } else if (n == L"shortcut") {
        SetShortcut(value[0]);
    } else if (n == L"menu") {
        SetContextMenuUsed(ReadFlag(value));
    } else if (n == L"virtualwnd") {
        SetVirtualWnd(value);
    } else if (n == L"alpha") {
        SetAlpha(static_cast<BYTE>(_wtoi(value)));
    } else if (n == L"bkblurradius") {
        SetBkBlurRadius(_wtoi(value));
    } else if (n == L"style") {
        ApplyStyles(value);
    } else {
        AddCustomAttribute(name, value);
    }
}

void CControlUI::ApplyAttributeList(const wchar_t* list) {
    ForEachAttributePair(list, [this](const wchar_t* name, const wchar_t* value) { SetAttribute(name, value); });
}

void CControlUI::ApplyStyles(const wchar_t* list) {
    if (list == nullptr) return;
    const std::wstring all(list);
    size_t start = 0;
    while (start <= all.size()) {
        size_t comma = all.find(L',', start);
        if (comma == std::wstring::npos) comma = all.size();
        std::wstring piece = all.substr(start, comma - start);
        const size_t first = piece.find_first_not_of(L" \t");
        const size_t last = piece.find_last_not_of(L" \t");
        if (first != std::wstring::npos) {
            piece = piece.substr(first, last - first + 1);
            for (const auto& [attribute, value] : GetStyle(piece.c_str()))
                SetAttribute(attribute, value);
        }
        start = comma + 1;
    }
}

CControlUI* CControlUI::FindSubControl(const wchar_t* name) {
    return m_pManager != nullptr ? m_pManager->FindSubControlByName(this, name) : nullptr;
}

bool CControlUI::SetSubControlText(const wchar_t* name, const wchar_t* text) {
    CControlUI* control = FindSubControl(name);
    if (control == nullptr) return false;
    control->SetText(text);
    return true;
}

bool CControlUI::SetSubControlUserData(const wchar_t* name, const wchar_t* text) {
    CControlUI* control = FindSubControl(name);
    if (control == nullptr) return false;
    control->SetUserData(text);
    return true;
}

bool CControlUI::SetSubControlFixedWidth(const wchar_t* name, int width) {
    CControlUI* control = FindSubControl(name);
    if (control == nullptr) return false;
    control->SetFixedWidthRawAlias1(width);
    return true;
}

bool CControlUI::SetSubControlFixedHeight(const wchar_t* name, int height) {
    CControlUI* control = FindSubControl(name);
    if (control == nullptr) return false;
    control->SetFixedHeightRawAlias1(height);
    return true;
}

uint32_t CControlUI::ApplyHslToColor(uint32_t color) const {
    // The window adjustment cannot be switched on (nothing calls SetHSL), so a
    // colour that opts in is left as it is.
    return color;
}

bool CControlUI::SetDecorate(const wchar_t* name, CControlDecorate* decorate) {
    // A full control takes none, not even in place of one of its own.
    if (decorate == nullptr || static_cast<int>(m_decorates.size()) >= kMaxDecorates) return false;
    const CWeftString key(name);
    auto found = m_decorates.find(key);
    if (found == m_decorates.end()) {
        m_decorates.emplace(key, decorate);
        return true;
    }
    CControlDecorate* old = found->second;
    found->second = decorate;
    old->Stop();
    delete old;
    return true;
}

CControlDecorate* CControlUI::FindDecorate(const wchar_t* name) const {
    const auto found = m_decorates.find(CWeftString(name));
    return found == m_decorates.end() ? nullptr : found->second;
}

void CControlUI::RemoveDecorate(const wchar_t* name) {
    auto found = m_decorates.find(CWeftString(name));
    if (found == m_decorates.end()) return;
    CControlDecorate* decorate = found->second;
    m_decorates.erase(found);
    decorate->Stop();
    delete decorate;
}

void CControlUI::ClearDecorates() {
    std::map<CWeftString, CControlDecorate*> decorates;
    decorates.swap(m_decorates);
    for (auto& [name, decorate] : decorates) {
        decorate->Stop();
        delete decorate;
    }
}

bool CControlUI::AddPaintHook(const wchar_t* name, int priority, IControlPaintHook* hook) {
    // A full table takes none, not even in place of one of its own.
    if (name == nullptr || hook == nullptr || m_paintHooks.size() >= static_cast<size_t>(kMaxPaintHooks)) {
        return false;
    }
    auto found = std::find_if(m_paintHooks.begin(), m_paintHooks.end(),
                              [name](const PaintHookEntry& entry) { return entry.name.CompareNoCase(name) == 0; });
    if (found != m_paintHooks.end()) {
        found->hook->Release();
    } else {
        found = m_paintHooks.insert(m_paintHooks.end(), PaintHookEntry{});
        found->name = name;
    }
    found->hook = hook;
    found->priority = priority;
    for (; found != m_paintHooks.begin() && found->priority < (found - 1)->priority; --found)
        std::swap(*found, *(found - 1));
    return true;
}

void CControlUI::RemovePaintHook(const wchar_t* name) {
    if (name == nullptr) return;
    const auto found = std::find_if(m_paintHooks.begin(), m_paintHooks.end(), [name](const PaintHookEntry& entry) {
        return entry.name.CompareNoCase(name) == 0;
    });
    if (found == m_paintHooks.end()) return;
    found->hook->Release();
    m_paintHooks.erase(found);
}

void CControlUI::ClearPaintHooks() {
    std::vector<PaintHookEntry> hooks;
    hooks.swap(m_paintHooks);
    for (PaintHookEntry& entry : hooks)
        entry.hook->Release();
}

void CControlUI::RunPaintHooks(ID2D1RenderTarget* target, const RECT& rect, int phase) {
    (void)rect;
    if (target == nullptr) return;
    for (PaintHookEntry& entry : m_paintHooks) {
        if (entry.hook->GetPhase() == phase) entry.hook->Paint(target, m_rcItem, this);
    }
}

}  // namespace Weft
