/*
 * Swaps in the wait cursor on construction and restores the earlier cursor on destruction.
 */
#include "toolkit/core/base/busy_cursor.h"

namespace Weft {

CBusyCursor::CBusyCursor() : m_hOrigCursor(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}

CBusyCursor::~CBusyCursor() {
    ::SetCursor(m_hOrigCursor);
}

}  // namespace Weft
