#include "web/help_dialog.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "account/user_center_client.h"
#include "adverts/advert_services.h"
#include "api/api_endpoints.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/win/browser.h"
#include "services/feedback/feedback_model.h"
#include "services/telemetry/report_events.h"
#include "services/telemetry/report_helper.h"
#include "toolkit/core/control/notify.h"
#include "web/web_page_setup.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

// The form's description is never shorter than this.
constexpr size_t kMinDescriptionLength = 11;

constexpr const char* kProblemTypeNames[] = {"加速体验", "缺少游戏/区服", "充值和会员",
                                             "账号异常", "建议反馈",      "其他问题"};
constexpr const char* kQuestionTypeNames[] = {"游戏卡顿",         "加速不稳定", "无法进去游戏",
                                              "游戏无法下载更新", "游戏延迟高", "其他问题"};

std::string typeName(const char* const (&names)[6], int32_t type) {
    return type >= 1 && type <= 6 ? names[type - 1] : "未知";
}

korvane::ReportHelper* g_reports = nullptr;

korvane::ReportHelper& Reports() {
    return g_reports != nullptr ? *g_reports : korvane::ReportHelper::GetInstance();
}

bool closeOnClick(void* param) {
    if (static_cast<Weft::NotifyMessage*>(param)->sType == L"click")
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    return true;
}

// The page's data as JSON: a bad text throws the library's parse error.
nlohmann::json parsePageData(const std::wstring& data) {
    return utility::parseBoundedJson(utility::wideToUtf8(data));
}

}  // namespace

void HelpDialog::UseReports(korvane::ReportHelper* reports) {
    CHECK_ON_MAIN_THREAD();
    g_reports = reports;
}

std::string HelpDialog::ProblemTypeName(int32_t type) {
    return typeName(kProblemTypeNames, type);
}

std::string HelpDialog::QuestionTypeName(int32_t type) {
    return typeName(kQuestionTypeNames, type);
}

void HelpDialog::Show(std::function<void()> onClosed) {
    Show(HelpDialogOptions{}, std::move(onClosed));
}

void HelpDialog::Show(const HelpDialogOptions& options, std::function<void()> onClosed) {
    CHECK_ON_MAIN_THREAD();
    auto dialog = std::make_shared<HelpDialog>();
    dialog->root_ = OverlayDialogManager::GetInstance().ShowFromXml(
        L"helpdlg.xml",
        [onClosed = std::move(onClosed)](OverlayResult) {
            if (onClosed) onClosed();
        },
        true, dialog);
    if (dialog->root_ == nullptr) return;
    if (Weft::CControlUI* close = dialog->Find(L"close_help")) close->OnNotify.AddStatic(&closeOnClick);
    WeftEx::KvWebView* view = dialog->FindWebView(L"webview_help");
    InjectAppConfig(view, options);
    RegisterWebEventsInPanel(view, CloseWindowHandler(dialog));
}

void HelpDialog::InjectAppConfig(WeftEx::KvWebView* view, const HelpDialogOptions& options) {
    if (view == nullptr) return;
    nlohmann::json config =
        utility::parseBoundedJsonOrDiscarded(korvane::UserCenterClient::BuildWebAppConfig(korvane::GetApiEnv()));
    if (config.is_discarded()) config = nullptr;
    nlohmann::json query = nlohmann::json::object();
    if (options.problemType) query["helpFeedbackProblemType"] = *options.problemType;
    if (options.questionType) query["helpQuestionType"] = *options.questionType;
    if (options.description && !options.description->empty())
        query["helpDescription"] = utility::wideToUtf8(*options.description);
    if (!query.empty()) config["query"] = std::move(query);
    WeftEx::WebPageSetup page;
    page.path = L"/help";
    page.configJson = config.dump();
    WeftEx::SetUpWebPage(*view, page);
}

void HelpDialog::RegisterWebEventsInPanel(WeftEx::KvWebView* view, WeftEx::WebEventHandler closeWindow) {
    if (view == nullptr) return;
    view->RegisterWebEvent(L"openOuterBrowser", &HelpDialog::OnOpenOuterBrowser);
    view->RegisterWebEvent(L"report", &HelpDialog::OnReport);
    view->RegisterWebEvent(L"closeWindow", std::move(closeWindow));
    view->RegisterWebEvent(L"userFeedBackAdd", [](const std::wstring& data) {
        utility::postToMainThread([data] { OnUserFeedBackAdd(data); });
    });
}

void HelpDialog::OnOpenOuterBrowser(const std::wstring& data) {
    std::wstring url;
    try {
        const nlohmann::json message = parsePageData(data);
        if (!message.is_object() || !message.contains("url")) return;
        url = utility::utf8ToWide(message.at("url").get<std::string>());
    } catch (const nlohmann::json::exception& e) {
        ULOG(L"HelpDialog: Failed to parse openOuterBrowser message: %hs", e.what());
        return;
    }
    // The shell would run a path, a "file:" address or a program's name.
    if (!utility::isBrowsableUrl(url)) {
        ULOG(L"HelpDialog: openOuterBrowser refused, not a web address: %s", url.c_str());
        return;
    }
    Tarnvex::LinkOpener* opener = Tarnvex::CurrentLinkOpener();
    if (opener == nullptr) {
        ULOG(L"HelpDialog: no browser to open %s", url.c_str());
        return;
    }
    opener->OpenInBrowser(url);
    ULOG(L"HelpDialog: openOuterBrowser requested: %s", url.c_str());
}

void HelpDialog::OnReport(const std::wstring& data) {
    try {
        const nlohmann::json message = parsePageData(data);
        if (!message.is_object() || !message.contains("name") || !message.contains("params")) return;
        const std::string name = message.at("name").get<std::string>();
        Reports().QueueEventAndCheckFlush(name, message.at("params"));
        ULOG(L"HelpDialog: report event: %s", utility::utf8ToWide(name).c_str());
    } catch (const nlohmann::json::exception& e) {
        ULOG(L"HelpDialog: Failed to parse report message: %hs", e.what());
    }
}

void HelpDialog::OnUserFeedBackAdd(const std::wstring& data) {
    FeedbackRecord record;
    bool hasDescription = false;
    try {
        const nlohmann::json form = parsePageData(data);
        if (form.is_object()) {
            const auto text = [&form](const char* key) { return utility::utf8ToWide(form.at(key).get<std::string>()); };
            if (form.contains("feedbackProblemType"))
                record.feedbackProblemType = form.at("feedbackProblemType").get<int32_t>();
            if (form.contains("description")) {
                record.description = text("description");
                if (record.description.size() < kMinDescriptionLength)
                    record.description.resize(kMinDescriptionLength, L' ');
                hasDescription = true;
            }
            if (form.contains("feedbackInlet")) record.feedbackInlet = form.at("feedbackInlet").get<int32_t>();
            if (form.contains("contactInformationType"))
                record.contactInformationType = form.at("contactInformationType").get<int32_t>();
            if (form.contains("phone")) record.phone = text("phone");
            if (form.contains("questionType")) record.questionType = form.at("questionType").get<int32_t>();
            if (const auto urls = form.find("imageVideoUrls"); urls != form.end() && urls->is_array()) {
                for (const nlohmann::json& url : *urls) {
                    if (url.is_string()) record.imageVideoUrls.push_back(utility::utf8ToWide(url.get<std::string>()));
                }
            }
        }
    } catch (const nlohmann::json::exception& e) {
        ULOG(L"HelpDialog: Failed to parse userFeedBackAdd message: %hs", e.what());
        return;
    }
    record.feedbackPlatform = 2;
    record.isUploadLog = 1;
    SubmitOutcome kept;
    kept.problemTypeName = ProblemTypeName(record.feedbackProblemType);
    kept.questionTypeName = QuestionTypeName(record.questionType);
    kept.hasScreenshot = !record.imageVideoUrls.empty();
    kept.descriptionLength = hasDescription ? static_cast<int>(record.description.size()) : 0;
    ULOG(L"HelpDialog: Submitting user feedback, problemType=%d, inlet=%d", record.feedbackProblemType,
         record.feedbackInlet);
    FeedbackModel::submitFeedbackAsync(record, [kept](bool success, int64_t feedbackId, const std::string& error) {
        SubmitOutcome outcome = kept;
        outcome.success = success;
        outcome.feedbackId = feedbackId;
        outcome.error = error;
        utility::postToMainThread([outcome] { OnSubmitResult(outcome); });
    });
}

korvane::ReportEvents::BuiltEvent HelpDialog::SubmitReport(const SubmitOutcome& outcome) {
    if (!outcome.success) {
        return korvane::ReportEvents::FeedbackSubmitResult(
            outcome.feedbackId > 0 ? std::to_string(outcome.feedbackId) : "0", "FAIL", outcome.error);
    }
    return korvane::ReportEvents::FeedbackSubmit(
        std::to_string(outcome.feedbackId), "帮助与反馈", outcome.problemTypeName, outcome.questionTypeName,
        outcome.hasScreenshot ? "TRUE" : "FALSE", outcome.descriptionLength, "TRUE");
}

void HelpDialog::OnSubmitResult(const SubmitOutcome& outcome) {
    if (outcome.success) {
        ULOG(L"HelpDialog: User feedback submitted successfully, feedbackId=%lld",
             static_cast<long long>(outcome.feedbackId));
    } else {
        ULOG(L"HelpDialog: Failed to submit user feedback: %s", utility::utf8ToWide(outcome.error).c_str());
    }
    const korvane::ReportEvents::BuiltEvent event = SubmitReport(outcome);
    Reports().QueueEventAndCheckFlush(event.eventKey, event.properties);
}
