#pragma once

// Registers the program's own control classes with the custom-control factory, so that
// every layout may use their element names. Once, at start-up, before any window.
void RegisterCustomControls();
