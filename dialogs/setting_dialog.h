#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/update_manager.h"
#include "web/web_page_setup.h"

namespace Weft {
class CControlUI;
class COptionUI;
}  // namespace Weft
class SettingModel;
namespace korvane {
class ReportHelper;
}

// The settings centre over the main window: the three client settings, the account's
// own web page and the about page with the update button and the service's documents.
// An overlay dialog; the overlay entry holds the object. UI thread only.
class SettingDialog : public std::enable_shared_from_this<SettingDialog> {
public:
    static constexpr int kSystemTab = 0;
    static constexpr int kAccountTab = 1;
    static constexpr int kAboutTab = 2;

    // What the dialog uses of the update manager.
    class Updates {
    public:
        virtual UpdateState GetState() = 0;
        virtual bool StartPendingUpdate(int scenario) = 0;
        virtual void CheckForUpdatesUserInitiated() = 0;

    protected:
        ~Updates() = default;
    };

    // The dialog while it is open; expired when nothing was shown.
    static std::weak_ptr<SettingDialog> Show(int initialTab);
    // Null restores the program's own model, update manager and report queue.
    static void SetModel(SettingModel* model);
    static void SetUpdates(Updates* updates);
    static void SetReports(korvane::ReportHelper* reports);
    // "https://" + the service's website + path.
    static std::wstring WebsiteUrl(const std::wstring& path);

    // The account page: its route and its five events, each of which copies its data and
    // posts its work; closing reaches this dialog only while it is open.
    WeftEx::WebPageSetup AccountPage() const;
    void SelectTab(int index, bool byUser);
    void InitWebview(Weft::CControlUI* root);
    bool OnOverlayCheckUpdate(void* param);
    void RefreshCheckUpdateButton();
    void ApplySettingsToOptions();

private:
    SettingDialog() = default;

    Weft::CControlUI* Find(const wchar_t* name) const;
    Weft::COptionUI* FindOption(const wchar_t* name) const;
    void Bind();
    bool OnClose(void* param);
    bool OnLink(void* param);
    bool OnTab(void* param);
    bool OnOption(void* param);
    // Posted page work that closes this dialog while it is open.
    std::function<void()> CloseLater() const;

    Weft::CControlUI* root_ = nullptr;
};
