#include "enginehost/engine_library.h"

#include <windows.h>

#include "foundation/log/log.h"
#include "foundation/win/proc_address.h"

namespace korvane {

namespace {

template <typename Function>
bool resolve(HMODULE module, const char* name, Function& entry) {
    entry = utility::procAddress<Function>(module, name);
    if (entry == nullptr) ULOG(L"KorvaneSdkWrapper::Init missing %hs", name);
    return entry != nullptr;
}

}  // namespace

EngineLibrary::EngineLibrary(utility::UniqueModule module, const EngineEntryPoints& api)
    : module_(std::move(module)), api_(api) {}

std::unique_ptr<EngineLibrary> EngineLibrary::Load(const std::wstring& path) {
    // The engine's own dependencies may come from its folder too, the rest from System32.
    utility::UniqueModule module(
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!module) {
        ULOG(L"KorvaneSdkWrapper::Init LoadLibrary failed for %ls, code: %d", path.c_str(),
             static_cast<int>(::GetLastError()));
        return nullptr;
    }
    EngineEntryPoints api;
    bool complete = resolve(module.get(), "CreateInstance", api.createInstance);
    complete = resolve(module.get(), "DestroyInstance", api.destroyInstance) && complete;
    complete = resolve(module.get(), "Start", api.start) && complete;
    complete = resolve(module.get(), "Stop", api.stop) && complete;
    complete = resolve(module.get(), "SetUidAndToken", api.setUidAndToken) && complete;
    complete = resolve(module.get(), "GetLogFileName", api.getLogFileName) && complete;
    complete = resolve(module.get(), "FreeCString", api.freeCString) && complete;
    if (!complete) return nullptr;
    return std::unique_ptr<EngineLibrary>(new EngineLibrary(std::move(module), api));
}

}  // namespace korvane
