#pragma once

// Puts the program's own services behind the seams through which the models and the
// web view reach them: the application model's channel and discovery services, the
// advert game routes and link opener, telemetry, the update check and the notice box (the toolkit's
// controls and drawing are installed with the toolkit). The entrance calls it once on the UI thread
// before it hands the command line to the application model (the telemetry reporter
// it starts there follows the registered user store), and calls
// UninstallProgramServices after the model has stopped.
void InstallProgramServices();
void UninstallProgramServices();
