#include "enginehost/engine_host.h"

int wmain() {
    return korvane::RunEngineHost();
}
