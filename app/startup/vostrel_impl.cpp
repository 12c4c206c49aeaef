#include "app/startup/vostrel_impl.h"

#include <winsock2.h>

#include <optional>
#include <vector>

#include "accel/engine/remote_sdk_wrapper.h"
#include "api/biz_helper.h"
#include "app/main_frame/kv_main_frame.h"
#include "app/model/trim_sdk_log_files.h"
#include "app/model/vostrel_model.h"
#include "app/startup/program_wiring.h"
#include "app/startup/register_custom_controls.h"
#include "dialogs/splash_window.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/net/cached_downloader.h"
#include "foundation/net/file_downloader.h"
#include "foundation/system/kv_utility_helper.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"
#include "foundation/win/screen.h"
#include "library/recommend_game_model.h"
#include "services/update_manager.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/image/picture_budget.h"
#include "toolkit/core/skin/color_theme.h"
#include "toolkit/core/skin/skin_loading.h"
#include "toolkit/core/skin/style_sheet.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animation_scheduler.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

constexpr wchar_t kMutexPrefix[] = L"Local\\Tarnvex_";
constexpr uint32_t kLogSizeLimit = 20u * 1024 * 1024;
constexpr uint32_t kLogTrimSize = 5u * 1024 * 1024;
constexpr wchar_t kProduct[] = L"Tarnvex";
constexpr wchar_t kVersion[] = L"1.2.25";
constexpr int kUpdateScenarioStartup = 2;
constexpr wchar_t kLanguage[] = L"zh_CN";
constexpr wchar_t kLanguageTable[] = L"multi_language.tsv";
constexpr UINT kSkinPackageId = 130;
constexpr wchar_t kStyleSheet[] = L"style.xml";
// The family name stored in the embedded font file itself.
constexpr wchar_t kEmbeddedFontFamily[] = L"false";
constexpr WORD kEmbeddedFontId = 302;
// Font ids 2xxxxx of the skin name this range.
constexpr int kEmbeddedFontRange = 2;
constexpr wchar_t kTitle[] = L"澜岳加速器";
constexpr DWORD kMainFrameStyle =
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr UINT kIconId = 107;
constexpr DWORD kCrashReportWaitMs = 1000;

// The theme's colours until a "colors.ini" beside the program replaces them: given while
// the program's statics are made, before the entrance runs.
[[maybe_unused]] const bool kThemeDefaultsGiven = [] {
    Weft::CColorImpl::SetColors(
        {L"FF16171F", L"FF20203A", L"FF21212E", L"FF2E3956", L"FFF5F5F5", L"FFEAEAEB", L"FFEAEAEB"});
    return true;
}();

// The font stays registered until the process ends.
std::vector<HANDLE>& embeddedFonts() {
    static std::vector<HANDLE> handles;
    return handles;
}

}  // namespace

VostrelImpl* VostrelImpl::Instance() {
    // Never destroyed: windows may still reach it while the process ends.
    static VostrelImpl* const instance = new VostrelImpl();
    return instance;
}

bool VostrelImpl::applyDesktopScale(float factor) {
    if (!(factor > 1.0f)) return false;
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(factor);
    return true;
}

void __cdecl VostrelImpl::vostrelcrashCallback() {
    ULOG(L"crash !!!!!,Sleep for faultpost work.");
    ::Sleep(kCrashReportWaitMs);
}

void VostrelImpl::_initLogging() {
    utility::_InitMainThread();
    std::wstring folder = utility::ufile::getAppDataDir() + L"\\Tarnvex\\log\\";
    if (!utility::ufile::exists(folder)) utility::ufile::makeDir(folder);
    utility::ulog::init(folder + L"tarnvex.log");
    utility::ulog::setSizeLimit(kLogSizeLimit);
    utility::ulog::setTrimSize(kLogTrimSize);
    ULOG(L"\r\n\r\n****** Tarnvex start ******");
}

bool VostrelImpl::_checkPendingUpdateAtStartup() {
    UpdateManager& updates = UpdateManager::GetInstance();
    if (updates.StartPendingUpdate(kUpdateScenarioStartup)) {
        ULOG(L"VostrelImpl: Update process launched at startup, exiting main app");
        return true;
    }
    ULOG(L"VostrelImpl: No pending update at startup");
    updates.CleanupOldUpdates();
    return false;
}

void VostrelImpl::weftInit(HINSTANCE instance) {
    ULOG(L"run weftInit");
    Weft::CWindowManagerUI::SetInstance(instance);
    // The core draws and builds through the libraries above it.
    Weft::InstallCanvasLink();
    Weft::RegisterStockControls();
    Weft::CWindowManagerUI::SetLanguage(kLanguage, kLanguage);
    Weft::CWindowManagerUI::SetResourcePath((Weft::CWindowManagerUI::GetInstancePath() + L"skin").GetData());
    Weft::LoadSkinArchiveResource(kSkinPackageId, kLanguageTable);
    Weft::LoadStyleSheet(kStyleSheet);
}

void VostrelImpl::loadEmbeddedFont() {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    if (module == nullptr || !embeddedFonts().empty()) return;
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(kEmbeddedFontId), RT_RCDATA);
    if (resource == nullptr) return;
    const HGLOBAL loaded = ::LoadResource(module, resource);
    const DWORD size = ::SizeofResource(module, resource);
    if (loaded == nullptr || size == 0) return;
    void* bytes = ::LockResource(loaded);
    if (bytes == nullptr) return;
    DWORD fonts = 0;
    const HANDLE font = ::AddFontMemResourceEx(bytes, size, nullptr, &fonts);
    if (font == nullptr) return;
    embeddedFonts().push_back(font);
    Weft::CWindowManagerUI::AddFontRange(kEmbeddedFontRange, kEmbeddedFontFamily, bytes, size);
}

void VostrelImpl::createMainFrame() {
    if (mainFrame_ == nullptr) {
        mainFrame_ = new KvMainFrame();
        mainFrame_->CreateDefault(nullptr, kTitle, kMainFrameStyle, 0);
        mainFrame_->SetIcon(kIconId);
    }
    mainFrame_->CenterWindow();
}

void VostrelImpl::createSplashWindow() {
    splashWindow_ = SplashWindow::Show();
    if (splashWindow_ == nullptr) showMainFrame();
}

void VostrelImpl::showMainFrame() {
    if (mainFrame_ == nullptr) return;
    mainFrame_->ShowWindow(true, true);
    utility::bringWindowToFront(mainFrame_->GetHWND());
    Tarnvex::RecommendGameModel::GetInstance().FetchAllOnce();
}

int VostrelImpl::entrance(HINSTANCE instance, const std::wstring& commandLine) {
    _initLogging();
    ULOG(L"cmd:%s", commandLine.c_str());
    if (_checkPendingUpdateAtStartup()) {
        ULOG(L"VostrelImpl: Update process launched, exiting now");
        utility::ulog::shutdown();
        return 0;
    }

    ULOG(L"run single instance check");
    HANDLE instanceMutex =
        ::CreateMutexW(nullptr, FALSE, (std::wstring(kMutexPrefix) + KvMainFrame::kInstanceGuid).c_str());
    if (instanceMutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        const UINT showMessage = KvMainFrame::GetShowInstanceMessage();
        const HWND running = showMessage != 0 ? ::FindWindowW(KvMainFrame::kWindowClass, nullptr) : nullptr;
        if (running != nullptr) ::PostMessageW(running, showMessage, 0, 0);
        ::CloseHandle(instanceMutex);
        utility::ulog::shutdown();
        return 0;
    }

    ULOG(L"run CoInitialize");
    const HRESULT com = ::CoInitialize(nullptr);
    if (FAILED(com)) ULOG(L"CoInitialize failed 0x%08x", static_cast<unsigned>(com));
    ULOG(L"init socket (WSAStartup)");
    WSADATA wsa = {};
    const bool sockets = ::WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    if (!sockets) ULOG(L"WSAStartup failed");

    const HWND desktop = ::GetDesktopWindow();
    ULOG(L"montor rate %f",
         static_cast<double>(utility::getMonitorScale(::MonitorFromWindow(desktop, MONITOR_DEFAULTTOPRIMARY))));
    KvUtilityHelper::setDpiAwareness();
    // The first window's render target takes Wine seconds (its renderer starts and compiles
    // its shaders), and the main window's first paint waits for it: it is made on a thread of
    // its own from here on, beside everything else the start does. Not earlier: the factory
    // reads the desktop's DPI as the process is aware of it when made. Without Direct2D the
    // toolkit draws with GDI.
    if (Weft::InitDirect2D()) Weft::StartDirect2DWarmUp();

    ULOG(L"init crash report");
    const std::wstring data = AppPaths::GetDataDir();
    KvUtilityHelper::initCrashReport(
        kProduct, kVersion,
        {data + L"log\\tarnvex.log", data + L"SDK\\tarn-vex.log", data + L"SDK\\std_output.log",
         data + L"SDK\\err_output.log", data + L"log\\enginehost.log"},
        &VostrelImpl::vostrelcrashCallback);
    ThreadPool::Shared().Post(TrimSdkLogFiles::InDataFolder(data));
    ULOG(L"init KvCurlDownloader");
    KvCurlDownloader::globalInit();
    // No picture from the network is drawn larger than the main window (1080 x 692: the
    // pop-up advert and the accelerated game's background fill it); smaller uses ask less.
    Weft::PictureBudget::SetNetworkFolder(CachedDownloader::Instance().CacheFolder(),
                                          Weft::PictureBudget::PixelsFor(1080, 692));

    const float scale = utility::getDpiScale(desktop);
    ULOG(L"enlarge time %f", static_cast<double>(scale));
    if (applyDesktopScale(scale)) ULOG(L"it is a large streen");

    weftInit(instance);
    loadEmbeddedFont();
    RegisterCustomControls();
    std::optional<ProgramWiring> wiring;
    wiring.emplace([this]() -> HWND { return mainFrame_ != nullptr ? mainFrame_->GetHWND() : nullptr; });
    ULOG(L"run createMainFrame");
    VostrelModel& model = VostrelModel::GetInstance();
    model.SetCommandLine(commandLine);
    model.Start();
    createMainFrame();
    createSplashWindow();

    ULOG(L"run MessageLoop");
    Weft::CWindowManagerUI::MessageLoop();

    Weft::AnimationScheduler::Instance().Shutdown();
    ULOG(L"loop end");
    korvane::BizHelper::SetAppExiting();
    ULOG(L"Stopping model managers...");
    model.Stop();
    ULOG(L"Model managers stopped.");
    wiring.reset();
    // The engine host is ended here, where the log still sees it, not by a static
    // destructor at an order nobody chose.
    korvane::RemoteSdkWrapper::Instance().WaitAndKillEnginehostProcess();
    if (instanceMutex != nullptr) {
        ::ReleaseMutex(instanceMutex);
        ::CloseHandle(instanceMutex);
    }
    if (sockets) {
        ULOG(L"cleanup socket (WSACleanup)");
        ::WSACleanup();
    }
    if (SUCCEEDED(com)) {
        ULOG(L"run CoUninitialize");
        ::CoUninitialize();
    }
    utility::ulog::shutdown();
    return 0;
}
