#pragma once

// Registers the overlay dialogs with the game list models that open them: the region
// choice, the stop overlay and the silent feedback. Start-up calls it once on the UI
// thread, before the first game list model is made; the dialogs show once the main
// window has initialised the overlay stack.
void InstallOverlayDialogs();
