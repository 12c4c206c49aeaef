/*
 * Sets the same service objects and dialog callbacks as the plain installer, but as scoped
 * registrations owned by a ProgramWiring, so that destroying it empties each seam. The constructor
 * wires the models, then the main frame's dialogs, then the windows. Teardown therefore releases
 * the window seams first and the channel provider last. The splash reads the main window through
 * the MainWindowSource the owner passes, not through a global. The service objects are built on
 * first use and never freed, so they outlive the wiring and any model thread still reading a seam.
 */
#include "app/startup/program_wiring.h"

#include "accel/game_acceleration_model.h"
#include "account/user_info_model.h"
#include "adverts/advert_services.h"
#include "api/biz_helper.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "app/model/program_discovery.h"
#include "app/model/vostrel_model.h"
#include "app/pages/advert_game_activation.h"
#include "dialogs/notifier_window.h"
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
#include "window_base/kv_message_box.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

// The registered objects live until the process ends: threads of the models may
// read a seam until then, after the wiring has emptied it.
ProgramDiscovery& Discovery() {
    // Built from the application model on the first call; both the library's discovery field and
    // LocalGameHelper's sources receive this same object.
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

using utility::assignScoped;
using utility::ScopedRegistration;
using utility::setScoped;

// The order of the three steps fixes the teardown order: window seams are released before the
// dialog callbacks, and those before the model seams.
ProgramWiring::ProgramWiring(MainWindowSource mainWindow) {
    CHECK_ON_MAIN_THREAD();
    wireModels();
    wireMainFrameDialogs();
    wireWindows(std::move(mainWindow));
}

// Nothing is undone by hand: destroying registrations_ after this body empties every seam, and the
// check makes sure that happens on the main thread.
ProgramWiring::~ProgramWiring() {
    CHECK_ON_MAIN_THREAD();
}

void ProgramWiring::wireModels() {
    Tarnvex::LibraryServices& library = Tarnvex::LibraryServices::Registered();
    // setScoped passes the value to the setter now; assignScoped stores it into the given field
    // now. Each adds a registration that empties the seam when the wiring goes.
    registrations_.Add(setScoped(&korvane::SetChannelProvider, &VostrelModel::GetInstance()));
    registrations_.Add(assignScoped(library.discovery, &Discovery()));
    registrations_.Add(assignScoped(library.items, &ItemFactory()));
    registrations_.Add(setScoped(&LocalGameHelper::SetSources, &Discovery()));
    registrations_.Add(setScoped(&Tarnvex::SetGameActivation, &Activation()));
    registrations_.Add(setScoped(&Tarnvex::SetLinkOpener, &LinkOpener()));
    registrations_.Add(setScoped(&korvane::SetReportUserSource, &ReportUsers()));
    registrations_.Add(setScoped(&tarnvex::SetAccelerationReporter, &korvane::AccelerationReports::GetInstance()));
    // The business client's forced-update code asks the update manager for a check.
    registrations_.Add(setScoped(&korvane::BizHelper::SetUserUpdateChecker, &UpdateManager::GetInstance()));
    // Its result is not registered; the registration on the next line only clears the library's
    // dialogs field at teardown, and since it was added after the model seams it runs before them.
    InstallOverlayDialogs();
    registrations_.Add(ScopedRegistration([] { Tarnvex::LibraryServices::Registered().dialogs = nullptr; }));
}

void ProgramWiring::wireMainFrameDialogs() {
    MainFrameDialogs& frameDialogs = MainFrameDialogs::Registered();
    // With a null manager only the overlay manager is initialised; the report popups join the
    // window only when there is one.
    registrations_.Add(assignScoped(frameDialogs.initOverlay,
                                    [](Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback* builder) {
                                        OverlayDialogManager::GetInstance().Init(manager, builder);
                                        // The report popups are layers of the same window.
                                        if (manager != nullptr) AccelReportDialog::GetInstance().Init(manager);
                                    }));
    registrations_.Add(assignScoped(frameDialogs.showAccelReport, [](const AccelReportContext& report) {
        AccelReportDialog::GetInstance().ShowPopup1(report);
    }));
    registrations_.Add(assignScoped(frameDialogs.hideAccelReports, [] { AccelReportDialog::GetInstance().HideAll(); }));
    // Mouse moves reach the report popups only while one is showing, so the frame may forward
    // every move.
    registrations_.Add(assignScoped(frameDialogs.moveOverAccelReports, [](int x, int y) {
        AccelReportDialog& reports = AccelReportDialog::GetInstance();
        if (reports.IsShowing()) reports.OnMouseMove(x, y);
    }));
    registrations_.Add(
        assignScoped(frameDialogs.relayoutAccelReports, [] { AccelReportDialog::GetInstance().OnLayoutChanged(); }));
    registrations_.Add(assignScoped(frameDialogs.escape, [] { OverlayDialogManager::GetInstance().HandleEscape(); }));
    registrations_.Add(
        assignScoped(frameDialogs.isOverlayOpen, [] { return !OverlayDialogManager::GetInstance().IsEmpty(); }));
    registrations_.Add(assignScoped(frameDialogs.showUpdate, &UpdateDialog::Show));
    registrations_.Add(assignScoped(frameDialogs.showSettings, [](int tab) { SettingDialog::Show(tab); }));
    registrations_.Add(
        assignScoped(frameDialogs.layoutTopOverlay, [] { OverlayDialogManager::GetInstance().LayoutTop(); }));
    registrations_.Add(assignScoped(frameDialogs.showHelp,
                                    [](const HelpDialogOptions& options) { HelpDialog::Show(options, nullptr); }));
    registrations_.Add(assignScoped(frameDialogs.showMyMessages, [] { MyMessageDialog::Show(nullptr); }));
    registrations_.Add(assignScoped(frameDialogs.showPlatformSelection,
                                    [](const korvane::GameListPcVo& game, MainFrameDialogs::PlatformCallback callback) {
                                        PlatformSelectionDialog::Show(std::move(callback), game);
                                    }));
    registrations_.Add(assignScoped(frameDialogs.showMessageBox, [](const MainFrameDialogs::Box& box,
                                                                    MainFrameDialogs::MessageBoxCallback callback) {
        // A fresh box is built for each call; the callback is moved into the completion handler,
        // and an empty callback just drops the result.
        const std::shared_ptr<KvMessageBox> messageBox = KvMessageBox::Create();
        messageBox->SetTitle(box.title);
        messageBox->SetText(box.content);
        messageBox->SetButtons(box.buttons);
        messageBox->SetOkText(box.okText);
        messageBox->Show(true, [callback = std::move(callback)](MessageBoxResult result) {
            if (callback) callback(result);
        });
    }));
    registrations_.Add(assignScoped(frameDialogs.showLogin, [] { LoginDialog::Show(nullptr); }));
}

void ProgramWiring::wireWindows(MainWindowSource mainWindow) {
    registrations_.Add(setScoped(&Tarnvex::SetMessageNotifier, &NotifierWindow::AsMessageNotifier()));
    registrations_.Add(setScoped(&NotifierWindow::SetMessageCentreOpener, [] { MyMessageDialog::Show(nullptr); }));
    // The splash hands over to the main window once that exists.
    registrations_.Add(setScoped(&SplashWindow::SetMainWindowSource, std::move(mainWindow)));
    // The web view's notices show as the main window's overlay message box once it
    // has installed its prompt handler.
    registrations_.Add(
        setScoped(&WeftEx::setNoticeBox, [](const std::wstring& title, const std::wstring& text, int buttons) {
            // Before the main window installs its handler, a notice is only logged and never
            // shown.
            if (!GetPromptHandler()) {
                ULOG(L"No prompt handler for the notice: %s", text.c_str());
                return;
            }
            Prompt(title, text, buttons);
        }));
}
