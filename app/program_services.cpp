/*
 * Points the seams through which the models, the main frame and the web view reach the program's
 * services at this program's own objects, and empties them again. The service objects are built on
 * first use and never freed, so emptying a seam never destroys what it pointed to.
 * InstallProgramServices sets the model seams first. It then installs the overlay dialogs and
 * fills MainFrameDialogs with lambdas that forward to the dialog singletons, and last sets the
 * notifier, splash and notice-box hooks. UninstallProgramServices empties every seam Install set,
 * plus the library's dialogs field, and both must run on the main thread.
 */
#include "app/program_services.h"

#include "accel/game_acceleration_model.h"
#include "account/user_info_model.h"
#include "adverts/advert_services.h"
#include "api/biz_helper.h"
#include "app/advert_game_activation.h"
#include "app/kv_main_frame.h"
#include "app/main_frame_dialogs.h"
#include "app/program_discovery.h"
#include "app/vostrel_impl.h"
#include "app/vostrel_model.h"
#include "dialogs/kv_message_box.h"
#include "dialogs/notifier_window.h"
#include "dialogs/overlay_dialog_manager.h"
#include "dialogs/overlay_dialogs_install.h"
#include "dialogs/platform_selection_dialog.h"
#include "dialogs/setting_dialog.h"
#include "dialogs/splash_window.h"
#include "foundation/log/log.h"
#include "foundation/win/browser.h"
#include "library/library_services.h"
#include "library/prompt_handler.h"
#include "library/ui/game_item_factory.h"
#include "services/telemetry/acceleration_reports.h"
#include "services/telemetry/report_user_source.h"
#include "services/ui/update_dialog.h"
#include "services/update_manager.h"
#include "web/embedding_web_dialog.h"
#include "web/help_dialog.h"
#include "web/login_dialog.h"
#include "web/my_message_dialog.h"
#include "web/notice_box.h"

namespace {

// The registered objects live until the process ends: threads of the models may
// read a seam until then, after UninstallProgramServices has emptied it.
ProgramDiscovery& Discovery() {
    // Built from the application model on the first call; the library's discovery field and
    // LocalGameHelper's sources are both given this one object.
    static ProgramDiscovery* const discovery = new ProgramDiscovery(VostrelModel::GetInstance());
    return *discovery;
}

AdvertGameActivation& Activation() {
    static AdvertGameActivation* const activation = new AdvertGameActivation();
    return *activation;
}

Weft::GameItemUiFactory& ItemFactory() {
    static Weft::GameItemUiFactory* const factory =
        new Weft::GameItemUiFactory(Weft::ProgramTileServices(), GameAccelerationModel::GetInstance());
    return *factory;
}

// Advert links: in-app pages in the embedded web dialog, others in the user's browser.
class ProgramLinkOpener final : public Tarnvex::LinkOpener {
public:
    void ShowEmbeddedPage(const std::wstring& url) override { EmbeddingWebDialog::Show(nullptr, url); }
    void OpenInBrowser(const std::wstring& url) override { utility::openUrlInBrowser(url); }
};

ProgramLinkOpener& LinkOpener() {
    static ProgramLinkOpener* const opener = new ProgramLinkOpener();
    return *opener;
}

korvane::UserStoreReportSource& ReportUsers() {
    static korvane::UserStoreReportSource* const users =
        new korvane::UserStoreReportSource(Tarnvex::UserInfoModel::GetInstance());
    return *users;
}

}  // namespace

void InstallProgramServices() {
    // The MainFrameDialogs fields below are plain assignments, so a second call replaces the
    // callbacks rather than adding to them.
    CHECK_ON_MAIN_THREAD();
    korvane::SetChannelProvider(&VostrelModel::GetInstance());
    Tarnvex::LibraryServices::Registered().discovery = &Discovery();
    Tarnvex::LibraryServices::Registered().items = &ItemFactory();
    LocalGameHelper::SetSources(&Discovery());
    Tarnvex::SetGameActivation(&Activation());
    Tarnvex::SetLinkOpener(&LinkOpener());
    korvane::SetReportUserSource(&ReportUsers());
    tarnvex::SetAccelerationReporter(&korvane::AccelerationReports::GetInstance());
    // The business client's forced-update code asks the update manager for a check.
    korvane::BizHelper::SetUserUpdateChecker(&UpdateManager::GetInstance());
    // Runs before the frame's callbacks are filled in; several of them reach the overlays only
    // through OverlayDialogManager.
    InstallOverlayDialogs();
    MainFrameDialogs& frameDialogs = MainFrameDialogs::Registered();
    // Called with the main window's manager; with a null manager only the overlay manager is
    // initialised and the report popups are left as they were.
    frameDialogs.initOverlay = [](Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback* builder) {
        OverlayDialogManager::GetInstance().Init(manager, builder);
        // The report popups are layers of the same window.
        if (manager != nullptr) AccelReportDialog::GetInstance().Init(manager);
    };
    frameDialogs.showAccelReport = [](const AccelReportContext& report) {
        AccelReportDialog::GetInstance().ShowPopup1(report);
    };
    frameDialogs.hideAccelReports = [] { AccelReportDialog::GetInstance().HideAll(); };
    // Moves reach the report popups only while one is showing, so the frame may forward every
    // mouse move without checking first.
    frameDialogs.moveOverAccelReports = [](int x, int y) {
        AccelReportDialog& reports = AccelReportDialog::GetInstance();
        if (reports.IsShowing()) reports.OnMouseMove(x, y);
    };
    frameDialogs.relayoutAccelReports = [] { AccelReportDialog::GetInstance().OnLayoutChanged(); };
    frameDialogs.escape = [] { OverlayDialogManager::GetInstance().HandleEscape(); };
    // True while the overlay manager holds at least one dialog.
    frameDialogs.isOverlayOpen = [] { return !OverlayDialogManager::GetInstance().IsEmpty(); };
    frameDialogs.showUpdate = &UpdateDialog::Show;
    frameDialogs.showSettings = [](int tab) { SettingDialog::Show(tab); };
    Tarnvex::SetMessageNotifier(&NotifierWindow::AsMessageNotifier());
    NotifierWindow::SetMessageCentreOpener([] { MyMessageDialog::Show(nullptr); });
    // The splash hands over to the main window once that exists.
    SplashWindow::SetMainWindowSource([]() -> HWND {
        // Returns null until createMainFrame has made the frame, so before then the splash has no
        // window to hand over to.
        const KvMainFrame* frame = VostrelImpl::Instance()->mainFrame();
        return frame != nullptr ? frame->GetHWND() : nullptr;
    });
    VostrelImpl::SetSplashFactory([]() -> Weft::CWindowWnd* { return SplashWindow::Show(); });
    frameDialogs.layoutTopOverlay = [] { OverlayDialogManager::GetInstance().LayoutTop(); };
    frameDialogs.showHelp = [](const HelpDialogOptions& options) { HelpDialog::Show(options, nullptr); };
    frameDialogs.showMyMessages = [] { MyMessageDialog::Show(nullptr); };
    frameDialogs.showPlatformSelection = [](const korvane::GameListPcVo& game,
                                            MainFrameDialogs::PlatformCallback callback) {
        PlatformSelectionDialog::Show(std::move(callback), game);
    };
    frameDialogs.showMessageBox = [](const MainFrameDialogs::Box& box, MainFrameDialogs::MessageBoxCallback callback) {
        // A fresh box is built for each call from the Box fields; the caller's callback is moved
        // into the completion handler, and an empty callback means the result is simply dropped.
        const std::shared_ptr<KvMessageBox> messageBox = KvMessageBox::Create();
        messageBox->SetTitle(box.title);
        messageBox->SetText(box.content);
        messageBox->SetButtons(box.buttons);
        messageBox->SetOkText(box.okText);
        messageBox->Show(true, [callback = std::move(callback)](MessageBoxResult result) {
            if (callback) callback(result);
        });
    };
    frameDialogs.showLogin = [] { LoginDialog::Show(nullptr); };
    // The web view's notices show as the main window's overlay message box once it
    // has installed its prompt handler.
    WeftEx::setNoticeBox([](const std::wstring& title, const std::wstring& text, int buttons) {
        // Without a handler the notice is only logged and no box appears, and title and buttons
        // are discarded.
        if (!GetPromptHandler()) {
            ULOG(L"No prompt handler for the notice: %s", text.c_str());
            return;
        }
        Prompt(title, text, buttons);
    });
}

// Only the seams are emptied here; the objects they pointed to stay alive.
void UninstallProgramServices() {
    CHECK_ON_MAIN_THREAD();
    MainFrameDialogs& frameDialogs = MainFrameDialogs::Registered();
    frameDialogs.showLogin = nullptr;
    frameDialogs.showMessageBox = nullptr;
    frameDialogs.isOverlayOpen = nullptr;
    frameDialogs.showUpdate = nullptr;
    frameDialogs.showSettings = nullptr;
    Tarnvex::SetMessageNotifier(nullptr);
    NotifierWindow::SetMessageCentreOpener(nullptr);
    SplashWindow::SetMainWindowSource(nullptr);
    VostrelImpl::SetSplashFactory(nullptr);
    frameDialogs.escape = nullptr;
    frameDialogs.layoutTopOverlay = nullptr;
    frameDialogs.showHelp = nullptr;
    frameDialogs.showMyMessages = nullptr;
    frameDialogs.showPlatformSelection = nullptr;
    frameDialogs.initOverlay = nullptr;
    frameDialogs.showAccelReport = nullptr;
    frameDialogs.hideAccelReports = nullptr;
    frameDialogs.moveOverAccelReports = nullptr;
    frameDialogs.relayoutAccelReports = nullptr;
    Tarnvex::LibraryServices::Registered().dialogs = nullptr;
    WeftEx::setNoticeBox(nullptr);
    // The model seams are emptied in the exact reverse of the order Install set them, so the
    // channel provider goes last.
    korvane::BizHelper::SetUserUpdateChecker(nullptr);
    tarnvex::SetAccelerationReporter(nullptr);
    korvane::SetReportUserSource(nullptr);
    Tarnvex::SetLinkOpener(nullptr);
    Tarnvex::SetGameActivation(nullptr);
    LocalGameHelper::SetSources(nullptr);
    Tarnvex::LibraryServices::Registered().items = nullptr;
    Tarnvex::LibraryServices::Registered().discovery = nullptr;
    korvane::SetChannelProvider(nullptr);
}
