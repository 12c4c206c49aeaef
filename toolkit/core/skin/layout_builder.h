#pragma once

#include <windows.h>

#include <stddef.h>

#include <memory>
#include <string>

#include "toolkit/core/skin/xml_markup.h"
#include "toolkit/core/skin/xml_source.h"

namespace Weft {

class CControlUI;
class CWindowManagerUI;

// Asked by the layout builder for the element names it has no class for; the
// program's windows answer for their own elements.
class IDialogBuilderCallback {
public:
    // A new control for the element name, or null.
    virtual CControlUI* CreateControl(const wchar_t* className) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

// Turns one skin XML document into a tree of controls: registers the
// document's images, fonts and default attribute lists with the window
// manager, hands a root "Window" element's attributes to it, creates a control
// per element and expands "Include" elements into the same parent. One builder
// serves one build; keep it as a local object. UI thread only.
class CLayoutBuilder {
public:
    // How deep "Include" elements may nest below the document being built.
    static constexpr int kMaxIncludeDepth = 16;

    CLayoutBuilder();
    ~CLayoutBuilder();
    CLayoutBuilder(const CLayoutBuilder&) = delete;
    CLayoutBuilder& operator=(const CLayoutBuilder&) = delete;

    // The source is a resource id of `type` in the resource module, XML text
    // (beginning with "<") or a skin file name. Returns the first top-level
    // control: attached to `parent` when one is given, else owned by the
    // caller (further top-level controls are then deleted). Null when the
    // source cannot be read or parsed, or nothing was built.
    CControlUI* Create(XmlSource source,
                       const wchar_t* type = nullptr,
                       IDialogBuilderCallback* callback = nullptr,
                       CWindowManagerUI* manager = nullptr,
                       CControlUI* parent = nullptr);
    // The same for a skin file built again and again: its parsed document is kept
    // between builds for as long as the file reads the same.
    CControlUI* CreateFromTemplate(const wchar_t* file,
                                   IDialogBuilderCallback* callback = nullptr,
                                   CWindowManagerUI* manager = nullptr,
                                   CControlUI* parent = nullptr);
    // Builds from the document already loaded into GetMarkup().
    CControlUI* CreateFromMarkup(IDialogBuilderCallback* callback = nullptr,
                                 CWindowManagerUI* manager = nullptr,
                                 CControlUI* parent = nullptr);
    CXmlMarkup* GetMarkup() { return &m_xml; }

    // Fixed-length copies of at most `count` characters, as wcsncpy makes them.
    void GetErrorMessage(wchar_t* buffer, size_t count) const;
    void GetErrorLocation(wchar_t* buffer, size_t count) const;

private:
    // A builder for an "Include" of `includer`.
    explicit CLayoutBuilder(const CLayoutBuilder* includer);

    bool Load(XmlSource source, const wchar_t* type);
    void RegisterResource(CXmlNode node, CWindowManagerUI* manager);
    void ApplyWindowAttributes(CXmlNode root, CWindowManagerUI* manager);
    // Builds the controls of the element's children into `parent`; null when
    // nothing became the list's result or the list had to stop.
    CControlUI* BuildList(CXmlNode element, CControlUI* parent, CWindowManagerUI* manager);
    CControlUI* NewControl(const wchar_t* elementName);
    // False when the list must stop: the parent takes neither nodes nor controls.
    bool BuildTreeNode(CXmlNode node, CControlUI* parent, CWindowManagerUI* manager);
    void ExpandInclude(CXmlNode node, CControlUI* parent, CWindowManagerUI* manager);
    bool IsBeingExpanded(const std::wstring& key) const;
    // Default and explicit attributes with the manager attached for the time.
    void Configure(CControlUI* control, CXmlNode node, CWindowManagerUI* manager);
    // The same, leaving the manager attached.
    void ApplyAttributes(CControlUI* control, CXmlNode node, CWindowManagerUI* manager);

    CXmlMarkup m_xml;
    // The kept document being built instead of m_xml, when built from a template.
    std::shared_ptr<CXmlMarkup> m_template;
    IDialogBuilderCallback* m_pCallback = nullptr;
    // Set only for a document read from a resource: its includes are
    // resource numbers of the same type.
    const wchar_t* m_pstrtype = nullptr;
    const CLayoutBuilder* m_pIncluder = nullptr;
    int m_includeDepth = 0;
    // Names the document for the include guard; empty when not known.
    std::wstring m_sourceKey;
    // Why nothing was read, when the markup has no message of its own.
    const wchar_t* m_pstrMissing = nullptr;
    std::wstring m_missingSource;
};

}  // namespace Weft
