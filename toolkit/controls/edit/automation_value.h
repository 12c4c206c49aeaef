#pragma once

#include "toolkit/core/base/weft_string.h"

namespace Weft {

// The value that UI Automation reads and writes on a control whose value is
// text; a control hands it out for the name "IAutomationValue". UI thread only.
class IAutomationValueUI {
public:
    virtual CWeftString GetValue() = 0;
    virtual void SetValue(const wchar_t* value) = 0;
    virtual bool IsReadOnly() = 0;

protected:
    ~IAutomationValueUI() = default;
};

}  // namespace Weft
