#pragma once

#include <memory>
#include <string>

#include "services/update_info.h"

namespace Weft {
class CControlUI;
struct NotifyMessage;
}  // namespace Weft

// Tells the user that a downloaded version is ready: its version badge, one list item
// per line of its release notes and "立即更新", which starts the installer. A forced
// update has no way out but that button. An overlay dialog of the main window; the
// overlay entry holds the object. UI thread only.
class UpdateDialog : public std::enable_shared_from_this<UpdateDialog> {
public:
    // The notes shown when the record has none.
    static constexpr wchar_t kDefaultNote[] = L"更新内容: 修复已知问题，提升性能";

    // Every call stacks a dialog of its own; nothing shows without an overlay or skin.
    static void Show(const UpdateInfo& info);
    // "V" before a version that starts with neither "V" nor "v"; empty stays empty.
    static std::wstring BadgeText(const std::wstring& displayVersion);

    bool OnClose(void* param);
    bool OnUpdate(void* param);

private:
    explicit UpdateDialog(const UpdateInfo& info) : record_(info), forced_(info.isForceUpdate) {}
    void FillNotes();

    UpdateInfo record_;
    bool forced_ = false;
    Weft::CControlUI* root_ = nullptr;
};
