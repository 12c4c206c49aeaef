#pragma once

#include <windows.h>

namespace Weft {

// Shows the system's wait cursor for its own lifetime and then puts back the
// cursor that was showing before. UI thread only.
class CBusyCursor {
public:
    CBusyCursor();
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

private:
    HCURSOR m_hOrigCursor;
};

}  // namespace Weft
