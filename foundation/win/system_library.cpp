#include "foundation/win/system_library.h"

#include "foundation/log/log.h"

namespace utility {

bool restrictLibrarySearchToSystem() {
    if (::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
    ULOG(L"SetDefaultDllDirectories failed, error %lu", ::GetLastError());
    return false;
}

HMODULE loadSystemLibrary(const wchar_t* name) {
    return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace utility
