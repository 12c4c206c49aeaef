#pragma once

#include <windows.h>

#include <d2d1_1.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wrl/client.h>

#include "toolkit/core/base/delegate.h"
#include "toolkit/core/base/owned_string_map.h"
#include "toolkit/core/base/string_pointer_map.h"
#include "toolkit/core/base/ui_geometry.h"
#include "toolkit/core/base/weft_string.h"
#include "toolkit/core/control/control_decorate.h"
#include "toolkit/core/image/image_draw_info.h"

namespace Gdiplus {
class Image;
}

namespace Weft {

class CWindowManagerUI;
struct ControlEvent;

struct GdiplusImageDeleter {
    void operator()(Gdiplus::Image* image) const;
};

// Bits of FindControl's flags; containers use further bits.
enum FindFlags : UINT {
    kFindVisible = 0x1,
    kFindEnabled = 0x2,
    kFindHitTest = 0x4,
    kFindUpdateTest = 0x8,
    // Containers search their children from the last (topmost) to the first.
    kFindTopFirst = 0x10,
    // A control is asked before its cover and its children.
    kFindMeFirst = 0x80000000,
};

// Asked by FindControl for each control; a non-null answer ends the search.
using FindControlProc = CControlUI* (*)(CControlUI* control, void* data);

// The base of every control and container: identity, texts, placement and
// metrics (each kept as written in the skin and scaled for the DPI), colours,
// images, border and clip, state flags, delegates, custom attributes, named
// decorates and paint hooks. UI thread only.
class CControlUI {
public:
    static constexpr int kMaxDecorates = 16;
    static constexpr int kMaxPaintHooks = 16;

    CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The way to destroy a control of a window: the manager forgets it first.
    virtual void Delete();
    virtual ~CControlUI();

    // Every control's memory comes from the kept control blocks (control_blocks.h).
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;

    // A reference: searches by name read every control's name without copying it.
    const CWeftString& GetName() const { return m_sName; }
    virtual void SetName(const wchar_t* name);
    virtual const wchar_t* GetControlClass() const;
    virtual void* QueryInterfaceByName(const wchar_t* name);
    virtual UINT GetControlFlags() const;
    virtual HWND GetNativeWindow() const;
    virtual bool Activate();
    virtual CWindowManagerUI* GetManager() const;
    virtual void SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init);
    virtual CControlUI* GetParent() const;
    virtual CControlUI* GetCover() const;
    virtual void SetCover(CControlUI* cover);
    virtual CWeftString GetText() const;
    virtual void SetText(const wchar_t* text);

    // Alias slots: each only forwards to the operation it names, so that what a
    // derived class overrides there is what every alias answers. The border
    // round and size aliases forward to the non-virtual operations below.
    virtual SIZE GetBorderRoundAlias1() const { return GetBorderRound(); }
    virtual SIZE GetBorderRoundAlias2() const { return GetBorderRound(); }
    virtual void SetBorderRoundRawAlias1(SIZE round) { SetBorderRoundRaw(round); }
    virtual void SetBorderRoundRawAlias2(SIZE round) { SetBorderRoundRaw(round); }
    virtual RECT GetBorderSizeAlias1() const { return GetBorderSize(); }
    virtual RECT GetBorderSizeAlias2() const { return GetBorderSize(); }
    virtual void SetBorderSizeRawAlias1(int width) { SetBorderSizeRaw(width); }
    virtual void SetBorderRectRawAlias1(RECT widths) { SetBorderRectRaw(widths); }
    virtual void SetBorderSizeRawAlias2(int width) { SetBorderSizeRaw(width); }
    virtual void SetBorderRectRawAlias2(RECT widths) { SetBorderRectRaw(widths); }

    virtual const RECT& GetPos() const;
    virtual const RECT& GetPosAlias1() const { return GetPos(); }
    virtual const RECT& GetPosAlias2() const { return GetPos(); }
    virtual RECT GetRelativePos() const;
    virtual RECT GetClientPos() const;
    virtual void SetPos(RECT rect, bool needInvalidate = true);
    virtual void SetPosRaw(RECT rect, bool needInvalidate = true);
    virtual void SetPosAlias1(RECT rect, bool needInvalidate = true) { SetPos(rect, needInvalidate); }
    virtual void Move(SIZE offset, bool needInvalidate = true);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetX() const;
    virtual int GetY() const;
    virtual RECT GetPadding() const;
    virtual void SetPadding(RECT padding);
    virtual RECT GetPaddingAlias1() const { return GetPadding(); }
    virtual RECT GetPaddingAlias2() const { return GetPadding(); }
    virtual void SetPaddingAlias1(RECT padding) { SetPadding(padding); }
    virtual void SetPaddingAlias2(RECT padding) { SetPadding(padding); }
    virtual SIZE GetFixedXY() const;
    virtual void SetFixedXY(SIZE xy);
    virtual SIZE GetFixedXYAlias1() const { return GetFixedXY(); }
    virtual SIZE GetFixedXYAlias2() const { return GetFixedXY(); }
    virtual void SetFixedXYAlias1(SIZE xy) { SetFixedXY(xy); }
    virtual void SetFixedXYAlias2(SIZE xy) { SetFixedXY(xy); }
    virtual void GetFloatPercent(double percent[4]) const;
    virtual void SetFloatPercent(double left, double top, double right, double bottom);
    virtual int GetFixedWidth() const;
    virtual void SetFixedWidthRaw(int width);
    virtual int GetFixedWidthAlias1() const { return GetFixedWidth(); }
    virtual int GetFixedWidthAlias2() const { return GetFixedWidth(); }
    virtual void SetFixedWidthRawAlias1(int width) { SetFixedWidthRaw(width); }
    virtual void SetFixedWidthRawAlias2(int width) { SetFixedWidthRaw(width); }
    virtual int GetFixedHeight() const;
    virtual void SetFixedHeightRaw(int height);
    virtual int GetFixedHeightAlias1() const { return GetFixedHeight(); }
    virtual int GetFixedHeightAlias2() const { return GetFixedHeight(); }
    virtual void SetFixedHeightRawAlias1(int height) { SetFixedHeightRaw(height); }
    virtual void SetFixedHeightRawAlias2(int height) { SetFixedHeightRaw(height); }
    virtual int GetMinWidth() const;
    virtual void SetMinWidth(int width);
    virtual int GetMinWidthAlias1() const { return GetMinWidth(); }
    virtual int GetMinWidthAlias2() const { return GetMinWidth(); }
    virtual void SetMinWidthAlias1(int width) { SetMinWidth(width); }
    virtual void SetMinWidthAlias2(int width) { SetMinWidth(width); }
    virtual int GetMaxWidth() const;
    virtual void SetMaxWidth(int width);
    virtual int GetMaxWidthAlias1() const { return GetMaxWidth(); }
    virtual int GetMaxWidthAlias2() const { return GetMaxWidth(); }
    virtual void SetMaxWidthAlias1(int width) { SetMaxWidth(width); }
    virtual void SetMaxWidthAlias2(int width) { SetMaxWidth(width); }
    virtual int GetMinHeight() const;
    virtual void SetMinHeight(int height);
    virtual int GetMinHeightAlias1() const { return GetMinHeight(); }
    virtual int GetMinHeightAlias2() const { return GetMinHeight(); }
    virtual void SetMinHeightAlias1(int height) { SetMinHeight(height); }
    virtual void SetMinHeightAlias2(int height) { SetMinHeight(height); }
    virtual int GetMaxHeight() const;
    virtual void SetMaxHeight(int height);
    virtual int GetMaxHeightAlias1() const { return GetMaxHeight(); }
    virtual int GetMaxHeightAlias2() const { return GetMaxHeight(); }
    virtual void SetMaxHeightAlias1(int height) { SetMaxHeight(height); }
    virtual void SetMaxHeightAlias2(int height) { SetMaxHeight(height); }

    virtual CWeftString GetToolTip() const;
    virtual void SetToolTip(const wchar_t* text);
    virtual void SetToolTipWidth(int width);
    virtual int GetToolTipWidth() const;
    virtual wchar_t GetShortcut() const;
    virtual void SetShortcut(wchar_t shortcut);
    virtual bool IsContextMenuUsed() const;
    virtual void SetContextMenuUsed(bool used);
    virtual const CWeftString& GetUserData() const;
    virtual void SetUserData(const wchar_t* text);
    virtual UINT_PTR GetTag() const;
    virtual void SetTag(UINT_PTR tag);

    virtual bool IsVisible() const;
    virtual void SetVisible(bool visible);
    virtual void SetVisibleNoFocus(bool visible);
    virtual void SetInternVisible(bool visible);
    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool enabled);
    virtual bool IsMouseEnabled() const;
    virtual void SetMouseEnabled(bool enabled);
    virtual bool IsKeyboardEnabled() const;
    virtual void SetKeyboardEnabled(bool enabled);
    virtual bool IsFocused() const;
    virtual void SetFocus();
    virtual bool IsFloat() const;
    virtual void SetFloat(bool floating);
    // Draws images by loading their files with GDI+ instead of through the canvas.
    virtual void SetGdiplusDraw(bool on);
    virtual bool IsGdiplusDraw() const;

    virtual ImageDrawInfo* GetBkImageInfo(int kind);
    virtual CControlUI* FindControl(FindControlProc proc, void* data, UINT flags);
    virtual void Init();
    virtual void DoInit();
    virtual void OnDpiScaleChanged();
    virtual void Event(ControlEvent& event);
    virtual void DoEvent(ControlEvent& event);
    // Placeholders that answer nothing: 0 and empty texts.
    virtual LRESULT QueryValue(UINT what, WPARAM wParam, LPARAM lParam);
    virtual CWeftString GetAttribute(const wchar_t* name);
    virtual void SetAttribute(const wchar_t* name, const wchar_t* value);
    virtual CWeftString GetAttributeList(bool ignoreDefaults);
    virtual void ApplyAttributeList(const wchar_t* list);
    virtual SIZE EstimateSize(SIZE available);

    virtual bool Paint(HDC dc, const RECT& paint, CControlUI* stopControl);
    virtual bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl);
    virtual const RECT& GetPaintRect() const;
    virtual void PaintBkColor(HDC dc);
    virtual void PaintBkImage(HDC dc);
    virtual void PaintStatusImage(HDC dc);
    virtual void PaintStatusColor(HDC dc);
    virtual void PaintText(HDC dc);
    virtual void PaintBorder(HDC dc);
    virtual uint32_t GetBorderColor() const;
    virtual void DoPostPaint(HDC dc, const RECT& paint);

    void Invalidate();
    void NeedUpdate();
    void NeedParentUpdate();
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }

    uint32_t GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(uint32_t color);
    uint32_t GetBkColor2() const { return m_dwBackColor2; }
    void SetBkColor2(uint32_t color);
    uint32_t GetBkColor3() const { return m_dwBackColor3; }
    void SetBkColor3(uint32_t color);
    const CWeftString& GetBkImage() const { return m_bkImage.attributeString; }
    void SetBkImage(const wchar_t* image);
    void SetBorderColor(uint32_t color);
    uint32_t GetFocusBorderColor() const { return m_dwFocusBorderColor; }
    void SetFocusBorderColor(uint32_t color);
    bool IsColorHSL() const { return m_bColorHSL; }
    void SetColorHSL(bool on);
    int GetBkBlurRadius() const { return m_nBkBlurRadius; }
    void SetBkBlurRadius(int radius);
    int GetBorderStyle() const { return m_nBorderStyle; }
    void SetBorderStyle(int style);
    SIZE GetBorderRound() const { return m_cxyBorderRound; }
    void SetBorderRoundRaw(SIZE round);
    RECT GetBorderSize() const { return m_rcBorderSize; }
    void SetBorderSizeRaw(int width);
    void SetBorderRectRaw(RECT widths);
    int GetClipShape() const { return m_nClipShape; }
    void SetClipShape(int shape);
    BYTE GetAlpha() const { return m_alpha; }
    void SetAlpha(BYTE alpha);
    void SetScaledWidth(int width) { m_cxyFixed.cx = width; }
    void SetScaledHeight(int height) { m_cxyFixed.cy = height; }
    void SetScaledSize(SIZE size) { m_cxyFixed = size; }

    bool IsDpiScaled() const;
    // Sizes and positions: through single-precision floating point.
    int ScaleValueF(int value) const;
    // Minimum and maximum sizes: the toolkit's ScaleValue.
    int ScaleValue(int value) const;

    CWeftString GetVirtualWnd() const;
    void SetVirtualWnd(const wchar_t* name);
    void AddCustomAttribute(const wchar_t* name, const wchar_t* value);
    const CWeftString* GetCustomAttribute(const wchar_t* name);
    bool RemoveCustomAttribute(const wchar_t* name);
    void RemoveAllCustomAttributes();
    void ApplyStyles(const wchar_t* list);
    uint32_t ApplyHslToColor(uint32_t color) const;
    void DrawImage(HDC dc, ImageDrawInfo& info);
    void DrawBorder(HDC dc, uint32_t color);
    // Whether a Direct2D paint of the control has layer or border work to do: an
    // opacity below 255, a clip shape, or a border to draw.
    bool NeedsLayerOrBorder() const;

    // The named control below (or this) one, through the window: null without one.
    CControlUI* FindSubControl(const wchar_t* name);
    // Set the text, user data, fixed width or fixed height of the named control
    // below; false when there is none.
    bool SetSubControlText(const wchar_t* name, const wchar_t* text);
    bool SetSubControlUserData(const wchar_t* name, const wchar_t* text);
    bool SetSubControlFixedWidth(const wchar_t* name, int width);
    bool SetSubControlFixedHeight(const wchar_t* name, int height);

    // False when refused (null, or 16 attached, whatever the name): the caller
    // keeps it then. A decorate of the same name is stopped and deleted.
    bool SetDecorate(const wchar_t* name, CControlDecorate* decorate);
    CControlDecorate* FindDecorate(const wchar_t* name) const;
    void RemoveDecorate(const wchar_t* name);
    void ClearDecorates();

    // False when refused (a null name or hook, or 16 held, whatever the name): the
    // caller keeps the hook then. A hook of the same name is released.
    bool AddPaintHook(const wchar_t* name, int priority, IControlPaintHook* hook);
    void RemovePaintHook(const wchar_t* name);
    void ClearPaintHooks();
    void RunPaintHooks(ID2D1RenderTarget* target, const RECT& rect, int phase);
    // Drops the cached Direct2D geometries and blurred background (when the
    // window's Direct2D objects are released, or what they were made for changed).
    void ReleaseDeviceResources();
    // The background blur made last still shows what lies under the control now.
    bool HasCurrentBlurredBackdrop() const;

    CDelegateList OnInit;
    CDelegateList OnDestroy;
    CDelegateList OnSize;
    CDelegateList OnEvent;
    CDelegateList OnNotify;
    CDelegateList OnPaint;
    CDelegateList OnPostPaint;

protected:
    bool PaintDirect2D(HDC dc, const RECT& paint, CControlUI* stopControl);
    void PaintDirect2DBorder(HDC dc, uint32_t color);
    // The GDI border in `color`: rounded, one rectangle, or a line per side.
    void PaintBorderShape(HDC dc, uint32_t color);
    void PaintBackgroundBlur(HDC dc);
    // A bordered control: a left border width and a border or focus border colour.
    bool IsBordered() const;
    // The record's file through GDI+, stretched over the item rectangle.
    void DrawImageWithGdiPlus(HDC dc, const ImageDrawInfo& info);
    void PaintSequence(HDC dc);
    ID2D1Geometry* GetClipGeometry();
    ID2D1Geometry* GetBorderGeometry();
    // Drops the cached geometries when the item, its border widths or its corners
    // changed since they were built. Placement itself keeps them: a layout places
    // most controls where they already were, and under Wine every geometry made
    // again costs a tessellation (some layouts also move m_rcItem directly).
    void DropStaleGeometries();
    void RescaleMetrics();
    // Joins `area` with every ancestor's item rectangle; false when an ancestor
    // is invisible or nothing is left.
    bool ClipToAncestors(RECT& area, bool requireVisibleAncestors) const;

    CWindowManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    CControlUI* m_pCover = nullptr;
    CWeftString m_sVirtualWnd;
    CWeftString m_sName;
    bool m_bUpdateNeeded = true;
    bool m_bMenuUsed = false;
    RECT m_rcItem = {};
    RECT m_rcBorderSizeRaw = {};
    SIZE m_cxyBorderRoundRaw = {};
    RECT m_rcPadding = {};
    RECT m_rcPaddingRaw = {};
    SIZE m_cXY = {};
    SIZE m_cXYRaw = {};
    SIZE m_cxyFixed = {};
    SIZE m_cxyFixedRaw = {};
    SIZE m_cxyMin = {};
    SIZE m_cxyMinRaw = {};
    SIZE m_cxyMax = {9999, 9999};
    SIZE m_cxyMaxRaw = {9999, 9999};
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = false;
    bool m_bFocused = false;
    bool m_bFloat = false;
    bool m_bGdiplusDraw = false;
    double m_floatPercent[4] = {};
    bool m_bSetPos = false;
    // The picture the GDI+ path loaded, with the file it was loaded from.
    std::unique_ptr<Gdiplus::Image, GdiplusImageDeleter> m_gdiplusImage;
    CWeftString m_gdiplusImageFile;
    CWeftString m_sText;
    CWeftString m_sToolTip;
    wchar_t m_chShortcut = 0;
    CWeftString m_sUserData;
    UINT_PTR m_pTag = 0;
    uint32_t m_dwBackColor = 0;
    uint32_t m_dwBackColor2 = 0;
    uint32_t m_dwBackColor3 = 0;
    ImageDrawInfo m_bkImage;
    ImageDrawInfo m_foreImage;
    uint32_t m_dwBorderColor = 0;
    uint32_t m_dwFocusBorderColor = 0;
    bool m_bColorHSL = false;
    int m_nBorderStyle = 0;
    int m_nTooltipWidth = 300;
    SIZE m_cxyBorderRound = {};
    RECT m_rcPaint = {};
    RECT m_rcBorderSize = {};
    COwnedStringMap m_mCustomAttrHash;
    bool m_bNoScaling = false;
    bool m_bRescaling = false;
    BYTE m_alpha = 255;
    int m_nBkBlurRadius = 0;
    int m_nClipShape = 0;
    Microsoft::WRL::ComPtr<ID2D1Geometry> m_clipGeometry;
    Microsoft::WRL::ComPtr<ID2D1Geometry> m_borderGeometry;
    RECT m_geometryItem = {};
    RECT m_geometryBorder = {};
    SIZE m_geometryRound = {};
    // The background blur as last made: blurring is the costliest drawing there is, and
    // an animation over it would otherwise redo it every frame.
    struct BlurredBackdrop {
        // Null when this Direct2D cannot blur: the control then paints unblurred.
        Microsoft::WRL::ComPtr<ID2D1Bitmap1> picture;
        RECT item = {};
        // The window manager's backdrop version it was made at; 0 for none kept, all
        // ones for good when this Direct2D cannot blur (no change under it then matters).
        uint32_t version = 0;
    };
    BlurredBackdrop m_blurredBackdrop;

    struct PaintHookEntry {
        CWeftString name;
        int priority = 0;
        IControlPaintHook* hook = nullptr;
    };
    // Held apart from the control: few controls ever have one, and a grid holds thousands.
    std::vector<PaintHookEntry> m_paintHooks;
    std::map<CWeftString, CControlDecorate*> m_decorates;
};

}  // namespace Weft
