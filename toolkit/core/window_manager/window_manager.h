#pragma once

#include <windows.h>

#include <commctrl.h>
#include <d2d1_1.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wrl/client.h>

#include "toolkit/core/base/owned_string_map.h"
#include "toolkit/core/base/pointer_array.h"
#include "toolkit/core/base/string_pointer_map.h"
#include "toolkit/core/base/weft_string.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/graphics/font_info.h"
#include "toolkit/core/graphics/memory_surface.h"
#include "toolkit/core/graphics/paint_resources.h"
#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/image/image_data.h"
#include "toolkit/core/image/image_draw_info.h"
#include "toolkit/core/window_manager/memory_use.h"
#include "toolkit/core/window_manager/message_filter.h"

namespace Weft {

class CControlUI;
class UIAutomationBridge;

// The per-window manager of the toolkit: its process-wide settings (the
// program instance, the skin folder and the language, set at start-up and
// only read afterwards), and the Direct2D objects and paint pass of one window.
// UI thread only.
class CWindowManagerUI final : public IPaintResourcesUI {
public:
    // What a paint pass draws: `dc` is a GDI DC or the key of a Direct2D pass
    // (see FindRenderState), `paint` the rectangle to draw.
    using PaintContent = std::function<void(HDC dc, const RECT& paint)>;

    CWindowManagerUI();
    ~CWindowManagerUI();
    CWindowManagerUI(const CWindowManagerUI&) = delete;
    CWindowManagerUI& operator=(const CWindowManagerUI&) = delete;

    // Attaches the manager to its window (once, from the window's creation):
    // the window's own fonts and images are dropped, its DC taken.
    void Init(HWND window, const wchar_t* name);
    const CWeftString& GetName() const { return m_name; }
    HWND GetPaintWindow() const { return m_window; }
    HDC GetPaintDC() const { return m_paintDc; }

    // Also reads the OS major version and loads the colour theme.
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    // The program's folder, ending in a backslash; empty without an instance.
    static CWeftString GetInstancePath();
    // The module holding the skin resources: the program itself.
    static HINSTANCE GetResourceInstance();
    static int GetOsMajorVersion();

    // Stores an existing folder with one trailing separator, anything else as "".
    static void SetResourcePath(const wchar_t* path);
    static const CWeftString& GetResourcePath();

    // An empty code stores the fallback.
    static void SetLanguage(const wchar_t* code, const wchar_t* fallback);
    static const CWeftString& GetLanguage();

    // Control factories of plug-in libraries, asked by the layout builder for
    // elements it does not know. No plug-in is ever loaded, so it stays empty.
    using PluginFactory = CControlUI* (*)(const wchar_t* elementName);
    static const std::vector<PluginFactory>& GetPlugins();

    // The process-wide hue (0-360), saturation and lightness (0-200) adjustment
    // of images and colours: writes the three and answers whether it is on. It
    // cannot be switched on, so it stays off at 180, 100, 100.
    static bool GetHSL(short* hue, short* saturation, short* lightness);

    // The render state of the Direct2D pass whose key `dc` carries; null for a
    // real GDI DC or a key whose pass has ended.
    static D2DRenderState* FindRenderState(HDC dc);
    // The same, for drawing that takes care to stay inside the mask of a
    // layer that waits to be made (CD2DRenderStateManager::FillWithinDeferredMask):
    // that layer stays unmade.
    static D2DRenderState* FindRenderStateWithinMask(HDC dc);

    // Direct2D painting, on unless switched off.
    bool IsD2DEnabled() const { return m_d2dEnabled; }
    void SetD2DEnabled(bool on) { m_d2dEnabled = on; }

    // The window's Direct2D objects, made on first use; each getter hands out
    // a reference of its own, null when the object cannot be made.
    Microsoft::WRL::ComPtr<ID2D1DCRenderTarget> GetDCRenderTarget();
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> GetDeviceContext() override;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> GetSolidBrush(uint32_t argb);
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> AcquireLayer(ID2D1DeviceContext* deviceContext, D2D1_SIZE_U size) override;
    void ReleaseLayer(Microsoft::WRL::ComPtr<ID2D1Bitmap1> layer) override;
    // Rasterised SVG images by name and size; an empty key or a null bitmap is ignored.
    void CacheSvgBitmap(const CWeftString& key, Microsoft::WRL::ComPtr<ID2D1Bitmap1> bitmap);
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> FindSvgBitmap(const CWeftString& key) const;
    // Pictures composed once and then drawn many times alike, by key; each
    // entry keeps `source` (what the key names by address) alive. Pictures
    // above kMostCachedPicturePixels are not kept, and the cache is emptied
    // when it would pass its budget.
    void CachePicture(const CWeftString& key,
                      Microsoft::WRL::ComPtr<ID2D1Bitmap1> picture,
                      Microsoft::WRL::ComPtr<IUnknown> source);
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> FindPicture(const CWeftString& key) const;
    static constexpr UINT32 kMostCachedPicturePixels = 128 * 128;
    // Drops every Direct2D object of the window, and the Direct2D copies of the
    // window's and the shared images; they are made again on demand.
    void ReleaseDeviceResources();

    // One Direct2D pass onto `dc` (a window DC, or a memory DC holding a
    // 32-bit DIB) over the client rectangle: the content, cleared only inside
    // `paint`, replaces the DC's pixels there, drawn straight onto the DC.
    // False when Direct2D failed; the window's Direct2D objects are then dropped.
    bool RunDirect2DPass(HDC dc, const RECT& client, const RECT& paint, const PaintContent& content);

    // The memory DC whose bitmap holds the window's last GDI paint of its
    // client area; null for a layered window, one that paints with Direct2D,
    // or before the first paint.
    HDC GetOffscreenDC() const { return m_offscreenHoldsPaint ? m_offscreen.Dc() : nullptr; }
    // The bitmap the window paints its client area into off the screen (a layered
    // window's, or one that paints with GDI); null before its first paint.
    HBITMAP GetOffscreenBitmap() const { return m_offscreen.Bitmap(); }
    // Paints the tree inside `paint` into `dc`, a memory DC holding a 32-bit
    // DIB of `size` whose origin is the client area's, up to `stopControl`:
    // through a Direct2D pass of its own when the window paints with
    // Direct2D, else with GDI. What the window keeps of its own paints is
    // left alone. False when the Direct2D pass failed.
    bool PaintTreeInto(HDC dc, SIZE size, const RECT& paint, CControlUI* stopControl);

    // Fonts. Ids written in a layout name registered fonts; -1 is the default
    // font; ids of 100000 and more describe range, size and style in their
    // digits and are made on first use in the shared set. `shared` picks the
    // shared set (so does the force-shared flag when adding).
    FontInfo* AddFontInfo(int id, const wchar_t* face, int size, int weight, bool underline, bool italic, bool shared);
    FontInfo* AddFontEx(int id, const wchar_t* face, int size, bool bold, bool underline, bool italic, bool shared);
    HFONT AddFont(int id, const wchar_t* face, int size, bool bold, bool underline, bool italic, bool shared);
    HFONT AddFontByWeight(int id, const wchar_t* face, int size, int weight, bool underline, bool italic, bool shared);
    // Never null: the default font stands in.
    FontInfo* GetFontInfo(int id);
    HFONT GetFontById(int id);
    HFONT GetFontHandle(int id);
    // Null for a negative id; the window's table first, then the shared one.
    FontInfo* FindFontInfo(int id);
    FontInfo* GetFontInfoByHandle(HFONT font);
    FontInfo* FindFontInfoByFace(const wchar_t* face, int size, bool bold, bool underline, bool italic);
    HFONT GetFontByFace(const wchar_t* face, int size, bool bold, bool underline, bool italic);
    // As GetFontByFace, comparing the size in use (scaled) instead of the size asked for.
    HFONT GetFontByFaceScaled(const wchar_t* face, int sizeInUse, bool bold, bool underline, bool italic);
    int GetFontIndexByHandle(HFONT font, bool shared);
    // The id of the first font of the chosen table alike (size in use compared); -1 for none.
    int GetFontIndex(const wchar_t* face, int sizeInUse, bool bold, bool underline, bool italic, bool shared);
    int GetCustomFontCount(bool shared);
    bool RemoveFont(int id, bool shared);
    bool RemoveFontByHandle(HFONT font, bool shared);
    void RemoveAllFonts(bool shared);
    FontInfo* GetDefaultFontInfo();
    void SetDefaultFont(const wchar_t* face, int size, bool bold, bool underline, bool italic, bool shared);
    // The shared default font set: fixed ids and the descriptive fonts of every range.
    void InitDefaultFonts();
    const wchar_t* GetDefaultFontFace();
    static const wchar_t* GetFontRangeFace(int range);
    // `face` must live as long as the process; the bytes go to the in-memory fonts.
    static bool AddFontRange(int range, const wchar_t* face, const void* bytes, size_t count);
    HFONT CreateFontHandle(FontInfo* font);
    // Remakes every font for the current DPI scale.
    void RebuildAllFonts();
    // The size and weight of a record by the reading rules (0 and 400 for none).
    static int GetFontSize(const FontInfo* font);
    static int GetFontWeight(const FontInfo* font);

    // Images, cached by key: the name, with "_redius" and the radius appended
    // for rounded corners.
    ImageData* RegisterImage(const wchar_t* name,
                             const wchar_t* type,
                             uint32_t mask,
                             bool useHsl,
                             bool shared,
                             bool noDpiVariant,
                             int cornerRadius);
    ImageData* AddImage(const wchar_t* name,
                        const wchar_t* type,
                        uint32_t mask,
                        bool useHsl,
                        bool noDpiVariant,
                        int cornerRadius);
    ImageData* GetImage(const wchar_t* key);
    static CWeftString MakeImageKey(const wchar_t* name, int cornerRadius);
    // A shared record owning `bitmap`; on any failure the bitmap is freed.
    ImageData* AddSharedImage(const wchar_t* name,
                              utility::UniqueGdiObject<HBITMAP> bitmap,
                              int width,
                              int height,
                              bool hasAlpha);
    void RemoveImage(const wchar_t* key, bool shared);
    void RemoveAllImages(bool shared);
    // Reads every cached image again (the shared ones, then every live window's, which
    // is then repainted): the records keep their keys and settings and take the new
    // pictures; one that cannot be read keeps its own. Animated records stay as they are.
    static void ReloadAllImages();

    // Default colours (0xAARRGGBB). A shared change reaches this window only
    // when it still has the shared value, and windows made later.
    uint32_t GetDefaultColor(DefaultColor which) const { return m_resources.colors[static_cast<int>(which)]; }
    void SetDefaultColor(DefaultColor which, uint32_t color, bool shared);
    uint32_t GetDisabledFontColor() const { return GetDefaultColor(DefaultColor::kDisabledText); }
    void SetDisabledFontColor(uint32_t c, bool shared) { SetDefaultColor(DefaultColor::kDisabledText, c, shared); }
    uint32_t GetDefaultFontColor() const { return GetDefaultColor(DefaultColor::kText); }
    void SetDefaultFontColor(uint32_t c, bool shared) { SetDefaultColor(DefaultColor::kText, c, shared); }
    uint32_t GetLinkFontColor() const { return GetDefaultColor(DefaultColor::kLink); }
    void SetLinkFontColor(uint32_t c, bool shared) { SetDefaultColor(DefaultColor::kLink, c, shared); }
    uint32_t GetLinkHoverFontColor() const { return GetDefaultColor(DefaultColor::kLinkHover); }
    void SetLinkHoverFontColor(uint32_t c, bool shared) { SetDefaultColor(DefaultColor::kLinkHover, c, shared); }
    uint32_t GetSelectedBkColor() const { return GetDefaultColor(DefaultColor::kSelectedBackground); }
    void SetSelectedBkColor(uint32_t c, bool shared) { SetDefaultColor(DefaultColor::kSelectedBackground, c, shared); }

    // While on, fonts and images added to this window go to the shared set.
    void SetForceShared(bool on) { m_forceShared = on; }
    bool IsForceShared() const { return m_forceShared; }

    // The windows whose managers live now, in the order they were attached.
    static const std::vector<CWindowManagerUI*>& GetManagers();
    // What the shared set and every live window hold now.
    static MemoryUse MeasureMemoryUse();

    // Control tree. The manager owns its root.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return m_pRoot; }
    // Gives a tree this manager (parent: `parent`, else the control's own) and
    // registers its names; false for null.
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    bool RenameControl(CControlUI* control, const wchar_t* name);
    // Drops every reference the manager holds to a control that goes away.
    void ForgetControl(CControlUI* control);
    // Deletes the control when the window handles its cleanup message, so a
    // handler still running inside it finishes first.
    void AddDelayedCleanup(CControlUI* control);
    CControlUI* FindSharedName(const wchar_t* name);
    CControlUI* FindControlAt(POINT point);
    CControlUI* FindSubControlAt(CControlUI* parent, POINT point);
    CControlUI* FindSubControlByName(CControlUI* parent, const wchar_t* name);
    CControlUI* FindSubControlByClass(CControlUI* parent, const wchar_t* className, int index);
    CPointerArray* FindSubControlsByClass(CControlUI* parent, const wchar_t* className);
    CPointerArray* GetFoundControls() { return &m_aFoundControls; }

    // Focus and capture.
    CControlUI* GetFocus() const { return m_pFocus; }
    void SetFocus(CControlUI* control, bool focusWindow);
    void SetFocusNeeded(CControlUI* control);
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_bMouseCapture; }
    POINT GetMousePos() const { return m_ptLastMousePos; }
    bool IsNoActivate() const { return m_bNoActivate; }
    void SetNoActivate(bool on) { m_bNoActivate = on; }

    // Per-control timers on the window's timer ids 0 to 254. False when the
    // control's timer of that id runs already or no window id is free.
    bool SetTimer(CControlUI* control, UINT id, UINT elapse);
    bool KillTimer(CControlUI* control, UINT id);
    int KillTimers(CControlUI* control);
    void RemoveAllTimers();

    // Notifications: the sender's OnNotify delegates, then every notifier in
    // order. A queued one waits for the cleanup message; without repeats it
    // replaces a queued one of the same sender and type.
    void AddNotifier(INotifyUI* notifier);
    void RemoveNotifier(INotifyUI* notifier);
    void SendNotify(CControlUI* sender,
                    const wchar_t* type,
                    WPARAM wParam = 0,
                    LPARAM lParam = 0,
                    bool async = false,
                    bool enableRepeat = true);
    void SetUseVirtualWnd(bool on) { m_bUsedVirtualWnd = on; }

    bool AddToGroup(const wchar_t* name, CControlUI* control);
    CPointerArray* GetOptionGroup(const wchar_t* name);
    void RemoveFromGroup(const wchar_t* name, CControlUI* control);
    void RemoveAllOptionGroups();

    // Controls painted after the root, through their DoPostPaint.
    void AddOverlayControl(CControlUI* control);
    void RemoveOverlayControl(CControlUI* control);
    // Child windows hosted by controls, each with its control.
    bool AddNativeWindow(CControlUI* control, HWND window);
    bool RemoveNativeWindow(HWND window);
    int GetNativeWindowCount() const { return static_cast<int>(m_aNativeWindow.size()); }
    // The window's rectangle in this window's client coordinates.
    RECT ScreenToClientRect(HWND window) const;
    void RegisterInputControl(CControlUI* control);
    void UnregisterInputControl(CControlUI* control);

    // UI Automation. WM_GETOBJECT with UiaRootObjectId makes the window's
    // bridge and answers its root provider; 0 otherwise.
    LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
    // WM_GETOBJECT and the bridge's execute message: true when handled, with
    // the window's answer in `result`.
    bool HandleUiaMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Null until a client asked for the window.
    UIAutomationBridge* GetUiaBridge() const { return m_uiaBridge.get(); }

    // The UI Automation bridge's structure and property events; nothing is
    // raised while the window has no bridge.
    void UiaNotifyControlAdded(CControlUI* control);
    void UiaNotifyControlRemoved(CControlUI* control);
    void UiaNotifyChildrenReordered(CControlUI* control);
    void UiaNotifyEnabledChanged(CControlUI* control, bool oldValue, bool newValue);

    // Filters: message filters see the window's messages first (through
    // MessageHandler), pre-message filters and accelerator translators the
    // queued ones before dispatch (through TranslateMessage). Null is
    // ignored, duplicates allowed; removal takes the first occurrence.
    void AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    void AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    void AddTranslateAccelerator(ITranslateAccelerator* translator);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);

    // Window attributes, as a layout's "Window" element writes them; an
    // unknown name becomes a custom attribute.
    void SetWindowAttribute(const wchar_t* name, const wchar_t* value);
    void ApplyWindowAttributeList(const wchar_t* list);
    void AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value);
    const CWeftString* GetWindowCustomAttribute(const wchar_t* name);
    bool RemoveWindowCustomAttribute(const wchar_t* name);
    void RemoveAllWindowCustomAttributes();
    // Default attribute lists by control class: the window's, else the
    // shared ones (where `shared` or the force-shared flag puts them).
    void AddDefaultAttributeList(const wchar_t* className, const wchar_t* list, bool shared);
    // Null when neither table has the class.
    const wchar_t* GetDefaultAttributeList(const wchar_t* className);
    bool RemoveDefaultAttributeList(const wchar_t* className, bool shared);
    void RemoveAllDefaultAttributeLists(bool shared);

    // Window metrics. Sizes and the caption are scaled while DPI scaling is
    // on; the size box and round corner are kept as given.
    void SetInitSize(int cx, int cy);
    SIZE GetInitSize() const { return m_szInitWindowSize; }
    // Puts back a size GetInitSize read (already scaled), without resizing the window.
    void RestoreInitSize(SIZE size) { m_szInitWindowSize = size; }
    void SetSizeBox(const RECT& rect) { m_rcSizeBox = rect; }
    const RECT& GetSizeBox() const { return m_rcSizeBox; }
    void SetCaptionRect(const RECT& rect);
    const RECT& GetCaptionRect() const { return m_rcCaption; }
    void SetRoundCorner(int cx, int cy);
    SIZE GetRoundCorner() const { return m_szRoundCorner; }
    void SetMinInfo(int cx, int cy);
    SIZE GetMinInfo() const { return m_szMinWindow; }
    void SetMaxInfo(int cx, int cy);
    SIZE GetMaxInfo() const { return m_szMaxWindow; }
    // The comma-separated classes of "excludecontrol"; null clears them.
    void SetExcludeControl(const wchar_t* list) { m_sExcludeControl = list != nullptr ? list : L""; }
    // Whether a control of the class never acts as the caption.
    bool IsCaptionExcluded(const wchar_t* className) const;
    void SetShowUpdateRect(bool on) { m_bShowUpdateRect = on; }

    // Every message of the window, before the window's own handling: true
    // when handled, and the window then answers `result` without default
    // processing.
    bool MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Offered every queued message before it is translated and dispatched:
    // the accelerator translators and keyboard handling of the managers whose
    // window is the target (or, for a child window, one of its ancestors).
    // True when the message was consumed.
    static bool TranslateMessage(const MSG* msg);
    // Pre-message filters, Tab focus movement and Alt shortcuts.
    bool PreMessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Moves the focus to the next or previous tab stop, wrapping around;
    // while a layout is due, a forward move waits for it.
    void FocusNextTabStop(bool forward);
    // The UI thread's message loop, until WM_QUIT.
    static void MessageLoop();
    // Null until the first tooltip is shown.
    HWND GetToolTipWindow() const { return m_hwndTooltip; }

    // Window messages that the message handler passes on.
    void HandlePaint();
    // A tick of one of the window's timers.
    void HandleTimer(WPARAM wParam, LPARAM lParam);
    // The cleanup message: queued notifications, then delayed deletions.
    void HandleCleanup();
    // The window's client size changed.
    void HandleSize(WPARAM wParam, LPARAM lParam);
    static constexpr UINT kCleanupMessage = WM_APP + 1;
    static constexpr UINT_PTR kLayeredTimerId = 8192;

    // Repaints (clamped into the client area); a layered window collects the
    // area until its timer paints. A control passes itself as `source`: a change
    // inside the trees of all blurred controls leaves their blurs as they are.
    void Invalidate(RECT rect, const CControlUI* source = nullptr);
    void InvalidateAll();
    // Counts the changes that may lie under a background blur; a blur made at an
    // older count is made again.
    uint32_t GetBackdropVersion() const { return m_backdropVersion; }
    // The version a blur made now is kept at: the one the window's own paint pass
    // started at; 0 outside it, where the drawing may be partial.
    uint32_t GetPaintBackdropVersion() const { return m_paintBackdropVersion; }
    void NeedUpdate() { m_bUpdateNeeded = true; }
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    bool IsInPaint() const { return m_bIsPainting; }
    void SetInPaint(bool on) { m_bIsPainting = on; }
    bool IsLayered() const { return m_bLayered; }
    void SetLayered(bool on);
    void SetLayeredOpacity(BYTE opacity);
    BYTE GetLayeredOpacity() const { return m_nOpacity; }
    void SetOpacity(BYTE opacity);
    void SetLayeredImage(const wchar_t* image);
    bool IsSystemRoundCorner() const { return m_bSystemRoundCorner; }
    void SetSystemRoundCorner(bool on) { m_bSystemRoundCorner = on; }
    bool HasVisibleBlur(CControlUI* control) const;
    // A visible control, or one of its own, whose background blur must be made again.
    bool HasStaleBlur(CControlUI* control) const;
    SIZE GetClientSize() const;

    // Per-window DPI: mode 0 follows the process-wide scale, mode 1 its own.
    void SetDpiAwareness(int mode);
    int GetDpiAwareness() const { return m_dpiAwareness; }
    bool SetDpiValues(int dpiX, int dpiY, float scale);
    bool OnDpiChanged(int dpiX, int dpiY);
    int GetDpiX() const { return m_dpiX; }
    int GetDpiY() const { return m_dpiY; }
    float GetScale() const { return m_scale; }
    bool IsScaling() const { return m_bScaling; }

    // Makes the next `count` Direct2D paints fail as a lost device would.
    void FailDirect2DPassesForTesting(int count) { m_failPassesForTesting = count; }

private:
    struct TimerInfo {
        CControlUI* control = nullptr;
        UINT id = 0;
        HWND window = nullptr;
        UINT windowTimerId = 0;
        bool killed = false;
    };

    // What input events carry as their key state: bit 0 left button, 1 right
    // button, 2 Shift, 3 Ctrl, 5 Alt, as they are down now.
    static WORD CurrentKeyState();
    // Builds an input event for `target` and hands it to the control.
    static void SendEvent(CControlUI* target,
                          int kind,
                          POINT point,
                          WPARAM wParam,
                          LPARAM lParam,
                          WORD keyState,
                          wchar_t key = 0,
                          CControlUI* sender = nullptr);
    // The control under the point when it belongs to this window.
    CControlUI* OwnControlAt(POINT point, bool* foreign);
    bool HandleMessageTable(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void HandleKillFocus(WPARAM wParam);
    void HandleClose();
    bool HandleSetCursor(WPARAM wParam, LPARAM lParam);
    void HandleContextMenu(LPARAM lParam);
    void HandleKey(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleMouseMove(WPARAM wParam, LPARAM lParam);
    void HandleButton(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleWheel(WPARAM wParam, LPARAM lParam);
    bool HandleHover(WPARAM wParam, LPARAM lParam);
    void HandleMouseLeave();
    void HandlePrintClient(WPARAM wParam, LPARAM lParam);
    void ChangeHover(CControlUI* control, WPARAM wParam, LPARAM lParam);
    void HideToolTip();
    void DestroyToolTip();
    bool TranslateAccelerators(MSG* msg);
    // One walk of the tab order from `current`: forward the next tab stop
    // (the first without a current control), backward the one before it;
    // `last` receives the last tab stop the walk passed.
    CControlUI* WalkTabOrder(CControlUI* current, bool forward, CControlUI** last);
    // A control whose shortcut matches, for Alt with a letter.
    CControlUI* FindShortcut(wchar_t key);

    // Layout: false when the paint must wait for another one.
    bool LayoutPass(const RECT& client);
    bool PaintDirect2DWindow(const RECT& client, const RECT& paint);
    bool PaintDirect2DLayered(const RECT& client, const RECT& paint);
    void PaintOffscreenGdi(const RECT& paint);
    void PaintLayeredGdi(const RECT& paint);
    void PaintTree(HDC dc, const RECT& paint);
    void FinishLayered(const RECT& client, const RECT& paint);
    bool MakeOffscreen(const RECT& client);
    void DeleteOffscreen();
    // The focus gets kill-focus and "killfocus" and is then no control.
    void KillFocus();
    void DeliverNotify(NotifyMessage& msg);
    // The events and property changes a delivered notification means to UI Automation.
    void UiaMapNotify(const NotifyMessage& msg);
    void PostCleanup();
    // Forgets every control of the tree and detaches it from the window, which deletes it
    // later.
    void DetachTree(CControlUI* control);
    void DeleteDelayedCleanup();
    bool NextWindowTimerId(UINT* id);
    void ReleaseControlDeviceResources(CControlUI* control);
    // Adds to a layered window's waiting area and starts its paint timer.
    void AddLayeredUpdate(const RECT& rect);
    // `source` lies in the tree of every visible blurred control: none of the blurs
    // has it beneath.
    bool IsInsideEveryBlur(const CControlUI* source) const;
    void AttachToLiveManagers();
    // Deletes the tree and everything the window keeps for it.
    void DestroyControlState();

    bool CreateFontObjects(FontInfo& font,
                           bool wantGdiFont,
                           utility::UniqueGdiObject<HFONT>* gdiFont,
                           Microsoft::WRL::ComPtr<IDWriteTextFormat>* format,
                           TEXTMETRICW* metrics,
                           int* sizeInUse);
    bool CreateDWriteFormat(const FontInfo& font,
                            Microsoft::WRL::ComPtr<IDWriteTextFormat>* format,
                            TEXTMETRICW* metrics,
                            int* sizeInUse);
    bool CreateGdiFont(const FontInfo& font,
                       utility::UniqueGdiObject<HFONT>* gdiFont,
                       TEXTMETRICW* metrics,
                       int* sizeInUse);
    // GDI text metrics of `font` through the paint DC; false without one.
    bool ReadTextMetrics(HFONT font, TEXTMETRICW* metrics);
    FontInfo* MakeDescriptiveFont(int id);
    // The first record alike, the window's table first: `sizeInUse` compares the size in
    // use, else the size asked for.
    FontInfo* FindFontInfoMatching(const wchar_t* face,
                                   int size,
                                   bool sizeInUse,
                                   bool bold,
                                   bool underline,
                                   bool italic);
    static void ReloadImages(CStringPointerMap& table);
    void RebuildFont(FontInfo& font);
    // The Direct2D copies of the window's images, and of the shared ones too when asked.
    void ReleaseImageBitmaps(bool shared);
    // Every Direct2D object of the window but the shared images' copies, which the
    // windows still shown draw: a hidden window keeps no target nor bitmap of its size.
    void ReleaseWindowDeviceResources();
    // Adds this window's own pictures and bitmaps.
    void AddMemoryUse(MemoryUse& use);
    ResourceSet& SetFor(bool shared);
    static ResourceSet& SharedSet();

    // The pass itself; false when Direct2D failed.
    bool DrawPass(HDC dc, const RECT& client, const RECT& paint, const PaintContent& content);

    CWeftString m_name;
    HWND m_window = nullptr;
    HDC m_paintDc = nullptr;
    ResourceSet m_resources;
    bool m_forceShared = false;
    bool m_d2dEnabled = true;

    std::unique_ptr<UIAutomationBridge> m_uiaBridge;
    CControlUI* m_pRoot = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    CControlUI* m_pEventKey = nullptr;
    POINT m_ptLastMousePos = {-1, -1};
    UINT m_uTimerID = 4096;
    bool m_bFirstLayout = true;
    bool m_bUpdateNeeded = false;
    bool m_bFocusNeeded = false;
    bool m_bNoActivate = false;
    bool m_bMouseCapture = false;
    bool m_bIsPainting = false;
    bool m_bUsedVirtualWnd = false;
    bool m_bAsyncNotifyPosted = false;
    bool m_bSystemRoundCorner = false;
    bool m_bD2DRetry = false;
    uint32_t m_backdropVersion = 1;
    uint32_t m_paintBackdropVersion = 0;
    int m_failPassesForTesting = 0;
    std::vector<INotifyUI*> m_aNotifiers;
    std::vector<std::unique_ptr<TimerInfo>> m_aTimers;
    std::vector<CControlUI*> m_aPostPaintControls;
    std::vector<CControlUI*> m_aDelayedCleanup;
    std::vector<HWND> m_aNativeWindow;
    std::vector<CControlUI*> m_aNativeWindowControl;
    std::deque<NotifyMessage> m_aAsyncNotify;
    std::vector<CControlUI*> m_aInputControls;
    CPointerArray m_aFoundControls;
    CStringPointerMap m_mNameHash;
    CStringPointerMap m_mOptionGroup;

    std::vector<IMessageFilterUI*> m_aMessageFilters;
    std::vector<IMessageFilterUI*> m_aPreMessageFilters;
    std::vector<ITranslateAccelerator*> m_aTranslateAccelerators;
    COwnedStringMap m_mWindowCustomAttrHash;
    COwnedStringMap m_mDefaultAttrHash;
    SIZE m_szMinWindow = {};
    SIZE m_szMaxWindow = {};
    SIZE m_szInitWindowSize = {};
    RECT m_rcSizeBox = {};
    RECT m_rcCaption = {};
    SIZE m_szRoundCorner = {};
    CWeftString m_sExcludeControl;
    bool m_bShowUpdateRect = false;
    HWND m_hwndTooltip = nullptr;
    TOOLINFOW m_ToolTip = {};
    // The tooltip window's text: the control's may go before the tooltip does.
    CWeftString m_sToolTipText;
    bool m_bMouseTracking = false;

    int m_dpiAwareness = 0;
    int m_dpiX = 96;
    int m_dpiY = 96;
    float m_scale = 1.0f;
    bool m_bScaling = false;

    // The client area drawn off the screen: a bitmap like the screen's for GDI
    // painting, a 32-bit DIB for a layered window; the layered image's mask.
    CMemorySurface m_offscreen;
    CMemorySurface m_mask;
    // The offscreen bitmap shows what the window shows: a plain window's GDI paint drew it.
    bool m_offscreenHoldsPaint = false;
    bool m_bLayered = false;
    bool m_bLayeredChanged = false;
    BYTE m_nOpacity = 255;
    RECT m_rcLayeredInset = {};
    RECT m_rcLayeredUpdate = {};
    ImageDrawInfo m_layeredImage;

    Microsoft::WRL::ComPtr<ID2D1DCRenderTarget> m_dcRenderTarget;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> m_deviceContext;
    std::map<uint32_t, Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>> m_brushes;
    std::vector<Microsoft::WRL::ComPtr<ID2D1Bitmap1>> m_layerPool;
    std::map<CWeftString, Microsoft::WRL::ComPtr<ID2D1Bitmap1>> m_svgBitmaps;
    struct CachedPicture {
        Microsoft::WRL::ComPtr<ID2D1Bitmap1> picture;
        Microsoft::WRL::ComPtr<IUnknown> source;
    };
    std::map<CWeftString, CachedPicture> m_pictures;
    UINT32 m_cachedPicturePixels = 0;
};

}  // namespace Weft
