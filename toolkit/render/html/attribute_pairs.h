#pragma once

#include <functional>

#include "toolkit/core/base/weft_string.h"

namespace Weft {

// Walks key='value' pairs separated by spaces (blanks around '=' are fine) and
// hands each pair with a non-empty value to `apply`. A malformed pair ends the
// walk; the pairs before it have been handed over.
void ForEachAttributePair(const wchar_t* text,
                          const std::function<void(const CWeftString& key, const CWeftString& value)>& apply);

}  // namespace Weft
