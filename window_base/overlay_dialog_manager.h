#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Weft {
class CContainerUI;
class CControlUI;
class CWindowManagerUI;
class IDialogBuilderCallback;
}  // namespace Weft

// How an overlay dialog ended; no other value is produced.
enum OverlayResult : int {
    kOverlayConfirm = 1,
    // Close buttons, Escape and dismissals by the program.
    kOverlayCancel = 2,
    // The message box's close box and the pop advert's close.
    kOverlayCloseBox = 8,
};

using OverlayCloseCallback = std::function<void(OverlayResult result)>;

// One open dialog of the stack.
struct OverlayEntry {
    // The dialog's root; the container owns it from its push until it is closed.
    Weft::CControlUI* control = nullptr;
    // Called once when the dialog is closed through the manager.
    OverlayCloseCallback onClose;
    bool escClosable = false;
    // Keeps the dialog's own object (its data, the targets of its handlers) alive until
    // its onClose has returned.
    std::shared_ptr<void> state;
};

// The dialogs of the main window: control trees stacked inside its container
// "overlay_root", only the top one visible, over the container's dimmed layer that takes
// the mouse. It knows nothing of the dialogs themselves. UI thread only.
class OverlayDialogManager {
public:
    // The program's manager. It lives until the process ends by design: dialogs and
    // their completions reach it from anywhere on the UI thread; entries still open then
    // are released with it, their callbacks uncalled.
    static OverlayDialogManager& GetInstance();

    OverlayDialogManager() = default;
    OverlayDialogManager(const OverlayDialogManager&) = delete;
    OverlayDialogManager& operator=(const OverlayDialogManager&) = delete;

    // Takes the window's manager and builder callback and looks up "overlay_root" in
    // it. The stack starts empty: older entries are dropped without their callbacks
    // (their controls belong to the old container). A null manager detaches the stack
    // from its window, as the main window's teardown does before its controls go.
    void Init(Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback* callback);
    // Null before Init and after a detaching Init.
    Weft::CWindowManagerUI* GetPaintManager() const { return manager_; }

    // Builds a skin file (or XML text) in the window, without a parent; null before Init
    // or when nothing was built. The skin's "Window" attributes would write its size over
    // the main window's initial size: that size is put back.
    Weft::CControlUI* BuildSkin(const std::wstring& skinFile, Weft::IDialogBuilderCallback* callback = nullptr);
    // Builds the skin file in the window with the window's builder callback and pushes it. The root, or null when
    // nothing was built or the push dropped it (the tree is then deleted); on null, onClose is destroyed uncalled and
    // state released.
    Weft::CControlUI* ShowFromXml(const std::wstring& skinFile,
                                  OverlayCloseCallback onClose,
                                  bool escClosable,
                                  std::shared_ptr<void> state);
    // Puts a built tree on top, hiding the dialog below. The manager owns the control
    // from this call on: without a container (or with a null control) the entry is
    // dropped, the control deleted, and false returned.
    bool Push(Weft::CControlUI* control, bool escClosable, OverlayCloseCallback onClose, std::shared_ptr<void> state);
    // Centres and shows the top dialog again.
    void LayoutTop();
    // Nothing on an empty stack.
    void CloseTop(OverlayResult result);
    // Closes the top only when `control` is its root.
    bool CloseIfTop(Weft::CControlUI* control, OverlayResult result);
    // Closes the dialog whose root is `control` wherever it lies: the top as CloseTop
    // does; one below leaves what is shown unchanged. False when no entry has that root.
    bool Close(Weft::CControlUI* control, OverlayResult result);
    // Escape in the main window: false on an empty stack; otherwise closes an
    // Escape-closable top with kOverlayCancel and answers true either way.
    bool HandleEscape();
    bool IsEmpty() const { return stack_.empty(); }
    // Whether a dialog with that root is on the stack, shown or not.
    bool IsOpen(const Weft::CControlUI* control) const;

private:
    // Takes the entry at `index` out and closes it; `index` must be valid.
    void CloseAt(size_t index, OverlayResult result);

    Weft::CWindowManagerUI* manager_ = nullptr;
    Weft::IDialogBuilderCallback* callback_ = nullptr;
    Weft::CContainerUI* container_ = nullptr;
    std::vector<OverlayEntry> stack_;
};
