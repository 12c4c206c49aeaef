#pragma once

// The UI Automation provider side as this toolkit uses it: the system's
// headers with what they lack here (the pattern interfaces and the ids), and
// the core functions, which have no import library and are reached through a
// table filled with GetProcAddress.

#include <windows.h>

#include <ole2.h>
#include <uiautomationcore.h>

// A parameter of this header is named `new`.
#define new newValue
#include <uiautomationcoreapi.h>
#undef new

namespace Weft::uia {

// Identifiers of the published UI Automation interface.
enum : int {
    kInvokePattern = 10000,
    kSelectionPattern = 10001,
    kValuePattern = 10002,
    kSelectionItemPattern = 10010,
    kTogglePattern = 10015,

    kFocusChangedEvent = 20005,
    kInvokedEvent = 20009,
    kElementSelectedEvent = 20012,

    kControlTypeProperty = 30003,
    kNameProperty = 30005,
    kHasKeyboardFocusProperty = 30008,
    kIsKeyboardFocusableProperty = 30009,
    kIsEnabledProperty = 30010,
    kAutomationIdProperty = 30011,
    kClassNameProperty = 30012,
    kIsOffscreenProperty = 30022,
    kIsInvokePatternAvailableProperty = 30031,
    kIsSelectionItemPatternAvailableProperty = 30036,
    kIsSelectionPatternAvailableProperty = 30037,
    kIsTogglePatternAvailableProperty = 30041,
    kIsValuePatternAvailableProperty = 30043,
    kValueProperty = 30045,
    kValueIsReadOnlyProperty = 30046,
    kCanSelectMultipleProperty = 30060,
    kIsSelectionRequiredProperty = 30061,
    kIsSelectedProperty = 30079,
    kToggleStateProperty = 30086,

    kButtonType = 50000,
    kCheckBoxType = 50002,
    kComboBoxType = 50003,
    kEditType = 50004,
    kListItemType = 50007,
    kListType = 50008,
    kRadioButtonType = 50013,
    kScrollBarType = 50014,
    kTextType = 50020,
    kTreeType = 50023,
    kTreeItemType = 50024,
    kCustomType = 50025,
    kPaneType = 50033,

    kChildAdded = 0,
    kChildrenInvalidated = 2,
    kChildrenReordered = 5,

    kToggleOff = 0,
    kToggleOn = 1,
};

// The core's provider functions; an entry is null when the system lacks it.
struct Functions {
    LRESULT(WINAPI* returnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* hostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* raiseAutomationEvent)(IRawElementProviderSimple*, EVENTID) = nullptr;
    HRESULT(WINAPI* raisePropertyChangedEvent)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT) = nullptr;
    HRESULT(WINAPI* raiseStructureChangedEvent)(IRawElementProviderSimple*, int, int*, int) = nullptr;
};

// Any thread. The system's functions, loaded once, unless a test set its own.
const Functions& GetFunctions();
// Null goes back to the system's functions. Set before any window asks.
void SetFunctionsForTesting(const Functions* functions);

}  // namespace Weft::uia

// The pattern interfaces, as published.
MIDL_INTERFACE("54fcb24b-e18e-47a2-b4d3-eccbe77599a2")
IInvokeProvider : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

MIDL_INTERFACE("56d00bd0-c4f4-433c-a836-1a52a57e0892")
IToggleProvider : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ToggleState(int* pRetVal) = 0;
};

MIDL_INTERFACE("c7935180-6fb3-4201-b174-7df73adbf64a")
IValueProvider : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR val) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR * pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL * pRetVal) = 0;
};

MIDL_INTERFACE("2acad808-b2d4-452d-a407-91ff1ad167b2")
ISelectionItemProvider : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL * pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple * *pRetVal) = 0;
};

MIDL_INTERFACE("fb8b03af-3bdf-48d4-bd36-1a65793be168")
ISelectionProvider : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY * *pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL * pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL * pRetVal) = 0;
};

__CRT_UUID_DECL(IInvokeProvider, 0x54fcb24b, 0xe18e, 0x47a2, 0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2)
__CRT_UUID_DECL(IToggleProvider, 0x56d00bd0, 0xc4f4, 0x433c, 0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92)
__CRT_UUID_DECL(IValueProvider, 0xc7935180, 0x6fb3, 0x4201, 0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a)
__CRT_UUID_DECL(ISelectionItemProvider, 0x2acad808, 0xb2d4, 0x452d, 0xa4, 0x07, 0x91, 0xff, 0x1a, 0xd1, 0x67, 0xb2)
__CRT_UUID_DECL(ISelectionProvider, 0xfb8b03af, 0x3bdf, 0x48d4, 0xbd, 0x36, 0x1a, 0x65, 0x79, 0x3b, 0xe1, 0x68)
