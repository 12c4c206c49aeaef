/*
 * Builds a tree of controls from skin XML. Create or CreateFromTemplate loads a document from a
 * resource, inline text, a file or a kept template. CreateFromMarkup then registers the document's
 * resource elements with the manager, hands over the root Window's attributes, and has BuildList
 * walk each level, making controls through the class table, the plugins and the callback. Each
 * Include gets a child builder chained to this one through m_pIncluder; that chain and the depth
 * count keep nesting finite. Load must run before CreateFromMarkup, because the m_pstrtype and
 * m_sourceKey it sets decide how includes are resolved and guarded.
 */
#include "toolkit/core/skin/layout_builder.h"

#include <cwchar>

#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/skin/layout_templates.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Units of the stack buffer for a "cover" attribute; CopyAttribute gets one less, so the
// zero-filled last unit stays.
constexpr size_t kCoverUnits = 256;
// Units of each buffer that holds an Include's "count" or "source" attribute.
constexpr size_t kIncludeUnits = 500;

// Ignores case; used for element names, attribute names and "true" flags alike.
bool Is(const wchar_t* name, const wchar_t* expected) {
    return _wcsicmp(name, expected) == 0;
}

bool IsResourceElement(const wchar_t* name) {
    return Is(name, L"Image") || Is(name, L"Font") || Is(name, L"Default");
}

// Only "true" in any case sets a flag; "1", "yes" or an empty value read as false.
bool ReadFlag(const wchar_t* value) {
    return Is(value, L"true");
}

// Asked by interface name so that stock and custom containers both answer; a null control gives
// null.
IContainerUI* ContainerOf(CControlUI* control) {
    return control != nullptr ? static_cast<IContainerUI*>(control->QueryInterfaceByName(L"IContainer")) : nullptr;
}

// Identifies a source for the include guard: the same file may be named in
// other cases, as the file system ignores case.
std::wstring SourceKey(XmlSource source, const wchar_t* type) {
    // A file name or inline text serves as its own key.
    if (!source.IsResourceId()) return source.GetText() != nullptr ? source.GetText() : L"";
    // A resource gets the key "#id/type": id 12 of type "XML" gives "#12/XML", and a numeric type
    // 23 gives "#12/#23".
    std::wstring key = L"#" + std::to_wstring(source.GetResourceId()) + L"/";
    if (IS_INTRESOURCE(type)) {
        key += L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(type));
    } else {
        key += type;
    }
    return key;
}

}  // namespace

CLayoutBuilder::CLayoutBuilder() = default;

CLayoutBuilder::CLayoutBuilder(const CLayoutBuilder* includer)
    : m_pIncluder(includer), m_includeDepth(includer->m_includeDepth + 1) {}

CLayoutBuilder::~CLayoutBuilder() = default;

CControlUI* CLayoutBuilder::Create(XmlSource source,
                                   const wchar_t* type,
                                   IDialogBuilderCallback* callback,
                                   CWindowManagerUI* manager,
                                   CControlUI* parent) {
    CHECK_ON_MAIN_THREAD();
    // When loading fails the result is null; GetErrorMessage and GetErrorLocation then report why.
    if (!Load(source, type)) return nullptr;
    return CreateFromMarkup(callback, manager, parent);
}

CControlUI* CLayoutBuilder::CreateFromTemplate(const wchar_t* file,
                                               IDialogBuilderCallback* callback,
                                               CWindowManagerUI* manager,
                                               CControlUI* parent) {
    CHECK_ON_MAIN_THREAD();
    // Setting m_template makes CreateFromMarkup build from the shared document and leave m_xml
    // unused.
    m_template = FindLayoutTemplate(file);
    // Unreadable or broken: the ordinary build says why.
    if (m_template == nullptr) return Create(file, nullptr, callback, manager, parent);
    // The file name keys the include guard, the same key Load would give a file source.
    m_sourceKey = file;
    return CreateFromMarkup(callback, manager, parent);
}

bool CLayoutBuilder::Load(XmlSource source, const wchar_t* type) {
    // Drops a template kept from an earlier call, so that CreateFromMarkup reads m_xml.
    m_template.reset();
    m_sourceKey = SourceKey(source, type);
    if (source.IsResourceId()) {
        const HINSTANCE module = CWindowManagerUI::GetResourceInstance();
        // A null type cannot name a resource, so it ends up as "not found".
        const HRSRC found = type != nullptr ? ::FindResourceW(module, source.GetPacked(), type) : nullptr;
        const HGLOBAL loaded = found != nullptr ? ::LoadResource(module, found) : nullptr;
        const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
        if (bytes == nullptr) {
            m_pstrMissing = L"Layout resource not found";
            // The location reported is the resource number alone, without its type.
            m_missingSource = std::to_wstring(source.GetResourceId());
            return false;
        }
        if (!m_xml.LoadFromBytes(bytes, ::SizeofResource(module, found), CXmlMarkup::kUtf8)) return false;
        // Recorded only after a resource loads, so that this document's includes resolve as
        // resource numbers of the same type.
        m_pstrtype = type;
        return true;
    }
    const wchar_t* text = source.GetText();
    // Inline markup is recognised by its first character alone; text with leading whitespace is
    // taken as a file name.
    if (text[0] == L'<') return m_xml.LoadText(text);
    if (m_xml.LoadFromFile(text, CXmlMarkup::kUtf8)) return true;
    // An empty markup message means the file was never read, so the builder records its own
    // reason; a parse error keeps the markup's message.
    if (m_xml.GetLastErrorMessage()[0] == L'\0') {
        m_pstrMissing = L"Layout file not found";
        m_missingSource = text;
    }
    return false;
}

CControlUI* CLayoutBuilder::CreateFromMarkup(IDialogBuilderCallback* callback,
                                             CWindowManagerUI* manager,
                                             CControlUI* parent) {
    CHECK_ON_MAIN_THREAD();
    // Kept for nested lists and includes, which pass it on to their own builders.
    m_pCallback = callback;
    const CXmlNode root = m_template != nullptr ? m_template->GetRoot() : m_xml.GetRoot();
    if (!root.IsValid()) return nullptr;
    // Only the root's direct children are registered as resources, and this happens before any
    // control is built.
    if (manager != nullptr) {
        for (CXmlNode node = root.GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
            RegisterResource(node, manager);
        }
        // Window attributes go only to a manager that already has a paint window.
        if (Is(root.GetName(), L"Window") && manager->GetPaintWindow() != nullptr) ApplyWindowAttributes(root, manager);
    }
    return BuildList(root, parent, manager);
}

void CLayoutBuilder::RegisterResource(CXmlNode node, CWindowManagerUI* manager) {
    const wchar_t* element = node.GetName();
    if (!IsResourceElement(element)) return;
    // The last of repeated attributes counts.
    const wchar_t* name = nullptr;
    const wchar_t* type = nullptr;
    const wchar_t* value = L"";
    uint32_t mask = 0;
    int id = -1;
    // A Font without a size attribute gets 12.
    int size = 12;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool isDefault = false;
    bool shared = false;
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        const wchar_t* attribute = node.GetAttributeName(i);
        const wchar_t* text = node.GetAttributeValue(i);
        if (Is(attribute, L"name")) {
            name = text;
        } else if (Is(attribute, L"shared")) {
            shared = ReadFlag(text);
        } else if (Is(element, L"Image")) {
            if (Is(attribute, L"restype")) type = text;
            // The mask is hexadecimal, with an optional leading "#": "#FF00FF" and "FF00FF" both
            // give 0xFF00FF.
            if (Is(attribute, L"mask"))
                mask = static_cast<uint32_t>(wcstoul(text + (text[0] == L'#' ? 1 : 0), nullptr, 16));
        } else if (Is(element, L"Font")) {
            if (Is(attribute, L"id")) id = static_cast<int>(wcstol(text, nullptr, 10));
            if (Is(attribute, L"size")) size = static_cast<int>(wcstol(text, nullptr, 10));
            if (Is(attribute, L"bold")) bold = ReadFlag(text);
            if (Is(attribute, L"underline")) underline = ReadFlag(text);
            if (Is(attribute, L"italic")) italic = ReadFlag(text);
            if (Is(attribute, L"default")) isDefault = ReadFlag(text);
        } else if (Is(attribute, L"value")) {
            value = text;
        }
    }
    // Every kind needs a name; an unnamed element is dropped without a message.
    if (name == nullptr) return;
    if (Is(element, L"Image")) {
        manager->RegisterImage(name, type, mask, false, shared, false, 0);
    } else if (Is(element, L"Font")) {
        // A Font with no id attribute, or a negative one, is not added, so its default flag is
        // ignored too.
        if (id < 0) return;
        manager->AddFont(id, name, size, bold, underline, italic, shared);
        if (isDefault) manager->SetDefaultFont(name, size, bold, underline, italic, shared);
    } else {
        manager->AddDefaultAttributeList(name, value, shared);
    }
}

void CLayoutBuilder::ApplyWindowAttributes(CXmlNode root, CWindowManagerUI* manager) {
    for (int i = 0; i < root.GetAttributeCount(); ++i) {
        manager->SetWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
    }
}

// Order of precedence: stock classes, then each plugin in turn, then the window's callback. The
// first non-null control wins, so a plugin cannot take over a stock name.
CControlUI* CLayoutBuilder::NewControl(const wchar_t* elementName) {
    if (IsControlClassName(elementName)) return CreateControlByClass(elementName);
    for (const CWindowManagerUI::PluginFactory factory : CWindowManagerUI::GetPlugins()) {
        if (CControlUI* control = factory(elementName)) return control;
    }
    return m_pCallback != nullptr ? m_pCallback->CreateControl(elementName) : nullptr;
}

CControlUI* CLayoutBuilder::BuildList(CXmlNode element, CControlUI* parent, CWindowManagerUI* manager) {
    CControlUI* result = nullptr;
    IContainerUI* container = nullptr;
    // The parent's container interface is looked up once per list, on the first control that needs
    // it.
    bool containerAsked = false;
    for (CXmlNode node = element.GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
        const wchar_t* name = node.GetName();
        // These elements are skipped at every depth, although only the root's resource elements
        // get registered.
        if (IsResourceElement(name) || Is(name, L"MultiLanguage")) continue;
        if (Is(name, L"Include")) {
            // Included controls join `parent` directly and never become this list's result.
            ExpandInclude(node, parent, manager);
            continue;
        }
        if (Is(name, L"TreeNode")) {
            // A TreeNode whose parent is neither a tree node nor a tree view ends the whole list
            // with null.
            if (!BuildTreeNode(node, parent, manager)) return nullptr;
            continue;
        }
        CControlUI* control = NewControl(name);
        // An unknown element name is skipped together with all its children.
        if (control == nullptr) continue;
        // Children are created, placed and configured before their parent.
        if (node.HasChildren()) BuildList(node, control, manager);
        if (parent != nullptr) {
            wchar_t cover[kCoverUnits] = {};
            node.CopyAttribute(L"cover", cover, kCoverUnits - 1);
            // Compared with case, unlike flags read by ReadFlag: only exactly "true" makes the
            // control the parent's cover.
            if (wcscmp(cover, L"true") == 0) {
                parent->SetCover(control);
            } else if (parent->QueryInterfaceByName(L"TreeNode") != nullptr) {
                // Inside a tree node, ordinary controls go into its item row, not its child list;
                // if the row refuses one, only that control is deleted.
                IContainerUI* row = ContainerOf(GetTreeNodeItemRow(parent));
                if (row == nullptr || !row->Add(control)) {
                    control->Delete();
                    continue;
                }
            } else {
                if (!containerAsked) {
                    container = ContainerOf(parent);
                    containerAsked = true;
                }
                if (container == nullptr) {
                    // Nothing can hold the control; what was placed before stays.
                    control->Delete();
                    return nullptr;
                }
                // A refused control is deleted and the list goes on with the next element.
                if (!container->Add(control)) {
                    control->Delete();
                    continue;
                }
            }
        } else if (result != nullptr) {
            // Only the first top-level control reaches the caller.
            control->Delete();
            continue;
        }
        // Attributes are applied only after the control is placed, so they see its parent.
        Configure(control, node, manager);
        // With a parent, the result is the first control placed; later ones stay in the parent.
        if (result == nullptr) result = control;
    }
    return result;
}

void CLayoutBuilder::Configure(CControlUI* control, CXmlNode node, CWindowManagerUI* manager) {
    // The container gave the control its owner and parent when it took it;
    // configuration must not take them away.
    CWindowManagerUI* const owner = control->GetManager();
    ApplyAttributes(control, node, manager);
    // Puts back the owner captured before ApplyAttributes; with a null manager nothing was
    // attached, so nothing is put back.
    if (manager != nullptr) control->SetManager(owner, control->GetParent(), false);
}

void CLayoutBuilder::ApplyAttributes(CControlUI* control, CXmlNode node, CWindowManagerUI* manager) {
    if (manager != nullptr) {
        control->SetManager(manager, control->GetParent(), false);
        // Looked up by the element name as written, unlike the class table.
        const wchar_t* defaults = manager->GetDefaultAttributeList(node.GetName());
        if (defaults != nullptr) control->ApplyAttributeList(defaults);
    }
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        // Explicit attributes come after the defaults, in document order, so they override them.
        control->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
    }
}

bool CLayoutBuilder::BuildTreeNode(CXmlNode node, CControlUI* parent, CWindowManagerUI* manager) {
    // A node outside any control has nowhere to go.
    if (parent == nullptr) return true;
    // A nested node goes into its parent node before its children are built; a node directly under
    // a tree view is added to the view only after its children are built.
    CControlUI* const parentNode = parent->QueryInterfaceByName(L"TreeNode") != nullptr ? parent : nullptr;
    CControlUI* const treeNode = CreateControlByClass(L"TreeNode");
    if (treeNode == nullptr) return true;
    if (parentNode != nullptr) {
        IContainerUI* const children = ContainerOf(parentNode);
        if (children == nullptr || !children->Add(treeNode)) {
            treeNode->Delete();
            return true;
        }
    }
    ApplyAttributes(treeNode, node, manager);
    // Nested TreeNode elements become child nodes of this node; other controls go into its item
    // row.
    if (node.HasChildren()) BuildList(node, treeNode, manager);
    if (parentNode != nullptr) return true;
    IContainerUI* const treeView = parent->QueryInterfaceByName(L"TreeView") != nullptr ? ContainerOf(parent) : nullptr;
    if (treeView == nullptr) {
        treeNode->Delete();
        return false;
    }
    // A node the view refuses is deleted, but the list still continues.
    if (!treeView->Add(treeNode)) treeNode->Delete();
    return true;
}

void CLayoutBuilder::ExpandInclude(CXmlNode node, CControlUI* parent, CWindowManagerUI* manager) {
    if (!node.HasAttributes()) return;
    wchar_t countText[kIncludeUnits] = {};
    wchar_t source[kIncludeUnits] = {};
    // A missing count means one copy; a count that reads as zero or negative, or a missing source,
    // expands nothing.
    const int count = node.CopyAttribute(L"count", countText, kIncludeUnits - 1)
                          ? static_cast<int>(wcstol(countText, nullptr, 10))
                          : 1;
    if (!node.CopyAttribute(L"source", source, kIncludeUnits - 1) || count <= 0) return;
    // For a resource document the source is a resource number cut to its low 16 bits: "70000"
    // becomes 4464.
    const XmlSource included =
        m_pstrtype != nullptr ? XmlSource(static_cast<unsigned int>(_wtoi(source)) & 0xFFFFu) : XmlSource(source);
    // A layout that includes itself, directly or through others, would never end.
    if (m_includeDepth >= kMaxIncludeDepth) {
        ULOG(L"Include of \"%s\" skipped: layouts nest deeper than %d levels", source, kMaxIncludeDepth);
        return;
    }
    // Checked against every builder up the include chain, ignoring case, so including any
    // ancestor's document is refused.
    if (IsBeingExpanded(SourceKey(included, m_pstrtype))) {
        ULOG(L"Include of \"%s\" skipped: the layout is already being expanded", source);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Each copy gets a fresh builder one level deeper; through Create it registers that
        // document's resources again.
        CLayoutBuilder builder(this);
        CControlUI* const first = builder.Create(included, m_pstrtype, m_pCallback, manager, parent);
        // Without a parent nobody would own what the include built.
        if (parent == nullptr && first != nullptr) first->Delete();
    }
}

bool CLayoutBuilder::IsBeingExpanded(const std::wstring& key) const {
    // Walks from this builder out to the outermost document; an empty key, meaning an unknown
    // source, never matches.
    for (const CLayoutBuilder* builder = this; builder != nullptr; builder = builder->m_pIncluder) {
        if (!builder->m_sourceKey.empty() && _wcsicmp(builder->m_sourceKey.c_str(), key.c_str()) == 0) return true;
    }
    return false;
}

void CLayoutBuilder::GetErrorMessage(wchar_t* buffer, size_t count) const {
    const wchar_t* message = m_xml.GetLastErrorMessage();
    // The markup's own message comes first; the builder's note is used only when the markup has
    // none.
    if (message[0] == L'\0' && m_pstrMissing != nullptr) message = m_pstrMissing;
    wcsncpy(buffer, message, count);
}

void CLayoutBuilder::GetErrorLocation(wchar_t* buffer, size_t count) const {
    const wchar_t* location = m_xml.GetLastErrorLocation();
    // For a source that was never read, the location is the file name or resource number that Load
    // recorded.
    if (location[0] == L'\0' && m_pstrMissing != nullptr) location = m_missingSource.c_str();
    wcsncpy(buffer, location, count);
}

}  // namespace Weft
