/*
 * Tests the toolkit's UI Automation bridge against the test controls in a shown window. The
 * fixture swaps the bridge's event-raising functions for recorders that append to g_raised and
 * builds a fixed tree of controls under a root container. It creates the bridge lazily on the
 * first Bridge call. Provider methods are called from worker threads in the multithreaded
 * apartment while the test thread pumps, so the bridge has to carry each request to the window's
 * thread. Tests then check results, recorded events, the threads notifications ran on, and that
 * g_offThreadReads stayed zero.
 */
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_controls.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/uia/uia_bridge.h"
#include "toolkit/core/uia/uia_providers.h"
#include "toolkit/core/window_manager/window_manager.h"

// UI Automation's in-process client functions; Wine's COM client is not
// registered, so properties and navigation go through these.
struct UiaCondition {
    int conditionType;  // 0: true
};
// Passed by pointer to UiaNavigate, so these fields must keep this order and these types.
struct UiaCacheRequest {
    UiaCondition* pViewCondition;
    int Scope;
    PROPERTYID* pProperties;
    int cProperties;
    PATTERNID* pPatterns;
    int cPatterns;
    int automationElementMode;
};

namespace {

using Microsoft::WRL::ComPtr;
using toolkit_test::TestButton;
using toolkit_test::TestCheckBox;
using toolkit_test::TestContainer;
using toolkit_test::TestControl;
using toolkit_test::TestEdit;
using toolkit_test::TestList;
using toolkit_test::TestListItem;
using toolkit_test::TestOption;
using Weft::CControlUI;
using Weft::UIAutomationBridge;
namespace uia = Weft::uia;

// Each pointer stays null if its export is missing; only nodeFromHandle is checked before use.
struct ClientFunctions {
    HRESULT(WINAPI* nodeFromHandle)(HWND, HUIANODE*) = nullptr;
    HRESULT(WINAPI* getPropertyValue)(HUIANODE, PROPERTYID, VARIANT*) = nullptr;
    HRESULT(WINAPI* navigate)
    (HUIANODE, NavigateDirection, UiaCondition*, UiaCacheRequest*, SAFEARRAY**, BSTR*) = nullptr;
    BOOL(WINAPI* nodeRelease)(HUIANODE) = nullptr;

    ClientFunctions() {
        // The module is kept loaded so the resolved pointers stay valid.
        const HMODULE module = ::LoadLibraryW(L"uiautomationcore.dll");
        Load(module, "UiaNodeFromHandle", nodeFromHandle);
        Load(module, "UiaGetPropertyValue", getPropertyValue);
        Load(module, "UiaNavigate", navigate);
        Load(module, "UiaNodeRelease", nodeRelease);
    }
    template <typename T>
    static void Load(HMODULE module, const char* name, T& function) {
        // Casts through void* to turn GetProcAddress's result into the typed function pointer.
        function = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }
};

// What the bridge raised, in order.
struct Raised {
    // One of "event", "property" or "structure".
    std::string kind;
    // Held only for comparison; no reference is taken.
    IRawElementProviderSimple* provider;
    // The event id, property id or structure change type, depending on kind.
    int id;
    int oldValue;  // VT_I4 or VT_BOOL as int; -100 for an empty value
    int newValue;
};
// Cleared by the fixture, and again before each step whose events a test counts.
std::vector<Raised> g_raised;

// VARIANT_TRUE gives 1 and VARIANT_FALSE gives 0. An empty value gives -100 and any other type
// -200, so a wrong type never matches a real toggle state.
int AsInt(const VARIANT& value) {
    if (V_VT(&value) == VT_I4) return V_I4(&value);
    if (V_VT(&value) == VT_BOOL) return V_BOOL(&value) != VARIANT_FALSE ? 1 : 0;
    return V_VT(&value) == VT_EMPTY ? -100 : -200;
}

// Returns S_OK so the bridge takes every raise as delivered.
HRESULT WINAPI RecordAutomationEvent(IRawElementProviderSimple* provider, EVENTID id) {
    g_raised.push_back({"event", provider, id, 0, 0});
    return S_OK;
}
HRESULT WINAPI RecordPropertyChange(IRawElementProviderSimple* provider,
                                    PROPERTYID id,
                                    VARIANT oldValue,
                                    VARIANT newValue) {
    g_raised.push_back({"property", provider, id, AsInt(oldValue), AsInt(newValue)});
    return S_OK;
}
// Stores the change type in id; the runtime id is ignored.
HRESULT WINAPI RecordStructureChange(IRawElementProviderSimple* provider, int type, int*, int) {
    g_raised.push_back({"structure", provider, type, 0, 0});
    return S_OK;
}

// Runs `work` on a thread of its own, in the multithreaded apartment, while
// this (the window's) thread pumps its messages.
void OnWorker(const std::function<void()>& work) {
    // Set after CoUninitialize, so the pump stops only once the worker is fully done with COM.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        work();
        ::CoUninitialize();
        done = true;
    });
    // The window's thread keeps handling messages so the bridge's forwarded requests can run;
    // otherwise the worker's calls would get no answer before the timeout.
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return done.load(); }));
    worker.join();
}

std::wstring StringOf(const VARIANT& value) {
    // Anything other than a non-null BSTR reads as empty.
    return V_VT(&value) == VT_BSTR && V_BSTR(&value) != nullptr ? V_BSTR(&value) : L"";
}

// Records the notifications of the window with the thread they ran on.
struct NotifyLog : Weft::INotifyUI {
    void Notify(Weft::NotifyMessage& msg) override {
        types.push_back(msg.sType.GetData());
        // Recorded for each notification so tests can compare it with the window's thread.
        threads.push_back(::GetCurrentThreadId());
    }
    std::vector<std::wstring> types;
    std::vector<DWORD> threads;
};

// Names, labels and sizes a 20×20 control at (x, 10), then adds it to the parent. For example, x =
// 50 yields {50, 10, 70, 30} once the parent is placed. Returns the control with its own type.
template <class T>
T* Place(TestContainer* parent, T* control, const wchar_t* name, int x, const wchar_t* text = L"") {
    control->SetName(name);
    control->SetText(text);
    control->SetFixedXY({x, 10});
    control->SetFixedWidthRaw(20);
    control->SetFixedHeightRaw(20);
    parent->Add(control);
    return control;
}

// A shown window of test controls, with the bridge's events recorded.
class Uia : public ::testing::Test {
protected:
    // Order matters here. The recorders are installed before any bridge exists, and the root is
    // attached before children are added so that each Add runs through the manager's InitControls.
    Uia() {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        g_raised.clear();
        // Copies the real functions and overrides only the three raise entries.
        recording_ = uia::GetFunctions();
        recording_.raiseAutomationEvent = RecordAutomationEvent;
        recording_.raisePropertyChangedEvent = RecordPropertyChange;
        recording_.raiseStructureChangedEvent = RecordStructureChange;
        uia::SetFunctionsForTesting(&recording_);
        root_->SetName(L"root");
        manager_.AttachDialog(root_);
        manager_.AddNotifier(&notified_);
        title_ = Place(root_, new TestControl, L"title", 0, L"Hello");
        nameless_ = Place(root_, new TestControl, L"nameless", 25);
        ok_ = Place(root_, new TestButton, L"ok", 50, L"OK");
        agree_ = Place(root_, new TestCheckBox, L"agree", 75);
        optionA_ = Place(root_, new TestOption, L"a", 100);
        optionB_ = Place(root_, new TestOption, L"b", 125);
        password_ = Place(root_, new TestEdit, L"pwd", 150, L"secret");
        readOnly_ = Place(root_, new TestEdit(true), L"ro", 175, L"fixed");
        list_ = Place(root_, new TestList, L"list", 200);
        hidden_ = Place(root_, new TestControl, L"hidden", 225, L"Hidden");
        // A bare CControlUI has no test type, so it runs no Check, and the tables give it the
        // custom type.
        plain_ = Place(root_, new CControlUI, L"plain", 250);
        row0_ = Place(list_, new TestListItem, L"row0", 0, L"zero");
        row1_ = Place(list_, new TestListItem, L"row1", 0, L"one");
        // The group is kept both in the option's field, for the optionGroup operation, and in the
        // manager.
        for (TestOption* option : {optionA_, optionB_}) {
            option->group = L"g";
            manager_.AddToGroup(L"g", option);
        }
        password_->password = true;
        readOnly_->readOnly = true;
        hidden_->SetVisible(false);
        // Matches the window's 300×200 client area.
        root_->SetPos({0, 0, 300, 200}, false);
        toolkit_test::TestWindow::Pump();
        // The counter is global, so counts left by an earlier test are dropped.
        toolkit_test::g_offThreadReads = 0;
    }
    ~Uia() override {
        // Detaches the notifier before notified_ is destroyed and restores the real functions.
        manager_.RemoveNotifier(&notified_);
        uia::SetFunctionsForTesting(nullptr);
        ::CoUninitialize();
    }

    // The bridge as a client's first request makes it.
    // Its requests wait as long as the tests' patience: a loaded machine may keep this
    // thread from its messages for longer than a client's usual timeout.
    UIAutomationBridge& Bridge() {
        // Asking for UiaRootObjectId is what creates the bridge; later calls reuse it.
        if (manager_.GetUiaBridge() == nullptr) {
            manager_.OnGetObject(0, UiaRootObjectId);
            manager_.GetUiaBridge()->GetLink()->SetRequestTimeout(static_cast<DWORD>(tarnvex::test::kPatience.count()));
        }
        return *manager_.GetUiaBridge();
    }
    template <class T = IRawElementProviderSimple>
    ComPtr<T> Provider(CControlUI* control) {
        ComPtr<T> provider;
        ComPtr<IRawElementProviderFragment> fragment = Bridge().GetFragment(control);
        if (fragment) fragment.As(&provider);
        return provider;
    }
    // Reads a property through the provider on a worker.
    VARIANT Read(CControlUI* control, PROPERTYID property) {
        // The provider is fetched on this thread and only the read runs on the worker; the caller
        // clears the returned VARIANT.
        ComPtr<IRawElementProviderSimple> provider = Provider(control);
        VARIANT value;
        ::VariantInit(&value);
        OnWorker([&] { EXPECT_EQ(provider->GetPropertyValue(property, &value), S_OK); });
        return value;
    }
    int Count(const std::string& kind, int id) const {
        int count = 0;
        for (const Raised& raised : g_raised)
            count += raised.kind == kind && raised.id == id ? 1 : 0;
        return count;
    }

    // Members are built in this order, so operations are registered before the manager and the
    // window is created on an already built manager. Destruction runs in reverse, so the window
    // goes before the manager.
    tarnvex::test::ScopedMainThread mainThread_;
    toolkit_test::TestControlOperations operations_;
    uia::Functions recording_;
    Weft::CWindowManagerUI manager_;
    toolkit_test::TestWindow window_{manager_, true, 300, 200};
    NotifyLog notified_;
    // Handed to the manager through AttachDialog in the constructor.
    TestContainer* root_ = new TestContainer;
    TestControl* title_;
    TestControl* nameless_;
    TestButton* ok_;
    TestCheckBox* agree_;
    TestOption* optionA_;
    TestOption* optionB_;
    TestEdit* password_;
    TestEdit* readOnly_;
    TestList* list_;
    TestControl* hidden_;
    CControlUI* plain_;
    TestListItem* row0_;
    TestListItem* row1_;
};

// The whole client session runs on a worker. The window's node reports the title given at creation
// and the bridge's class name, its first child is the root control, and that child's parent is the
// window again.
TEST_F(Uia, ClientSeesTheWindowAndNavigatesToItsRootControlAndBack) {
    // Static, so the library is loaded and its functions resolved once for all tests.
    static ClientFunctions client;
    ASSERT_NE(client.nodeFromHandle, nullptr);
    const HWND hwnd = window_.hwnd();
    OnWorker([&] {
        HUIANODE node = nullptr;
        ASSERT_EQ(client.nodeFromHandle(hwnd, &node), S_OK);
        ASSERT_NE(node, nullptr);
        const auto read = [&](HUIANODE n, PROPERTYID property) {
            VARIANT value;
            ::VariantInit(&value);
            EXPECT_EQ(client.getPropertyValue(n, property, &value), S_OK);
            return value;
        };
        VARIANT value = read(node, uia::kNameProperty);
        EXPECT_EQ(StringOf(value), L"test");
        ::VariantClear(&value);
        value = read(node, uia::kControlTypeProperty);
        EXPECT_EQ(V_I4(&value), uia::kPaneType);
        value = read(node, uia::kClassNameProperty);
        EXPECT_EQ(StringOf(value), L"WeftWindow");
        ::VariantClear(&value);

        const auto navigate = [&](HUIANODE from, NavigateDirection direction) -> HUIANODE {
            UiaCondition condition = {0};
            UiaCacheRequest request = {&condition, 1, nullptr, 0, nullptr, 0, 1};
            SAFEARRAY* found = nullptr;
            BSTR tree = nullptr;
            EXPECT_EQ(client.navigate(from, direction, &condition, &request, &found, &tree), S_OK);
            ::SysFreeString(tree);
            if (found == nullptr) return nullptr;
            // The found array is two-dimensional; element [0,0] holds the node.
            LONG indices[2] = {0, 0};
            VARIANT element;
            ::VariantInit(&element);
            ::SafeArrayGetElement(found, indices, &element);
            ::SafeArrayDestroy(found);
            // The client hands the node out as a number.
            EXPECT_EQ(V_VT(&element), VT_I8);
            return reinterpret_cast<HUIANODE>(static_cast<intptr_t>(V_I8(&element)));
        };
        HUIANODE child = navigate(node, NavigateDirection_FirstChild);
        ASSERT_NE(child, nullptr);
        value = read(child, uia::kNameProperty);
        EXPECT_EQ(StringOf(value), L"root");
        ::VariantClear(&value);
        HUIANODE parent = navigate(child, NavigateDirection_Parent);
        ASSERT_NE(parent, nullptr);
        value = read(parent, uia::kClassNameProperty);
        EXPECT_EQ(StringOf(value), L"WeftWindow");
        ::VariantClear(&value);
        // Nodes are released in the reverse of the order they were obtained.
        client.nodeRelease(parent);
        client.nodeRelease(child);
        client.nodeRelease(node);
    });
    // Every property read reached the controls on the window's thread.
    EXPECT_EQ(toolkit_test::g_offThreadReads, 0);
}

// Names come from the text when there is one and fall back to the control name otherwise, as for
// nameless, agree and plain. The password edit is named by its control name, not its text.
TEST_F(Uia, ControlTypesAndNamesFollowTheTables) {
    struct Case {
        CControlUI* control;
        int type;
        const wchar_t* name;
    } cases[] = {
        {title_, uia::kTextType, L"Hello"},      {nameless_, uia::kTextType, L"nameless"},
        {ok_, uia::kButtonType, L"OK"},          {agree_, uia::kCheckBoxType, L"agree"},
        {optionA_, uia::kRadioButtonType, L"a"}, {readOnly_, uia::kEditType, L"fixed"},
        {list_, uia::kListType, L"list"},        {row0_, uia::kListItemType, L"zero"},
        {root_, uia::kPaneType, L"root"},        {plain_, uia::kCustomType, L"plain"},
        {password_, uia::kEditType, L"pwd"},
    };
    for (const Case& c : cases) {
        VARIANT type = Read(c.control, uia::kControlTypeProperty);
        EXPECT_EQ(V_I4(&type), c.type) << c.name;
        VARIANT name = Read(c.control, uia::kNameProperty);
        EXPECT_EQ(StringOf(name), c.name);
        ::VariantClear(&name);
    }
    EXPECT_EQ(toolkit_test::g_offThreadReads, 0);
}

// Neither the Value property nor get_Value gives the password edit's text, and a textchanged
// notification in password mode raises no Value change.
TEST_F(Uia, PasswordFieldHandsOutNoSecret) {
    VARIANT value = Read(password_, uia::kValueProperty);
    EXPECT_EQ(V_VT(&value), VT_EMPTY);
    ComPtr<IValueProvider> provider = Provider<IValueProvider>(password_);
    BSTR text = nullptr;
    OnWorker([&] { EXPECT_EQ(provider->get_Value(&text), S_OK); });
    EXPECT_EQ(std::wstring(text), L"");
    ::SysFreeString(text);
    g_raised.clear();
    password_->SetText(L"another");
    manager_.SendNotify(password_, L"textchanged");
    EXPECT_EQ(Count("property", uia::kValueProperty), 0) << "no value change of a password field";

    // The same edit out of password mode reports its text.
    password_->password = false;
    // With password mode off, the same notification raises exactly one Value change.
    manager_.SendNotify(password_, L"textchanged");
    EXPECT_EQ(Count("property", uia::kValueProperty), 1);
}

TEST_F(Uia, RootAnswersForTheWindowAndPatternsFollowCapabilities) {
    // Creates the bridge before the root fragment is taken.
    Bridge();
    ComPtr<IRawElementProviderFragmentRoot> root;
    ASSERT_EQ(Bridge().GetRootFragment().As(&root), S_OK);
    ComPtr<IRawElementProviderFragment> fromPoint;
    ComPtr<IRawElementProviderFragment> focus;
    ComPtr<IRawElementProviderFragment> rootFragment = Bridge().GetRootFragment();
    ComPtr<IUnknown> toggle;
    ComPtr<IUnknown> selectionItem;
    ComPtr<IRawElementProviderSimple> container;
    SAFEARRAY* id = nullptr;
    ComPtr<IRawElementProviderSimple> agree = Provider(agree_);
    ComPtr<ISelectionItemProvider> row = Provider<ISelectionItemProvider>(row0_);
    OnWorker([&] {
        // A point far outside the window still yields the root control.
        EXPECT_EQ(root->ElementProviderFromPoint(-5000, -5000, &fromPoint), S_OK);
        EXPECT_EQ(root->GetFocus(&focus), S_OK);
        EXPECT_EQ(rootFragment->GetRuntimeId(&id), S_OK);
        EXPECT_EQ(agree->GetPatternProvider(uia::kTogglePattern, &toggle), S_OK);
        EXPECT_EQ(agree->GetPatternProvider(uia::kSelectionItemPattern, &selectionItem), S_OK);
        EXPECT_EQ(row->get_SelectionContainer(&container), S_OK);
    });
    EXPECT_EQ(fromPoint, Bridge().GetFragment(root_)) << "the root control, whatever the point";
    EXPECT_EQ(focus, rootFragment) << "no focused control: the root itself";
    ASSERT_NE(id, nullptr);
    // The root fragment's runtime id has two elements, the second being 1.
    EXPECT_EQ(id->rgsabound[0].cElements, 2u);
    EXPECT_EQ(static_cast<const LONG*>(id->pvData)[1], 1);
    ::SafeArrayDestroy(id);
    EXPECT_NE(toggle, nullptr) << "a check box toggles";
    EXPECT_EQ(selectionItem, nullptr) << "and is no selection item";
    EXPECT_EQ(container, Provider(list_)) << "a row's container is its list";

    g_raised.clear();
    ok_->SetEnabled(true);
    EXPECT_TRUE(g_raised.empty()) << "enabling an enabled control raises nothing";
    ok_->SetEnabled(false);
    EXPECT_EQ(Count("property", uia::kIsEnabledProperty), 1);
}

// A hidden control reports IsOffscreen true and a shown one false.
TEST_F(Uia, HiddenControlIsOffscreen) {
    VARIANT hidden = Read(hidden_, uia::kIsOffscreenProperty);
    EXPECT_NE(V_BOOL(&hidden), VARIANT_FALSE);
    VARIANT shown = Read(title_, uia::kIsOffscreenProperty);
    EXPECT_EQ(V_BOOL(&shown), VARIANT_FALSE);
}

TEST_F(Uia, PatternsFromAWorkerRunOnTheWindowsThread) {
    ComPtr<IInvokeProvider> invoke = Provider<IInvokeProvider>(ok_);
    ok_->SetEnabled(false);
    OnWorker([&] { EXPECT_EQ(invoke->Invoke(), static_cast<HRESULT>(UIA_E_ELEMENTNOTENABLED)); });
    ok_->SetEnabled(true);
    g_raised.clear();
    notified_.types.clear();
    notified_.threads.clear();
    // Once enabled, Invoke sends click once, on the window's thread, and raises one Invoked event.
    OnWorker([&] { EXPECT_EQ(invoke->Invoke(), S_OK); });
    ASSERT_EQ(notified_.types, std::vector<std::wstring>{L"click"});
    EXPECT_EQ(notified_.threads[0], ::GetCurrentThreadId());
    EXPECT_EQ(Count("event", uia::kInvokedEvent), 1);

    // Toggle twice: two ToggleState changes with alternating values.
    ComPtr<IToggleProvider> toggle = Provider<IToggleProvider>(agree_);
    g_raised.clear();
    OnWorker([&] {
        EXPECT_EQ(toggle->Toggle(), S_OK);
        EXPECT_EQ(toggle->Toggle(), S_OK);
    });
    std::vector<std::pair<int, int>> toggles;
    for (const Raised& raised : g_raised) {
        if (raised.kind == "property" && raised.id == uia::kToggleStateProperty) {
            toggles.emplace_back(raised.oldValue, raised.newValue);
        }
    }
    // The box starts unchecked, so the state goes from 0 to 1 and then back to 0.
    EXPECT_EQ(toggles, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));

    // Select on an option notifies on the window's thread and raises the selection.
    Provider(optionA_);
    ComPtr<ISelectionItemProvider> select = Provider<ISelectionItemProvider>(optionB_);
    notified_.types.clear();
    notified_.threads.clear();
    g_raised.clear();
    OnWorker([&] { EXPECT_EQ(select->Select(), S_OK); });
    EXPECT_TRUE(optionB_->selected);
    ASSERT_EQ(notified_.types, std::vector<std::wstring>{L"selectchanged"});
    EXPECT_EQ(notified_.threads[0], ::GetCurrentThreadId());
    EXPECT_EQ(Count("event", uia::kElementSelectedEvent), 1);
    EXPECT_EQ(Count("property", uia::kIsSelectedProperty), 1) << "option b's change; a stayed unselected";

    // A list row: Select through the owner, which reports its current row.
    ComPtr<ISelectionItemProvider> row = Provider<ISelectionItemProvider>(row1_);
    ComPtr<ISelectionProvider> list = Provider<ISelectionProvider>(list_);
    SAFEARRAY* selection = nullptr;
    g_raised.clear();
    OnWorker([&] {
        // Row 1's Select goes through selectListItem, which makes the list's current row 1 and
        // sends itemselect. GetSelection then holds one element, and AddToSelection is refused.
        EXPECT_EQ(row->Select(), S_OK);
        EXPECT_EQ(list->GetSelection(&selection), S_OK);
        EXPECT_EQ(row->AddToSelection(), static_cast<HRESULT>(UIA_E_INVALIDOPERATION));
    });
    EXPECT_EQ(Count("event", uia::kElementSelectedEvent), 1) << "the owner's itemselect names the new row";
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->rgsabound[0].cElements, 1u);
    ::SafeArrayDestroy(selection);

    // SetValue: refused on a read-only edit, taken by a writable one.
    ComPtr<IValueProvider> readOnly = Provider<IValueProvider>(readOnly_);
    ComPtr<IValueProvider> writable = Provider<IValueProvider>(password_);
    OnWorker([&] {
        EXPECT_EQ(readOnly->SetValue(L"x"), static_cast<HRESULT>(UIA_E_INVALIDOPERATION));
        EXPECT_EQ(writable->SetValue(L"typed"), S_OK);
    });
    EXPECT_EQ(readOnly_->GetText(), L"fixed");
    EXPECT_EQ(password_->GetText(), L"typed");
    EXPECT_EQ(toolkit_test::g_offThreadReads, 0);
}

// The old provider object stays alive through its ComPtr after its control is deleted, and then
// answers UIA_E_ELEMENTNOTAVAILABLE.
TEST_F(Uia, RemovedControlsProviderIsGoneAndANewControlGetsANewId) {
    ComPtr<IRawElementProviderFragment> old = Provider<IRawElementProviderFragment>(title_);
    SAFEARRAY* oldId = nullptr;
    // Taken on this thread, before the control is removed.
    ASSERT_EQ(old->GetRuntimeId(&oldId), S_OK);
    // Passing false deletes title_.
    root_->Remove(title_, false);
    auto* fresh = Place(root_, new TestControl, L"fresh", 0, L"Fresh");
    ComPtr<IRawElementProviderFragment> added = Provider<IRawElementProviderFragment>(fresh);
    SAFEARRAY* newId = nullptr;
    OnWorker([&] {
        VARIANT value;
        ::VariantInit(&value);
        ComPtr<IRawElementProviderSimple> simple;
        old.As(&simple);
        EXPECT_EQ(simple->GetPropertyValue(uia::kNameProperty, &value),
                  static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE));
        UiaRect rect;
        EXPECT_EQ(old->get_BoundingRectangle(&rect), static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE));
        EXPECT_EQ(added->GetRuntimeId(&newId), S_OK);
    });
    ASSERT_NE(newId, nullptr);
    const auto* before = static_cast<const LONG*>(oldId->pvData);
    const auto* after = static_cast<const LONG*>(newId->pvData);
    // The first element is UiaAppendRuntimeId. The new id's second element is 2, and its third
    // differs from that of the removed control.
    EXPECT_EQ(before[0], UiaAppendRuntimeId);
    EXPECT_EQ(after[1], 2);
    EXPECT_NE(before[2], after[2]);
    ::SafeArrayDestroy(oldId);
    ::SafeArrayDestroy(newId);
}

// Neither an arbitrary lParam nor a pointer to a payload shaped like a request runs anything; both
// sends return 0.
TEST_F(Uia, ExecuteMessageRunsOnlyRequestsTheBridgeIssued) {
    Bridge();
    struct PayloadShaped {
        HRESULT (*function)(void*);
        void* argument;
        HRESULT result;
    } payload = {[](void*) -> HRESULT {
                     ADD_FAILURE() << "a forged payload ran";
                     return S_OK;
                 },
                 nullptr, E_FAIL};
    const UINT message = Weft::UiaBridgeLink::ExecuteMessage();
    EXPECT_EQ(::SendMessageW(window_.hwnd(), message, 0, 12345), 0);
    EXPECT_EQ(::SendMessageW(window_.hwnd(), message, 0, reinterpret_cast<LPARAM>(&payload)), 0);
    EXPECT_EQ(manager_.OnGetObject(0, OBJID_CLIENT), 0) << "only UiaRootObjectId is answered";
}

TEST_F(Uia, RequestThatTimesOutRunsNothingLater) {
    ComPtr<IInvokeProvider> invoke = Provider<IInvokeProvider>(ok_);
    // Shortens the request timeout so the worker gives up quickly.
    Bridge().GetLink()->SetRequestTimeout(100);
    notified_.types.clear();
    HRESULT answer = S_OK;
    // This thread is busy (it waits without pumping) while the worker asks.
    std::thread worker([&] { answer = invoke->Invoke(); });
    worker.join();
    EXPECT_EQ(answer, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    // Delivers whatever the timed-out request left queued, which must run nothing.
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
    // The request's own message delivered now: its cookie (the link's first) was withdrawn.
    EXPECT_EQ(::SendMessageW(window_.hwnd(), Weft::UiaBridgeLink::ExecuteMessage(), 0, 1), 0);
    EXPECT_TRUE(notified_.types.empty()) << "the withdrawn request never clicks";
}

// Eight controls get providers, and a worker reads their names for 50 rounds. Meanwhile the
// window's thread removes one of them on each pump pass and adds and removes an extra control each
// time. Every read must give either the name or UIA_E_ELEMENTNOTAVAILABLE.
TEST_F(Uia, WorkerReadsWhileTheWindowAddsAndDeletesControls) {
    std::vector<ComPtr<IRawElementProviderSimple>> providers;
    std::vector<CControlUI*> doomed;
    for (int i = 0; i < 8; ++i) {
        doomed.push_back(Place(root_, new TestControl, (L"temp" + std::to_wstring(i)).c_str(), 0, L"t"));
        providers.push_back(Provider(doomed.back()));
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (int round = 0; round < 50; ++round) {
            for (const auto& provider : providers) {
                VARIANT value;
                ::VariantInit(&value);
                const HRESULT hr = provider->GetPropertyValue(uia::kNameProperty, &value);
                EXPECT_TRUE(hr == S_OK || hr == static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE)) << hr;
                ::VariantClear(&value);
            }
        }
        ::CoUninitialize();
        done = true;
    });
    size_t next = 0;
    // The predicate runs on the window's thread between pumps, so every change to the tree happens
    // there, interleaved with the bridge's requests.
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] {
        if (next < doomed.size()) root_->Remove(doomed[next++], false);
        CControlUI* extra = Place(root_, new TestControl, L"extra", 0, L"x");
        root_->Remove(extra, false);
        // Handles the requests that queued while the tree changed.
        toolkit_test::TestWindow::Pump();
        return done.load();
    }));
    worker.join();
    EXPECT_EQ(toolkit_test::g_offThreadReads, 0);
}

}  // namespace
