#include "toolkit/core/uia/uia_api.h"

#include <atomic>

#include "foundation/log/log.h"
#include "foundation/win/system_library.h"
#include "foundation/win/win_handle.h"

namespace Weft::uia {

namespace {

template <typename T>
void Load(HMODULE module, const char* name, T& function) {
    function = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    if (function == nullptr) ULOG(L"uiautomationcore.dll lacks %hs", name);
}

const Functions& SystemFunctions() {
    // Loaded on the first request and freed at exit, after the last window.
    static utility::UniqueModule module(utility::loadSystemLibrary(L"uiautomationcore.dll"));
    static const Functions functions = [] {
        Functions loaded;
        if (!module) {
            ULOG(L"uiautomationcore.dll not loaded, error %lu", ::GetLastError());
            return loaded;
        }
        Load(module.get(), "UiaReturnRawElementProvider", loaded.returnRawElementProvider);
        Load(module.get(), "UiaHostProviderFromHwnd", loaded.hostProviderFromHwnd);
        Load(module.get(), "UiaRaiseAutomationEvent", loaded.raiseAutomationEvent);
        Load(module.get(), "UiaRaiseAutomationPropertyChangedEvent", loaded.raisePropertyChangedEvent);
        Load(module.get(), "UiaRaiseStructureChangedEvent", loaded.raiseStructureChangedEvent);
        return loaded;
    }();
    return functions;
}

std::atomic<const Functions*> g_testFunctions{nullptr};

}  // namespace

const Functions& GetFunctions() {
    const Functions* test = g_testFunctions.load();
    return test != nullptr ? *test : SystemFunctions();
}

void SetFunctionsForTesting(const Functions* functions) {
    g_testFunctions.store(functions);
}

}  // namespace Weft::uia
