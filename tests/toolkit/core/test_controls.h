/*
 * Provides test doubles for the controls library: a base control that counts reads made off its
 * creating thread in g_offThreadReads, plus buttons, options, check boxes, list rows, lists and
 * edits that answer the class and interface names the library asks for. Interface lookups chain
 * upward, so a check box also answers Option and Button. Their state, such as selected, group,
 * readOnly and password, sits in plain public fields. TestControlOperations installs library
 * callbacks that read and write those fields, and clears them again when destroyed, so the library
 * reaches these doubles only while one instance is alive.
 */
#pragma once

#include <windows.h>

#include <atomic>

#include "tests/toolkit/core/test_container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace toolkit_test {

// Counts reads of test controls made off the thread that created them, which
// must be the window's.
inline std::atomic<int> g_offThreadReads{0};

// A control that notices being read from another thread.
class TestControl : public Weft::CControlUI {
public:
    // Remembers the creating thread; Check compares every later read against it, so these controls
    // must be made on the window's thread.
    TestControl() : m_thread(::GetCurrentThreadId()) {}
    Weft::CWeftString GetText() const override {
        Check();
        return CControlUI::GetText();
    }
    void* QueryInterfaceByName(const wchar_t* name) override {
        Check();
        return CControlUI::QueryInterfaceByName(name);
    }
    const wchar_t* GetControlClass() const override {
        Check();
        return L"Label";
    }

protected:
    // Only counts; the tests reset the counter after setup and expect it to stay zero.
    void Check() const {
        if (::GetCurrentThreadId() != m_thread) ++g_offThreadReads;
    }
    // Answers `own` for `name`, else the base's answer.
    void* Answer(const wchar_t* name, const wchar_t* own) {
        if (wcscmp(name, own) == 0) return this;
        return TestControl::QueryInterfaceByName(name);
    }

private:
    DWORD m_thread;
};

class TestButton : public TestControl {
public:
    void* QueryInterfaceByName(const wchar_t* name) override { return Answer(name, L"Button"); }
    const wchar_t* GetControlClass() const override { return L"Button"; }
    // Hidden or disabled buttons return false without notifying; with no manager the click
    // succeeds but sends nothing.
    bool Activate() override {
        if (!IsVisible() || !IsEnabled()) return false;
        if (GetManager() != nullptr) GetManager()->SendNotify(this, L"click");
        return true;
    }
    // Set only through the setButtonAttached operation.
    bool attached = false;
};

// Falls back to TestButton's answers, so an option also answers Button. Select sets the field
// before notifying, so listeners already see the new state.
class TestOption : public TestButton {
public:
    void* QueryInterfaceByName(const wchar_t* name) override {
        if (wcscmp(name, L"Option") == 0) return this;
        return TestButton::QueryInterfaceByName(name);
    }
    const wchar_t* GetControlClass() const override { return L"Option"; }
    void Select(bool on, bool notify) {
        selected = on;
        if (notify && GetManager() != nullptr) GetManager()->SendNotify(this, L"selectchanged");
    }
    bool selected = false;
    Weft::CWeftString group;
};

class TestCheckBox : public TestOption {
public:
    void* QueryInterfaceByName(const wchar_t* name) override {
        if (wcscmp(name, L"CheckBox") == 0) return this;
        return TestOption::QueryInterfaceByName(name);
    }
    const wchar_t* GetControlClass() const override { return L"CheckBox"; }
};

// A list row; with accepts false, the selectListItem operation refuses it and changes nothing.
class TestListItem : public TestControl {
public:
    void* QueryInterfaceByName(const wchar_t* name) override { return Answer(name, L"IListItem"); }
    const wchar_t* GetControlClass() const override { return L"ListLabelElement"; }
    bool selected = false;
    bool accepts = true;
};

// A list whose rows are its children.
class TestList : public TestContainer {
public:
    void* QueryInterfaceByName(const wchar_t* name) override {
        if (wcscmp(name, L"IListOwner") == 0) return this;
        return TestContainer::QueryInterfaceByName(name);
    }
    const wchar_t* GetControlClass() const override { return L"List"; }
    // Index of the current row, -1 until a row is chosen through the operations.
    int current = -1;
};

// "Edit" or, with `automationValue`, the window-less edit.
class TestEdit : public TestControl {
public:
    explicit TestEdit(bool automationValue = false) : m_automationValue(automationValue) {}
    void* QueryInterfaceByName(const wchar_t* name) override {
        return Answer(name, m_automationValue ? L"IAutomationValue" : L"Edit");
    }
    const wchar_t* GetControlClass() const override { return m_automationValue ? L"CSimpleEdit" : L"Edit"; }
    bool readOnly = false;
    bool password = false;

private:
    bool m_automationValue;
};

// Registers the controls library's operations over the test controls for its scope.
class TestControlOperations {
public:
    // Every lambda downcasts with dynamic_cast to a reference, which throws std::bad_cast when
    // handed a control of another type. The library must therefore call each operation only on the
    // matching double.
    TestControlOperations() {
        Weft::ControlClassOperations operations;
        operations.setButtonAttached = [](CControlUI* button, bool on) {
            dynamic_cast<TestButton&>(*button).attached = on;
        };
        operations.isOptionSelected = [](CControlUI* option) { return dynamic_cast<TestOption&>(*option).selected; };
        operations.selectOption = [](CControlUI* option, bool on, bool notify) {
            dynamic_cast<TestOption&>(*option).Select(on, notify);
        };
        operations.optionGroup = [](CControlUI* option) { return dynamic_cast<TestOption&>(*option).group; };
        // Check boxes derive from TestOption, so their checked state is the option's selected
        // field; setting it always notifies.
        operations.checkBoxChecked = [](CControlUI* box) { return dynamic_cast<TestOption&>(*box).selected; };
        operations.setCheckBoxChecked = [](CControlUI* box, bool on) {
            dynamic_cast<TestOption&>(*box).Select(on, true);
        };
        operations.isListItemSelected = [](CControlUI* item) { return dynamic_cast<TestListItem&>(*item).selected; };
        // Refuses rows that do not accept. A row outside a TestList is marked, but no current
        // index is kept. Otherwise the list's current becomes the row's index and itemselect
        // carries the new index and then the old one; for example, selecting row1 first sends 1
        // and -1.
        operations.selectListItem = [](CControlUI* item, bool select, bool notify) {
            auto& row = dynamic_cast<TestListItem&>(*item);
            if (!row.accepts) return false;
            row.selected = select;
            auto* list = dynamic_cast<TestList*>(row.GetParent());
            if (list == nullptr) return true;
            const int old = list->current;
            list->current = list->GetItemIndex(&row);
            if (notify && row.GetManager() != nullptr) {
                row.GetManager()->SendNotify(list, L"itemselect", list->current, old);
            }
            return true;
        };
        operations.listCurrentItem = [](CControlUI* owner) { return dynamic_cast<TestList&>(*owner).current; };
        // The automation value is the control's text, read and written for any control with no
        // type check.
        operations.automationValue = [](CControlUI* edit) { return edit->GetText(); };
        operations.setAutomationValue = [](CControlUI* edit, const wchar_t* value) { edit->SetText(value); };
        operations.isEditReadOnly = [](CControlUI* edit) { return dynamic_cast<TestEdit&>(*edit).readOnly; };
        operations.isEditPasswordMode = [](CControlUI* edit) { return dynamic_cast<TestEdit&>(*edit).password; };
        Weft::SetControlClassOperations(operations);
    }
    // Restores empty operations so the library stops reaching these doubles once the scope ends.
    ~TestControlOperations() { Weft::SetControlClassOperations({}); }
    // Not copyable, because each copy's destructor would clear the registration.
    TestControlOperations(const TestControlOperations&) = delete;
    TestControlOperations& operator=(const TestControlOperations&) = delete;

private:
    using CControlUI = Weft::CControlUI;
};

}  // namespace toolkit_test
