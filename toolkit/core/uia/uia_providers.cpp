#include "toolkit/core/uia/uia_providers.h"

#include <utility>

#include <wrl/client.h>

#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/uia/uia_bridge_link.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

bool Answers(CControlUI& control, const wchar_t* name) {
    return control.QueryInterfaceByName(name) != nullptr;
}

struct Capabilities {
    bool invoke = false;
    bool toggle = false;
    bool value = false;
    bool selectionItem = false;
    bool selection = false;

    bool Any() const { return invoke || toggle || value || selectionItem || selection; }
};

Capabilities CapabilitiesOf(CControlUI& control) {
    Capabilities caps;
    caps.invoke = Answers(control, L"Button");
    caps.toggle = Answers(control, L"CheckBox");
    caps.value = Answers(control, L"IAutomationValue") || Answers(control, L"Edit") || Answers(control, L"RichEdit");
    caps.selectionItem = (Answers(control, L"Option") && !caps.toggle) || Answers(control, L"IListItem");
    caps.selection = Answers(control, L"IListOwner");
    return caps;
}

int ControlTypeOf(CControlUI& control) {
    if (Answers(control, L"CheckBox")) return uia::kCheckBoxType;
    if (Answers(control, L"Option")) return uia::kRadioButtonType;
    if (Answers(control, L"Button")) return uia::kButtonType;
    if (Answers(control, L"IAutomationValue") || Answers(control, L"Edit") || Answers(control, L"RichEdit")) {
        return uia::kEditType;
    }
    if (Answers(control, L"IListItem")) return uia::kListItemType;
    static const struct {
        const wchar_t* className;
        int type;
    } kByClass[] = {
        {L"Combo", uia::kComboBoxType},    {L"List", uia::kListType},           {L"ListElement", uia::kListItemType},
        {L"Label", uia::kTextType},        {L"Text", uia::kTextType},           {L"TreeView", uia::kTreeType},
        {L"TreeNode", uia::kTreeItemType}, {L"ScrollBar", uia::kScrollBarType}, {L"Container", uia::kPaneType},
    };
    const wchar_t* className = control.GetControlClass();
    for (const auto& entry : kByClass) {
        if (className != nullptr && wcscmp(className, entry.className) == 0) return entry.type;
    }
    return uia::kCustomType;
}

// An edit in password mode hands out neither its text nor its value.
bool IsPassword(CControlUI& control) {
    return CapabilitiesOf(control).value && IsEditPasswordMode(&control);
}

CWeftString ValueText(CControlUI& control) {
    if (Answers(control, L"IAutomationValue")) return GetAutomationValue(&control);
    return control.GetText();
}

bool IsSelected(CControlUI& control) {
    return Answers(control, L"Option") ? IsOptionSelected(&control) : IsListItemSelected(&control);
}

void PutBool(VARIANT& value, bool on) {
    V_VT(&value) = VT_BOOL;
    V_BOOL(&value) = on ? VARIANT_TRUE : VARIANT_FALSE;
}

void PutInt(VARIANT& value, int number) {
    V_VT(&value) = VT_I4;
    V_I4(&value) = number;
}

HRESULT PutString(VARIANT& value, const wchar_t* text) {
    const BSTR copy = ::SysAllocString(text != nullptr ? text : L"");
    if (copy == nullptr) return E_OUTOFMEMORY;
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = copy;
    return S_OK;
}

// `pointer` is the very interface the caller takes back out.
template <class T>
void PutInterface(VARIANT& value, ComPtr<T> pointer) {
    if (!pointer) return;
    V_VT(&value) = VT_UNKNOWN;
    V_UNKNOWN(&value) = pointer.Detach();
}

template <class T>
void TakeInterface(VARIANT& value, T** out) {
    *out = V_VT(&value) == VT_UNKNOWN ? static_cast<T*>(V_UNKNOWN(&value)) : nullptr;
    V_VT(&value) = VT_EMPTY;
}

HRESULT PutRect(VARIANT& value, const RECT& rect) {
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_R8, 0, 4);
    if (array == nullptr) return E_OUTOFMEMORY;
    auto* data = static_cast<double*>(array->pvData);
    data[0] = rect.left;
    data[1] = rect.top;
    data[2] = rect.right - rect.left;
    data[3] = rect.bottom - rect.top;
    V_VT(&value) = VT_ARRAY | VT_R8;
    V_ARRAY(&value) = array;
    return S_OK;
}

void TakeRect(VARIANT& value, UiaRect* rect) {
    const auto* data = static_cast<const double*>(V_ARRAY(&value)->pvData);
    *rect = {data[0], data[1], data[2], data[3]};
    ::VariantClear(&value);
}

HRESULT MakeRuntimeId(std::initializer_list<int> parts, SAFEARRAY** id) {
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(parts.size()));
    if (array == nullptr) return E_OUTOFMEMORY;
    auto* data = static_cast<LONG*>(array->pvData);
    for (int part : parts)
        *data++ = part;
    *id = array;
    return S_OK;
}

ComPtr<IRawElementProviderSimple> SimpleOf(const ComPtr<IRawElementProviderFragment>& fragment) {
    ComPtr<IRawElementProviderSimple> simple;
    if (fragment) fragment.As(&simple);
    return simple;
}

bool IsOffscreen(IUiaTreeUI& bridge, CControlUI& control) {
    const HWND window = bridge.GetWindow();
    if (window == nullptr || !::IsWindowVisible(window) || ::IsIconic(window) || !control.IsVisible()) return true;
    const RECT& pos = control.GetPos();
    RECT client = {};
    RECT overlap = {};
    ::GetClientRect(window, &client);
    return ::IsRectEmpty(&pos) || !::IntersectRect(&overlap, &pos, &client);
}

HRESULT ReadControlProperty(IUiaTreeUI& bridge, CControlUI& control, PROPERTYID property, VARIANT& value) {
    const Capabilities caps = CapabilitiesOf(control);
    switch (property) {
        case uia::kControlTypeProperty:
            PutInt(value, ControlTypeOf(control));
            return S_OK;
        case uia::kNameProperty: {
            const CWeftString text = IsPassword(control) ? CWeftString() : control.GetText();
            return PutString(value, text.IsEmpty() ? control.GetName().GetData() : text.GetData());
        }
        case uia::kHasKeyboardFocusProperty:
            PutBool(value, bridge.GetManager() != nullptr && bridge.GetManager()->GetFocus() == &control);
            return S_OK;
        case uia::kIsKeyboardFocusableProperty:
            PutBool(value, control.IsVisible() && control.IsEnabled() &&
                               ((control.GetControlFlags() & kFlagTabStop) != 0 || caps.Any()));
            return S_OK;
        case uia::kIsEnabledProperty:
            PutBool(value, control.IsEnabled());
            return S_OK;
        case uia::kAutomationIdProperty:
            return PutString(value, control.GetName().GetData());
        case uia::kClassNameProperty:
            return PutString(value, control.GetControlClass());
        case uia::kIsOffscreenProperty:
            PutBool(value, IsOffscreen(bridge, control));
            return S_OK;
        case uia::kIsInvokePatternAvailableProperty:
            PutBool(value, caps.invoke);
            return S_OK;
        case uia::kIsSelectionItemPatternAvailableProperty:
            PutBool(value, caps.selectionItem);
            return S_OK;
        case uia::kIsSelectionPatternAvailableProperty:
            PutBool(value, caps.selection);
            return S_OK;
        case uia::kIsTogglePatternAvailableProperty:
            PutBool(value, caps.toggle);
            return S_OK;
        case uia::kIsValuePatternAvailableProperty:
            PutBool(value, caps.value);
            return S_OK;
        case uia::kValueProperty:
            if (!caps.value || IsPassword(control)) return S_OK;
            return PutString(value, ValueText(control).GetData());
        case uia::kValueIsReadOnlyProperty:
            if (caps.value) PutBool(value, IsEditReadOnly(&control));
            return S_OK;
        case uia::kCanSelectMultipleProperty:
        case uia::kIsSelectionRequiredProperty:
            if (caps.selection) PutBool(value, false);
            return S_OK;
        case uia::kIsSelectedProperty:
            if (caps.selectionItem) PutBool(value, IsSelected(control));
            return S_OK;
        case uia::kToggleStateProperty:
            if (caps.toggle) PutInt(value, IsCheckBoxChecked(&control) ? uia::kToggleOn : uia::kToggleOff);
            return S_OK;
        default:
            return S_OK;
    }
}

}  // namespace

// Control provider.

CUIAutomationControlProvider::CUIAutomationControlProvider(std::shared_ptr<UiaBridgeLink> link,
                                                           CControlUI* control,
                                                           int id)
    : m_link(std::move(link)), m_control(control), m_id(id) {}

HRESULT CUIAutomationControlProvider::Run(ControlWork work, VARIANT* result) {
    ComPtr<CUIAutomationControlProvider> self(this);
    return m_link->ExecuteOnUIThread(
        [self, work = std::move(work)](VARIANT& value) -> HRESULT {
            IUiaTreeUI* bridge = self->m_link->GetBridge();
            CControlUI* control = self->m_control;
            if (bridge == nullptr || !bridge->IsLive(control)) return UIA_E_ELEMENTNOTAVAILABLE;
            return work(*bridge, *control, value);
        },
        result);
}

HRESULT CUIAutomationControlProvider::RunBool(ControlWork work, BOOL* answer) {
    if (answer == nullptr) return E_POINTER;
    *answer = FALSE;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(std::move(work), &value);
    if (SUCCEEDED(hr)) *answer = V_VT(&value) == VT_BOOL && V_BOOL(&value) != VARIANT_FALSE;
    ::VariantClear(&value);
    return hr;
}

HRESULT CUIAutomationControlProvider::ReadProperty(PROPERTYID property, VARIANT& value) {
    IUiaTreeUI* bridge = m_link->GetBridge();
    if (bridge == nullptr || !bridge->IsLive(m_control)) return UIA_E_ELEMENTNOTAVAILABLE;
    return ReadControlProperty(*bridge, *m_control, property, value);
}

HRESULT CUIAutomationControlProvider::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IRawElementProviderSimple)) {
        *object = static_cast<IRawElementProviderSimple*>(this);
    } else if (riid == __uuidof(IRawElementProviderFragment)) {
        *object = static_cast<IRawElementProviderFragment*>(this);
    } else if (riid == __uuidof(IInvokeProvider)) {
        *object = static_cast<IInvokeProvider*>(this);
    } else if (riid == __uuidof(IToggleProvider)) {
        *object = static_cast<IToggleProvider*>(this);
    } else if (riid == __uuidof(IValueProvider)) {
        *object = static_cast<IValueProvider*>(this);
    } else if (riid == __uuidof(ISelectionItemProvider)) {
        *object = static_cast<ISelectionItemProvider*>(this);
    } else if (riid == __uuidof(ISelectionProvider)) {
        *object = static_cast<ISelectionProvider*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CUIAutomationControlProvider::AddRef() {
    return ++m_refs;
}

ULONG CUIAutomationControlProvider::Release() {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT CUIAutomationControlProvider::get_ProviderOptions(ProviderOptions* options) {
    if (options == nullptr) return E_POINTER;
    *options = ProviderOptions_ServerSideProvider;
    return Run([](IUiaTreeUI&, CControlUI&, VARIANT&) { return S_OK; }, nullptr);
}

HRESULT CUIAutomationControlProvider::GetPatternProvider(PATTERNID pattern, IUnknown** provider) {
    if (provider == nullptr) return E_POINTER;
    *provider = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [pattern](IUiaTreeUI&, CControlUI& control, VARIANT& result) {
            const Capabilities caps = CapabilitiesOf(control);
            const bool available = (pattern == uia::kInvokePattern && caps.invoke) ||
                                   (pattern == uia::kSelectionPattern && caps.selection) ||
                                   (pattern == uia::kValuePattern && caps.value) ||
                                   (pattern == uia::kSelectionItemPattern && caps.selectionItem) ||
                                   (pattern == uia::kTogglePattern && caps.toggle);
            PutBool(result, available);
            return S_OK;
        },
        &value);
    if (FAILED(hr) || V_BOOL(&value) == VARIANT_FALSE) return hr;
    switch (pattern) {
        case uia::kInvokePattern:
            *provider = static_cast<IInvokeProvider*>(this);
            break;
        case uia::kSelectionPattern:
            *provider = static_cast<ISelectionProvider*>(this);
            break;
        case uia::kValuePattern:
            *provider = static_cast<IValueProvider*>(this);
            break;
        case uia::kSelectionItemPattern:
            *provider = static_cast<ISelectionItemProvider*>(this);
            break;
        default:
            *provider = static_cast<IToggleProvider*>(this);
            break;
    }
    AddRef();
    return S_OK;
}

HRESULT CUIAutomationControlProvider::GetPropertyValue(PROPERTYID property, VARIANT* value) {
    if (value == nullptr) return E_POINTER;
    ::VariantInit(value);
    return Run([property](IUiaTreeUI& bridge, CControlUI& control,
                          VARIANT& result) { return ReadControlProperty(bridge, control, property, result); },
               value);
}

HRESULT CUIAutomationControlProvider::get_HostRawElementProvider(IRawElementProviderSimple** provider) {
    if (provider == nullptr) return E_POINTER;
    *provider = nullptr;
    return Run([](IUiaTreeUI&, CControlUI&, VARIANT&) { return S_OK; }, nullptr);
}

HRESULT CUIAutomationControlProvider::Navigate(NavigateDirection direction, IRawElementProviderFragment** found) {
    if (found == nullptr) return E_POINTER;
    *found = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [direction](IUiaTreeUI& bridge, CControlUI& control, VARIANT& result) {
            switch (direction) {
                case NavigateDirection_Parent:
                    PutInterface(result, &control == bridge.GetRootControl() ? bridge.GetRootFragment()
                                                                             : bridge.GetFragment(control.GetParent()));
                    break;
                case NavigateDirection_NextSibling:
                    PutInterface(result, bridge.GetFragment(IUiaTreeUI::NextSibling(&control)));
                    break;
                case NavigateDirection_PreviousSibling:
                    PutInterface(result, bridge.GetFragment(IUiaTreeUI::PreviousSibling(&control)));
                    break;
                case NavigateDirection_FirstChild:
                    PutInterface(result, bridge.GetFragment(IUiaTreeUI::FirstChild(&control)));
                    break;
                case NavigateDirection_LastChild:
                    PutInterface(result, bridge.GetFragment(IUiaTreeUI::LastChild(&control)));
                    break;
            }
            return S_OK;
        },
        &value);
    if (SUCCEEDED(hr)) TakeInterface(value, found);
    return hr;
}

HRESULT CUIAutomationControlProvider::GetRuntimeId(SAFEARRAY** id) {
    if (id == nullptr) return E_POINTER;
    *id = nullptr;
    const HRESULT hr = Run([](IUiaTreeUI&, CControlUI&, VARIANT&) { return S_OK; }, nullptr);
    if (FAILED(hr)) return hr;
    return MakeRuntimeId({UiaAppendRuntimeId, 2, m_id}, id);
}

HRESULT CUIAutomationControlProvider::get_BoundingRectangle(UiaRect* rect) {
    if (rect == nullptr) return E_POINTER;
    *rect = {};
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, CControlUI& control, VARIANT& result) {
            RECT pos = control.GetPos();
            ::MapWindowPoints(bridge.GetWindow(), nullptr, reinterpret_cast<POINT*>(&pos), 2);
            return PutRect(result, pos);
        },
        &value);
    if (SUCCEEDED(hr)) TakeRect(value, rect);
    return hr;
}

HRESULT CUIAutomationControlProvider::GetEmbeddedFragmentRoots(SAFEARRAY** roots) {
    if (roots == nullptr) return E_POINTER;
    *roots = nullptr;
    return Run([](IUiaTreeUI&, CControlUI&, VARIANT&) { return S_OK; }, nullptr);
}

HRESULT CUIAutomationControlProvider::SetFocus() {
    return Run(
        [](IUiaTreeUI&, CControlUI& control, VARIANT&) {
            control.SetFocus();
            return S_OK;
        },
        nullptr);
}

HRESULT CUIAutomationControlProvider::get_FragmentRoot(IRawElementProviderFragmentRoot** root) {
    if (root == nullptr) return E_POINTER;
    *root = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, CControlUI&, VARIANT& result) {
            ComPtr<IRawElementProviderFragmentRoot> fragmentRoot;
            const ComPtr<IRawElementProviderFragment> fragment = bridge.GetRootFragment();
            if (!fragment || FAILED(fragment.As(&fragmentRoot))) return static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE);
            PutInterface(result, fragmentRoot);
            return S_OK;
        },
        &value);
    if (SUCCEEDED(hr)) TakeInterface(value, root);
    return hr;
}

namespace {

// The checks of every operation that changes a control.
HRESULT RequireEnabled(CControlUI& control) {
    return control.IsEnabled() ? S_OK : static_cast<HRESULT>(UIA_E_ELEMENTNOTENABLED);
}

constexpr HRESULT kRefused = static_cast<HRESULT>(UIA_E_INVALIDOPERATION);

}  // namespace

HRESULT CUIAutomationControlProvider::Invoke() {
    return Run(
        [](IUiaTreeUI&, CControlUI& control, VARIANT&) {
            if (FAILED(RequireEnabled(control))) return RequireEnabled(control);
            return Answers(control, L"Button") && control.Activate() ? S_OK : kRefused;
        },
        nullptr);
}

HRESULT CUIAutomationControlProvider::Toggle() {
    return Run(
        [](IUiaTreeUI&, CControlUI& control, VARIANT&) {
            if (FAILED(RequireEnabled(control))) return RequireEnabled(control);
            if (!Answers(control, L"CheckBox")) return kRefused;
            SetCheckBoxChecked(&control, !IsCheckBoxChecked(&control));
            return S_OK;
        },
        nullptr);
}

HRESULT CUIAutomationControlProvider::get_ToggleState(int* state) {
    if (state == nullptr) return E_POINTER;
    *state = uia::kToggleOff;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, CControlUI& control, VARIANT& result) {
            if (!Answers(control, L"CheckBox")) return kRefused;
            return ReadControlProperty(bridge, control, uia::kToggleStateProperty, result);
        },
        &value);
    if (SUCCEEDED(hr)) *state = V_I4(&value);
    return hr;
}

HRESULT CUIAutomationControlProvider::SetValue(LPCWSTR text) {
    return Run(
        [copy = CWeftString(text != nullptr ? text : L"")](IUiaTreeUI&, CControlUI& control, VARIANT&) {
            if (FAILED(RequireEnabled(control))) return RequireEnabled(control);
            const bool automationValue = Answers(control, L"IAutomationValue");
            if (!automationValue && !Answers(control, L"Edit") && !Answers(control, L"RichEdit")) return kRefused;
            if (IsEditReadOnly(&control)) return kRefused;
            if (automationValue) {
                SetAutomationValue(&control, copy.GetData());
            } else {
                control.SetText(copy.GetData());
            }
            return S_OK;
        },
        nullptr);
}

HRESULT CUIAutomationControlProvider::get_Value(BSTR* text) {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI&, CControlUI& control, VARIANT& result) {
            if (!CapabilitiesOf(control).value) return kRefused;
            return PutString(result, IsPassword(control) ? L"" : ValueText(control).GetData());
        },
        &value);
    if (FAILED(hr)) return hr;
    *text = V_BSTR(&value);
    return S_OK;
}

HRESULT CUIAutomationControlProvider::get_IsReadOnly(BOOL* readOnly) {
    return RunBool(
        [](IUiaTreeUI&, CControlUI& control, VARIANT& result) {
            if (!CapabilitiesOf(control).value) return kRefused;
            PutBool(result, IsEditReadOnly(&control));
            return S_OK;
        },
        readOnly);
}

HRESULT CUIAutomationControlProvider::Select() {
    return Run(
        [](IUiaTreeUI&, CControlUI& control, VARIANT&) {
            if (FAILED(RequireEnabled(control))) return RequireEnabled(control);
            if (Answers(control, L"Option")) {
                SelectOption(&control, true, true);
                return S_OK;
            }
            if (Answers(control, L"IListItem") && SelectListItem(&control, true, true)) return S_OK;
            return kRefused;
        },
        nullptr);
}

HRESULT CUIAutomationControlProvider::AddToSelection() {
    return Run([](IUiaTreeUI&, CControlUI&, VARIANT&) { return kRefused; }, nullptr);
}

HRESULT CUIAutomationControlProvider::RemoveFromSelection() {
    return Run([](IUiaTreeUI&, CControlUI&, VARIANT&) { return kRefused; }, nullptr);
}

HRESULT CUIAutomationControlProvider::get_IsSelected(BOOL* selected) {
    return RunBool(
        [](IUiaTreeUI&, CControlUI& control, VARIANT& result) {
            if (!CapabilitiesOf(control).selectionItem) return kRefused;
            PutBool(result, IsSelected(control));
            return S_OK;
        },
        selected);
}

HRESULT CUIAutomationControlProvider::get_SelectionContainer(IRawElementProviderSimple** container) {
    if (container == nullptr) return E_POINTER;
    *container = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, CControlUI& control, VARIANT& result) {
            if (!CapabilitiesOf(control).selectionItem) return kRefused;
            CControlUI* owner = control.GetParent();
            while (owner != nullptr && !Answers(*owner, L"IListOwner"))
                owner = owner->GetParent();
            PutInterface(result, SimpleOf(bridge.GetFragment(owner != nullptr ? owner : control.GetParent())));
            return S_OK;
        },
        &value);
    if (SUCCEEDED(hr)) TakeInterface(value, container);
    return hr;
}

HRESULT CUIAutomationControlProvider::GetSelection(SAFEARRAY** selection) {
    if (selection == nullptr) return E_POINTER;
    *selection = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, CControlUI& control, VARIANT& result) {
            auto* container = static_cast<IContainerUI*>(control.QueryInterfaceByName(L"IContainer"));
            if (!Answers(control, L"IListOwner") || container == nullptr) return kRefused;
            const int current = GetListCurrentItem(&control);
            const ComPtr<IRawElementProviderSimple> item =
                current >= 0 && current < container->GetCount()
                    ? SimpleOf(bridge.GetFragment(container->GetItemAtIndex(current)))
                    : nullptr;
            SAFEARRAY* array = ::SafeArrayCreateVector(VT_UNKNOWN, 0, item ? 1 : 0);
            if (array == nullptr) return E_OUTOFMEMORY;
            if (item) {
                LONG index = 0;
                ::SafeArrayPutElement(array, &index, item.Get());
            }
            V_VT(&result) = VT_ARRAY | VT_UNKNOWN;
            V_ARRAY(&result) = array;
            return S_OK;
        },
        &value);
    if (FAILED(hr)) return hr;
    *selection = V_ARRAY(&value);
    return S_OK;
}

HRESULT CUIAutomationControlProvider::get_CanSelectMultiple(BOOL* multiple) {
    return RunBool([](IUiaTreeUI&, CControlUI&, VARIANT&) { return S_OK; }, multiple);
}

HRESULT CUIAutomationControlProvider::get_IsSelectionRequired(BOOL* required) {
    return RunBool([](IUiaTreeUI&, CControlUI&, VARIANT&) { return S_OK; }, required);
}

// Root provider.

CUIAutomationRootProvider::CUIAutomationRootProvider(std::shared_ptr<UiaBridgeLink> link) : m_link(std::move(link)) {}

HRESULT CUIAutomationRootProvider::Run(RootWork work, VARIANT* result) {
    ComPtr<CUIAutomationRootProvider> self(this);
    return m_link->ExecuteOnUIThread(
        [self, work = std::move(work)](VARIANT& value) -> HRESULT {
            IUiaTreeUI* bridge = self->m_link->GetBridge();
            if (bridge == nullptr || bridge->GetManager() == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
            return work(*bridge, value);
        },
        result);
}

HRESULT CUIAutomationRootProvider::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IRawElementProviderSimple)) {
        *object = static_cast<IRawElementProviderSimple*>(this);
    } else if (riid == __uuidof(IRawElementProviderFragment)) {
        *object = static_cast<IRawElementProviderFragment*>(this);
    } else if (riid == __uuidof(IRawElementProviderFragmentRoot)) {
        *object = static_cast<IRawElementProviderFragmentRoot*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CUIAutomationRootProvider::AddRef() {
    return ++m_refs;
}

ULONG CUIAutomationRootProvider::Release() {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT CUIAutomationRootProvider::get_ProviderOptions(ProviderOptions* options) {
    if (options == nullptr) return E_POINTER;
    *options = ProviderOptions_ServerSideProvider;
    return Run([](IUiaTreeUI&, VARIANT&) { return S_OK; }, nullptr);
}

HRESULT CUIAutomationRootProvider::GetPatternProvider(PATTERNID /*pattern*/, IUnknown** provider) {
    if (provider == nullptr) return E_POINTER;
    *provider = nullptr;
    return Run([](IUiaTreeUI&, VARIANT&) { return S_OK; }, nullptr);
}

HRESULT CUIAutomationRootProvider::GetPropertyValue(PROPERTYID property, VARIANT* value) {
    if (value == nullptr) return E_POINTER;
    ::VariantInit(value);
    return Run(
        [property](IUiaTreeUI& bridge, VARIANT& result) {
            const HWND window = bridge.GetWindow();
            switch (property) {
                case uia::kControlTypeProperty:
                    PutInt(result, uia::kPaneType);
                    return S_OK;
                case uia::kNameProperty:
                    return PutString(result, bridge.GetManager()->GetName().GetData());
                case uia::kHasKeyboardFocusProperty:
                    PutBool(result, ::GetFocus() == window);
                    return S_OK;
                case uia::kIsKeyboardFocusableProperty:
                case uia::kIsEnabledProperty:
                    PutBool(result, ::IsWindowEnabled(window) != FALSE);
                    return S_OK;
                case uia::kClassNameProperty:
                    return PutString(result, L"WeftWindow");
                case uia::kIsOffscreenProperty:
                    PutBool(result, !::IsWindowVisible(window) || ::IsIconic(window));
                    return S_OK;
                default:
                    return S_OK;
            }
        },
        value);
}

HRESULT CUIAutomationRootProvider::get_HostRawElementProvider(IRawElementProviderSimple** provider) {
    if (provider == nullptr) return E_POINTER;
    *provider = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, VARIANT& result) {
            const auto host = uia::GetFunctions().hostProviderFromHwnd;
            if (host == nullptr) return E_NOTIMPL;
            ComPtr<IRawElementProviderSimple> simple;
            const HRESULT found = host(bridge.GetWindow(), &simple);
            PutInterface(result, simple);
            return found;
        },
        &value);
    if (SUCCEEDED(hr)) TakeInterface(value, provider);
    return hr;
}

HRESULT CUIAutomationRootProvider::Navigate(NavigateDirection direction, IRawElementProviderFragment** found) {
    if (found == nullptr) return E_POINTER;
    *found = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [direction](IUiaTreeUI& bridge, VARIANT& result) {
            if (direction == NavigateDirection_FirstChild || direction == NavigateDirection_LastChild) {
                PutInterface(result, bridge.GetFragment(bridge.GetRootControl()));
            }
            return S_OK;
        },
        &value);
    if (SUCCEEDED(hr)) TakeInterface(value, found);
    return hr;
}

HRESULT CUIAutomationRootProvider::GetRuntimeId(SAFEARRAY** id) {
    if (id == nullptr) return E_POINTER;
    *id = nullptr;
    const HRESULT hr = Run([](IUiaTreeUI&, VARIANT&) { return S_OK; }, nullptr);
    if (FAILED(hr)) return hr;
    return MakeRuntimeId({UiaAppendRuntimeId, 1}, id);
}

HRESULT CUIAutomationRootProvider::get_BoundingRectangle(UiaRect* rect) {
    if (rect == nullptr) return E_POINTER;
    *rect = {};
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, VARIANT& result) {
            RECT window = {};
            if (!::GetWindowRect(bridge.GetWindow(), &window)) return HRESULT_FROM_WIN32(::GetLastError());
            return PutRect(result, window);
        },
        &value);
    if (SUCCEEDED(hr)) TakeRect(value, rect);
    return hr;
}

HRESULT CUIAutomationRootProvider::GetEmbeddedFragmentRoots(SAFEARRAY** roots) {
    if (roots == nullptr) return E_POINTER;
    *roots = nullptr;
    return Run([](IUiaTreeUI&, VARIANT&) { return S_OK; }, nullptr);
}

HRESULT CUIAutomationRootProvider::SetFocus() {
    return Run(
        [](IUiaTreeUI& bridge, VARIANT&) {
            ::SetFocus(bridge.GetWindow());
            return S_OK;
        },
        nullptr);
}

HRESULT CUIAutomationRootProvider::get_FragmentRoot(IRawElementProviderFragmentRoot** root) {
    if (root == nullptr) return E_POINTER;
    *root = nullptr;
    const HRESULT hr = Run([](IUiaTreeUI&, VARIANT&) { return S_OK; }, nullptr);
    if (FAILED(hr)) return hr;
    *root = static_cast<IRawElementProviderFragmentRoot*>(this);
    AddRef();
    return S_OK;
}

HRESULT CUIAutomationRootProvider::ElementProviderFromPoint(double /*x*/,
                                                            double /*y*/,
                                                            IRawElementProviderFragment** found) {
    if (found == nullptr) return E_POINTER;
    *found = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, VARIANT& result) {
            ComPtr<IRawElementProviderFragment> fragment = bridge.GetFragment(bridge.GetRootControl());
            PutInterface(result, fragment ? fragment : bridge.GetRootFragment());
            return S_OK;
        },
        &value);
    if (SUCCEEDED(hr)) TakeInterface(value, found);
    return hr;
}

HRESULT CUIAutomationRootProvider::GetFocus(IRawElementProviderFragment** found) {
    if (found == nullptr) return E_POINTER;
    *found = nullptr;
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT hr = Run(
        [](IUiaTreeUI& bridge, VARIANT& result) {
            ComPtr<IRawElementProviderFragment> fragment = bridge.GetFragment(bridge.GetManager()->GetFocus());
            PutInterface(result, fragment ? fragment : bridge.GetRootFragment());
            return S_OK;
        },
        &value);
    if (SUCCEEDED(hr)) TakeInterface(value, found);
    return hr;
}

}  // namespace Weft
