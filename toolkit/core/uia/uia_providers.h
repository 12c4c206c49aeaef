#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

#include "toolkit/core/uia/uia_api.h"

namespace Weft {

class CControlUI;
class IUiaTreeUI;
class UiaBridgeLink;

// How UI Automation sees one control. Clients call it on their own threads;
// every operation runs on the window's thread through the bridge's link, where
// the control is read and changed. A provider detached from its control (the
// control left the window, or the bridge was cleared) answers "not available".
class CUIAutomationControlProvider : public IRawElementProviderSimple,
                                     public IRawElementProviderFragment,
                                     public IInvokeProvider,
                                     public IToggleProvider,
                                     public IValueProvider,
                                     public ISelectionItemProvider,
                                     public ISelectionProvider {
public:
    // One reference, the bridge's.
    CUIAutomationControlProvider(std::shared_ptr<UiaBridgeLink> link, CControlUI* control, int id);

    // The window's thread.
    void Detach() { m_control = nullptr; }
    // The property's present value (VT_EMPTY where it has none), read on the
    // window's thread.
    HRESULT ReadProperty(PROPERTYID property, VARIANT& value);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** provider) override;
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** provider) override;

    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** found) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override;
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* rect) override;
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override;
    HRESULT STDMETHODCALLTYPE SetFocus() override;
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** root) override;

    // IInvokeProvider
    HRESULT STDMETHODCALLTYPE Invoke() override;
    // IToggleProvider
    HRESULT STDMETHODCALLTYPE Toggle() override;
    HRESULT STDMETHODCALLTYPE get_ToggleState(int* state) override;
    // IValueProvider
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* readOnly) override;
    // ISelectionItemProvider
    HRESULT STDMETHODCALLTYPE Select() override;
    HRESULT STDMETHODCALLTYPE AddToSelection() override;
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override;
    HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* selected) override;
    HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** container) override;
    // ISelectionProvider
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** selection) override;
    HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* multiple) override;
    HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* required) override;

private:
    virtual ~CUIAutomationControlProvider() = default;

    // Work on the live control, on the window's thread; the arguments it
    // needs travel in its captures.
    using ControlWork = std::function<HRESULT(IUiaTreeUI& bridge, CControlUI& control, VARIANT& result)>;
    HRESULT Run(ControlWork work, VARIANT* result);
    // A BOOL answer of work that leaves a VT_BOOL.
    HRESULT RunBool(ControlWork work, BOOL* answer);

    std::atomic<ULONG> m_refs{1};
    const std::shared_ptr<UiaBridgeLink> m_link;
    // The window's thread only.
    CControlUI* m_control;
    const int m_id;
};

// How UI Automation sees the window: the root of its controls' fragments.
class CUIAutomationRootProvider : public IRawElementProviderSimple,
                                  public IRawElementProviderFragment,
                                  public IRawElementProviderFragmentRoot {
public:
    explicit CUIAutomationRootProvider(std::shared_ptr<UiaBridgeLink> link);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** provider) override;
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** provider) override;

    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** found) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override;
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* rect) override;
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override;
    HRESULT STDMETHODCALLTYPE SetFocus() override;
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** root) override;

    // IRawElementProviderFragmentRoot
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x,
                                                       double y,
                                                       IRawElementProviderFragment** found) override;
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** found) override;

private:
    virtual ~CUIAutomationRootProvider() = default;

    using RootWork = std::function<HRESULT(IUiaTreeUI& bridge, VARIANT& result)>;
    HRESULT Run(RootWork work, VARIANT* result);

    std::atomic<ULONG> m_refs{1};
    const std::shared_ptr<UiaBridgeLink> m_link;
};

}  // namespace Weft
