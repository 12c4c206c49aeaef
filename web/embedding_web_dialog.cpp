#include "web/embedding_web_dialog.h"

#include <memory>

#include "account/user_center_client.h"
#include "api/api_endpoints.h"
#include "foundation/task/main_thread.h"
#include "web/web_page_setup.h"
#include "window_base/overlay_dialog_manager.h"

void EmbeddingWebDialog::Show(std::function<void()> onClosed, const std::wstring& url) {
    CHECK_ON_MAIN_THREAD();
    auto dialog = std::make_shared<EmbeddingWebDialog>();
    dialog->root_ = OverlayDialogManager::GetInstance().ShowFromXml(
        L"embeddingwebdlg.xml",
        [onClosed = std::move(onClosed)](OverlayResult) {
            if (onClosed) onClosed();
        },
        true, dialog);
    WeftEx::KvWebView* view = dialog->FindWebView(L"webview_embedding");
    if (view == nullptr) return;
    // Only the environment's own host: this page is not served from the bundle, so in Test the
    // production alias would be the real production site.
    const WeftEx::WebHost web = WeftEx::CurrentWebHost(false);
    for (const std::wstring& origin : web.origins)
        view->AddTrustedOrigin(origin);
    view->AddScriptOnDocumentCreated(
        WeftEx::BuildAppConfigScript(korvane::UserCenterClient::BuildWebAppConfig(korvane::GetApiEnv()), web.origins)
            .c_str());
    view->Navigate(url);
    // The page may be on any host, and the dialog has no close control of its own: closing it
    // gives the page nothing, so any page it shows may ask for it.
    view->RegisterWebEvent(L"closeWindow", CloseWindowHandler(dialog), WeftEx::WebEventSenders::AnyPage);
}
