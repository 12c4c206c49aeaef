#pragma once

#include <windows.h>

#include <functional>

#include "foundation/task/scoped_registration.h"

// Puts the program's own services behind the seams through which the models, the
// main window and the web view reach them: the application model's channel and
// discovery services, the advert game routes and link opener, telemetry, the update
// check, the main window's dialogs, the splash's hand-over and the notice box (the
// toolkit's controls and drawing are installed with the toolkit). Each seam is set
// when the wiring is made and emptied when it goes, the last made first.
//
// UI thread only. The entrance holds one from before it hands the command line to the
// application model (the telemetry reporter it starts there follows the registered
// user store) until the model has stopped.
class ProgramWiring {
public:
    // The main window once it exists, null before: the splash hands over to it.
    using MainWindowSource = std::function<HWND()>;

    explicit ProgramWiring(MainWindowSource mainWindow);
    ~ProgramWiring();
    ProgramWiring(const ProgramWiring&) = delete;
    ProgramWiring& operator=(const ProgramWiring&) = delete;

private:
    void wireModels();
    void wireMainFrameDialogs();
    void wireWindows(MainWindowSource mainWindow);

    utility::ScopedRegistrations registrations_;
};
