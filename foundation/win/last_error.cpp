#include "foundation/win/last_error.h"

#include <windows.h>

#include <system_error>

namespace utility {

std::string lastErrorText() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category()).message();
}

}  // namespace utility
