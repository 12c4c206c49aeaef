#pragma once

#include <windows.h>

#include <string>

namespace Weft {
class CWindowWnd;
}
class KvMainFrame;

// The life of the process on the UI thread: services up in order, one instance only,
// the main window created hidden behind the splash, the message loop until the main
// window ends it, then the services down in order. One object per process, never
// destroyed: the splash reads the main window from it until the last moment.
class VostrelImpl {
public:
    static VostrelImpl* Instance();

    // Returns the exit code, 0 on every path.
    int entrance(HINSTANCE instance, const std::wstring& commandLine);
    // Shows the main window in front; the first call of the process also starts the
    // first fetch of the recommended games.
    void showMainFrame();
    KvMainFrame* mainFrame() const { return mainFrame_; }

    // Whether the toolkit scales by the desktop's factor: only above 1.0. Sets it up
    // when it does.
    static bool applyDesktopScale(float factor);
    static void __cdecl vostrelcrashCallback();
    // Registers the font the program carries, once per process, as the toolkit's
    // font range 2; nothing when the program has no such resource.
    static void loadEmbeddedFont();

private:
    void _initLogging();
    bool _checkPendingUpdateAtStartup();
    void weftInit(HINSTANCE instance);
    void createMainFrame();
    void createSplashWindow();

    Weft::CWindowWnd* splashWindow_ = nullptr;
    KvMainFrame* mainFrame_ = nullptr;
};
