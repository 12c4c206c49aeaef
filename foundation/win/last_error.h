#pragma once

#include <string>

namespace utility {

// The system's text for the calling thread's last error, for log lines.
std::string lastErrorText();

}  // namespace utility
