#pragma once

#include <string>
#include <vector>

#include "tests/toolkit/core/test_container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/skin/layout_builder.h"

namespace toolkit_test {

// What the layout builder's doubles saw: how many live now, and every
// attribute each received, in order ("name=value").
struct LayoutJournal {
    static int& Live();
    static std::vector<std::wstring>& Attributes();
};

// Counts its owner's life.
struct LiveCounter {
    LiveCounter() { ++LayoutJournal::Live(); }
    ~LiveCounter() { --LayoutJournal::Live(); }
    LiveCounter(const LiveCounter&) = delete;
    LiveCounter& operator=(const LiveCounter&) = delete;
};

// A plain control under a class name of the builder's table.
class TestLabel : public Weft::CControlUI {
public:
    explicit TestLabel(const wchar_t* className) : m_class(className) {}
    const wchar_t* GetControlClass() const override { return m_class; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override {
        LayoutJournal::Attributes().push_back(std::wstring(name) + L"=" + value);
        CControlUI::SetAttribute(name, value);
    }

private:
    const wchar_t* m_class;
    LiveCounter m_live;
};

// A test container that journals its attributes and refuses children past `capacity`.
class JournalContainer : public TestContainer {
public:
    explicit JournalContainer(int capacity = 1000) : m_capacity(capacity) {}
    void SetAttribute(const wchar_t* name, const wchar_t* value) override {
        LayoutJournal::Attributes().push_back(std::wstring(name) + L"=" + value);
        TestContainer::SetAttribute(name, value);
    }
    bool AddAt(Weft::CControlUI* control, int index) override {
        return GetCount() < m_capacity && TestContainer::AddAt(control, index);
    }

private:
    int m_capacity;
    LiveCounter m_live;
};

// A tree view: its container takes one top-level node.
class TestTreeView : public JournalContainer {
public:
    TestTreeView() : JournalContainer(1) {}
    const wchar_t* GetControlClass() const override { return L"TreeView"; }
    void* QueryInterfaceByName(const wchar_t* name) override {
        if (wcscmp(name, L"TreeView") == 0) return this;
        return JournalContainer::QueryInterfaceByName(name);
    }
};

// A tree node: its container takes child nodes, its item row the node's own
// controls. Takes one child node and one control.
class TestTreeNode : public JournalContainer {
public:
    TestTreeNode() : JournalContainer(1) { m_row->SetManager(nullptr, this, false); }
    ~TestTreeNode() override { m_row->Delete(); }
    const wchar_t* GetControlClass() const override { return L"TreeNode"; }
    void* QueryInterfaceByName(const wchar_t* name) override {
        if (wcscmp(name, L"TreeNode") == 0) return this;
        return JournalContainer::QueryInterfaceByName(name);
    }
    void SetManager(Weft::CWindowManagerUI* manager, Weft::CControlUI* parent, bool init) override {
        m_row->SetManager(manager, this, init);
        JournalContainer::SetManager(manager, parent, init);
    }
    JournalContainer* row() const { return m_row; }

private:
    JournalContainer* m_row = new JournalContainer(1);
};

// Answers the names it was given with test labels and lists every name it was asked.
class RecordingCallback : public Weft::IDialogBuilderCallback {
public:
    explicit RecordingCallback(std::vector<std::wstring> known = {}) : m_known(std::move(known)) {}
    Weft::CControlUI* CreateControl(const wchar_t* className) override;
    const std::vector<std::wstring>& asked() const { return m_asked; }

private:
    std::vector<std::wstring> m_known;
    std::vector<std::wstring> m_asked;
};

// Registers the doubles under the builder's class names for the scope:
// "Container", "VerticalLayout" and "HorizontalLayout" are journal containers,
// "TileLayout" one that takes a single child, "Label", "Button" and "GifAnim"
// test labels, "TreeView" and "TreeNode" the tree doubles. Clears the journal.
class ScopedLayoutClasses {
public:
    ScopedLayoutClasses();
    ~ScopedLayoutClasses();
    ScopedLayoutClasses(const ScopedLayoutClasses&) = delete;
    ScopedLayoutClasses& operator=(const ScopedLayoutClasses&) = delete;
};

// The tree below a control as text: the name (the class when it has none),
// ":text" when it has text, "{cover}" and "[children]" (a tree node's item row
// as "<row>" before its child nodes).
std::wstring Describe(Weft::CControlUI* control);

}  // namespace toolkit_test
