#include "enginehost/engine_host.h"
#include "foundation/win/system_library.h"

int wmain() {
    utility::restrictLibrarySearchToSystem();
    return korvane::RunEngineHost();
}
