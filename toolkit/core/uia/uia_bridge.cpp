#include "toolkit/core/uia/uia_bridge.h"

#include <wchar.h>

#include <vector>

#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/uia/uia_providers.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// The controls of a tree, each before its descendants and its cover.
void CollectTree(CControlUI* control, std::vector<CControlUI*>& found) {
    if (control == nullptr) return;
    found.push_back(control);
    if (IContainerUI* container = IUiaTreeUI::ContainerOf(control)) {
        for (int i = 0; i < container->GetCount(); ++i)
            CollectTree(container->GetItemAtIndex(i), found);
    }
    CollectTree(control->GetCover(), found);
}

VARIANT BoolVariant(bool value) {
    VARIANT variant;
    ::VariantInit(&variant);
    V_VT(&variant) = VT_BOOL;
    V_BOOL(&variant) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return variant;
}

}  // namespace

UIAutomationBridge::UIAutomationBridge(CWindowManagerUI* manager)
    : m_manager(manager), m_link(std::make_shared<UiaBridgeLink>(manager->GetPaintWindow(), this)) {}

UIAutomationBridge::~UIAutomationBridge() {
    Clear();
}

LRESULT UIAutomationBridge::HandleGetObject(WPARAM wParam, LPARAM lParam) {
    CHECK_ON_MAIN_THREAD();
    // The object id is a 32-bit value however the system widened it.
    if (static_cast<LONG>(lParam) != UiaRootObjectId || m_manager == nullptr) return 0;
    if (m_root == nullptr) m_root = new CUIAutomationRootProvider(m_link);
    RegisterTree(GetRootControl());
    const auto returnProvider = uia::GetFunctions().returnRawElementProvider;
    if (returnProvider == nullptr) return 0;
    return returnProvider(m_link->GetWindow(), wParam, lParam, static_cast<IRawElementProviderSimple*>(m_root));
}

LRESULT UIAutomationBridge::HandleExecuteMessage(WPARAM /*wParam*/, LPARAM lParam) {
    CHECK_ON_MAIN_THREAD();
    return m_link->RunRequest(lParam) ? 1 : 0;
}

void UIAutomationBridge::RegisterTree(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    std::vector<CControlUI*> tree;
    CollectTree(control, tree);
    m_live.insert(tree.begin(), tree.end());
}

void UIAutomationBridge::OnControlRemoved(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    std::vector<CControlUI*> tree;
    CollectTree(control, tree);
    // Children first.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        CControlUI* gone = *it;
        m_live.erase(gone);
        for (auto cached = m_cache.lower_bound({gone, 0}); cached != m_cache.end() && cached->first.first == gone;) {
            ::VariantClear(&cached->second);
            cached = m_cache.erase(cached);
        }
        const auto provider = m_providers.find(gone);
        if (provider == m_providers.end()) continue;
        provider->second->Detach();
        provider->second->Release();
        m_providers.erase(provider);
    }
}

CUIAutomationControlProvider* UIAutomationBridge::ProviderOf(CControlUI* control, bool fillCache) {
    if (!IsLive(control)) return nullptr;
    const auto found = m_providers.find(control);
    if (found != m_providers.end()) return found->second;
    auto* provider = new CUIAutomationControlProvider(m_link, control, m_nextProviderId++);
    m_providers.emplace(control, provider);
    if (!fillCache) return provider;
    for (PROPERTYID property :
         {uia::kIsEnabledProperty, uia::kValueProperty, uia::kToggleStateProperty, uia::kIsSelectedProperty}) {
        VARIANT value;
        ::VariantInit(&value);
        if (SUCCEEDED(provider->ReadProperty(property, value)) && V_VT(&value) != VT_EMPTY) {
            CacheValue(control, property, value);
        }
        ::VariantClear(&value);
    }
    return provider;
}

void UIAutomationBridge::CacheValue(CControlUI* control, PROPERTYID property, const VARIANT& value) {
    auto [entry, added] = m_cache.try_emplace({control, property});
    if (added) {
        ::VariantInit(&entry->second);
    } else {
        ::VariantClear(&entry->second);
    }
    ::VariantCopy(&entry->second, const_cast<VARIANT*>(&value));
}

HRESULT UIAutomationBridge::Raise(PROPERTYID property,
                                  CControlUI* control,
                                  const VARIANT& oldValue,
                                  const VARIANT& newValue) {
    CUIAutomationControlProvider* provider = ProviderOf(control, false);
    if (provider == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    const auto raise = uia::GetFunctions().raisePropertyChangedEvent;
    if (raise == nullptr) return E_NOTIMPL;
    return raise(static_cast<IRawElementProviderSimple*>(provider), property, oldValue, newValue);
}

HRESULT UIAutomationBridge::RaiseEvent(CControlUI* control, EVENTID event) {
    CHECK_ON_MAIN_THREAD();
    CUIAutomationControlProvider* provider = ProviderOf(control, true);
    if (provider == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    const auto raise = uia::GetFunctions().raiseAutomationEvent;
    if (raise == nullptr) return E_NOTIMPL;
    return raise(static_cast<IRawElementProviderSimple*>(provider), event);
}

HRESULT UIAutomationBridge::RaiseFocusChanged(CControlUI* control) {
    return RaiseEvent(control, uia::kFocusChangedEvent);
}

HRESULT UIAutomationBridge::RaiseStructureChanged(CControlUI* control, int changeType) {
    CHECK_ON_MAIN_THREAD();
    CUIAutomationControlProvider* provider = ProviderOf(control, true);
    if (provider == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    const auto raise = uia::GetFunctions().raiseStructureChangedEvent;
    if (raise == nullptr) return E_NOTIMPL;
    return raise(static_cast<IRawElementProviderSimple*>(provider), changeType, nullptr, 0);
}

HRESULT UIAutomationBridge::RaiseBoolPropertyChanged(CControlUI* control,
                                                     PROPERTYID property,
                                                     bool oldValue,
                                                     bool newValue) {
    CHECK_ON_MAIN_THREAD();
    if (oldValue == newValue) return S_OK;
    if (ProviderOf(control, true) == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    const VARIANT before = BoolVariant(oldValue);
    const VARIANT after = BoolVariant(newValue);
    const HRESULT hr = Raise(property, control, before, after);
    if (SUCCEEDED(hr)) CacheValue(control, property, after);
    return hr;
}

HRESULT UIAutomationBridge::RaisePropertyChanged(CControlUI* control, PROPERTYID property) {
    CHECK_ON_MAIN_THREAD();
    CUIAutomationControlProvider* provider = ProviderOf(control, false);
    if (provider == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    VARIANT current;
    ::VariantInit(&current);
    HRESULT hr = provider->ReadProperty(property, current);
    if (FAILED(hr) || V_VT(&current) == VT_EMPTY) {
        ::VariantClear(&current);
        return hr;
    }
    VARIANT none;
    ::VariantInit(&none);
    const auto cached = m_cache.find({control, property});
    if (cached != m_cache.end() && UiaVariantsEqual(cached->second, current)) {
        ::VariantClear(&current);
        return S_OK;
    }
    hr = Raise(property, control, cached != m_cache.end() ? cached->second : none, current);
    if (SUCCEEDED(hr)) CacheValue(control, property, current);
    ::VariantClear(&current);
    return hr;
}

void UIAutomationBridge::Clear() {
    CHECK_ON_MAIN_THREAD();
    for (auto& [key, value] : m_cache)
        ::VariantClear(&value);
    m_cache.clear();
    for (auto& [control, provider] : m_providers) {
        provider->Detach();
        provider->Release();
    }
    m_providers.clear();
    m_live.clear();
    if (m_root != nullptr) {
        m_root->Release();
        m_root = nullptr;
    }
    // Providers that clients still hold find no bridge from now on.
    m_link->Detach();
    m_manager = nullptr;
}

bool UIAutomationBridge::IsLive(CControlUI* control) const {
    return control != nullptr && m_manager != nullptr && ::IsWindow(m_link->GetWindow()) &&
           m_live.count(control) != 0 && control->GetManager() == m_manager;
}

ComPtr<IRawElementProviderFragment> UIAutomationBridge::GetFragment(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    return ComPtr<IRawElementProviderFragment>(ProviderOf(control, true));
}

ComPtr<IRawElementProviderFragment> UIAutomationBridge::GetRootFragment() {
    CHECK_ON_MAIN_THREAD();
    return ComPtr<IRawElementProviderFragment>(m_root);
}

CWindowManagerUI* UIAutomationBridge::GetManager() const {
    return m_manager != nullptr && ::IsWindow(m_link->GetWindow()) ? m_manager : nullptr;
}

HWND UIAutomationBridge::GetWindow() const {
    return GetManager() != nullptr ? m_link->GetWindow() : nullptr;
}

CControlUI* UIAutomationBridge::GetRootControl() const {
    CWindowManagerUI* manager = GetManager();
    return manager != nullptr ? manager->GetRoot() : nullptr;
}

bool UiaVariantsEqual(const VARIANT& a, const VARIANT& b) {
    if (V_VT(&a) != V_VT(&b) || V_VT(&a) > VT_INT) return false;
    switch (V_VT(&a)) {
        case VT_EMPTY:
            return true;
        case VT_I4:
            return V_I4(&a) == V_I4(&b);
        case VT_INT:
            return V_INT(&a) == V_INT(&b);
        case VT_BOOL:
            return V_BOOL(&a) == V_BOOL(&b);
        case VT_BSTR: {
            const BSTR x = V_BSTR(&a);
            const BSTR y = V_BSTR(&b);
            if (x == nullptr || y == nullptr) return x == y;
            return ::SysStringLen(x) == ::SysStringLen(y) && wmemcmp(x, y, ::SysStringLen(x)) == 0;
        }
        default:
            return false;
    }
}

}  // namespace Weft
