#pragma once

#include "toolkit/controls/layout/container.h"
#include "toolkit/core/base/weft_string.h"

namespace Weft {

// Fills itself, when initialised, from another layout file of the skin
// ("ChildLayout", attribute "xmlfile"). UI thread only.
class CChildLayoutUI : public CContainerUI {
public:
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void Init() override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    void SetChildLayoutXML(const wchar_t* file) { m_pstrXMLFile = file; }
    const CWeftString& GetChildLayoutXML() const { return m_pstrXMLFile; }

private:
    CWeftString m_pstrXMLFile;
};

}  // namespace Weft
