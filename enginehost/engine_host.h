#pragma once

namespace korvane {

// The engine host's whole life: output redirection, log, engine and pipe,
// then the wait for the end. Returns the process exit code: 0 after a normal
// end, 1 when the engine library or the pipe could not be set up.
int RunEngineHost();

}  // namespace korvane
