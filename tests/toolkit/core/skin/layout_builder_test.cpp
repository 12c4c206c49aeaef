/*
 * Checks CLayoutBuilder against the test doubles. Each test writes XML layouts into a temporary
 * resource folder, builds them into a manager attached to a test window and compares the tree as
 * text from Describe. LayoutJournal's live count proves that controls not handed out were deleted,
 * and its attribute list shows the order attributes were set. Tests cover element rules, include
 * expansion with its recursion and depth guards, parse errors and the template cache. They also
 * cover Font, Image and Default resources, window attributes, layouts from module resources and
 * the control class registry.
 */
#include "toolkit/core/skin/layout_builder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/strings/strings.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/core/layout_doubles.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/skin/layout_templates.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using toolkit_test::Describe;
using toolkit_test::LayoutJournal;
using Weft::CControlUI;
using Weft::CLayoutBuilder;

using Files = std::vector<std::pair<std::wstring, std::string>>;

// Builds layouts from a temporary skin folder into a window's manager.
class LayoutBuild : public ::testing::Test {
protected:
    // The resource path is set in the body, after folder exists, so layout names resolve in the
    // temporary folder; the destructor clears it for later tests.
    LayoutBuild() { Weft::CWindowManagerUI::SetResourcePath(folder.path().c_str()); }
    ~LayoutBuild() override { Weft::CWindowManagerUI::SetResourcePath(nullptr); }

    void Write(const Files& files) {
        for (const auto& [name, text] : files)
            tarnvex::test::WriteFileBytes(folder.file(name), text);
    }
    // The tree built from the file, described; the tree is deleted after.
    std::wstring Build(const wchar_t* file, CControlUI* parent = nullptr) {
        // With a parent, the tree goes into it and the parent is described and kept; without one,
        // the returned root is described and deleted, and a null root gives the empty text.
        CLayoutBuilder builder;
        CControlUI* root = builder.Create(file, nullptr, &callback, &manager, parent);
        const std::wstring text = Describe(parent != nullptr ? parent : root);
        if (parent == nullptr && root != nullptr) root->Delete();
        return text;
    }

    // Members are built in order and destroyed in reverse, so the window goes before its manager,
    // the class registrations and the folder.
    tarnvex::test::ScopedMainThread mainThread;
    tarnvex::test::TempFolder folder;
    toolkit_test::ScopedLayoutClasses classes;
    // Only gifanim and GameGrid are answered with controls; every name the builder passes to the
    // callback is recorded.
    toolkit_test::RecordingCallback callback{{L"gifanim", L"GameGrid"}};
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window{manager, false};
};

// Trace of the refusal case for trees: tv takes one node, so n1 stays and n4 is refused. n2 fills
// n1's one child slot, so n3 and its x go. n2's row takes l and refuses the next Label, giving
// tv[n1<[]>[n2<[l]>[]]]. Likewise TileLayout takes x and deletes y.
TEST_F(LayoutBuild, ElementRulesAsATable) {
    // item.xml puts one Label named i under its RootPlaceHolder root; each Include of it below
    // adds that label.
    const std::string item = "<RootPlaceHolder><Label name=\"i\"/></RootPlaceHolder>";
    struct Case {
        const char* what;
        std::string layout;
        std::wstring tree;
        std::vector<std::wstring> asked;
    } cases[] = {
        {"a root without child elements builds nothing", "<Window/>", L"", {}},
        {"only the first top-level control is returned",
         "<Window><Label name=\"a\"/><Label name=\"b\"/></Window>",
         L"a",
         {}},
        {"an Include is never the list's result",
         "<Window><Include source=\"item.xml\"/><Container name=\"a\"><Include source=\"item.xml\"/>"
         "<Label name=\"b\"/></Container></Window>",
         L"a[i,b]",
         {}},
        {"a root named Windows still builds its children",
         "<Windows size=\"1,1\"><Label name=\"a\"/></Windows>",
         L"a",
         {}},
        {"resource elements and language blocks below the root make no control",
         "<Window><Container name=\"a\"><Image name=\"x.png\"/><Font id=\"1\" name=\"Tahoma\"/>"
         "<Default name=\"Label\" value=\"\"/><MultiLanguage><Label name=\"m\"/></MultiLanguage>"
         "<Label name=\"b\"/></Container></Window>",
         L"a[b]",
         {}},
        {"names ignore case except GifAnim",
         "<Window><Container name=\"a\"><button/><VBOX/><GifAnim/><gifanim/><CONTROL/></Container></Window>",
         L"a[Button,Container[],GifAnim,Custom,Control]",
         {L"gifanim"}},
        {"an Include repeats count times; 0 or no source adds nothing",
         "<Window><Container name=\"a\"><Include source=\"item.xml\" count=\"3\"/>"
         "<Include source=\"item.xml\" count=\"0\"/><Include count=\"2\"/><Include/></Container></Window>",
         L"a[i,i,i]",
         {}},
        {"cover only for exactly true",
         "<Window><Container name=\"a\"><Label name=\"c\" cover=\"true\"/><Label name=\"d\" cover=\"TRUE\"/>"
         "</Container></Window>",
         L"a{c}[d]",
         {}},
        {"an unknown element is dropped with everything inside it",
         "<Window><Container name=\"a\"><Unknown><Label name=\"x\"/></Unknown><GameGrid name=\"g\"/>"
         "<Label name=\"b\"/></Container></Window>",
         L"a[g,b]",
         {L"Unknown", L"GameGrid"}},
        {"a parent without container stops its list and the control is deleted",
         "<Window><Container name=\"a\"><Label name=\"l\"><Label name=\"x\"/><Label name=\"y\"/></Label>"
         "<Label name=\"b\"/></Container></Window>",
         L"a[l,b]",
         {}},
        {"a refused control is deleted and the next one still offered",
         "<Window><TileLayout name=\"t\"><Label name=\"x\"/><Label name=\"y\"/></TileLayout></Window>",
         L"t[x]",
         {}},
        {"tree nodes go into their tree view, their controls into the item row",
         "<Window><TreeView name=\"tv\"><TreeNode name=\"n1\"><Label name=\"l1\"/><TreeNode name=\"n2\"/>"
         "</TreeNode></TreeView></Window>",
         L"tv[n1<[l1]>[n2<[]>[]]]",
         {}},
        {"tree nodes and row controls refused by their parent are destroyed",
         "<Window><TreeView name=\"tv\"><TreeNode name=\"n1\"><TreeNode name=\"n2\"><Label name=\"l\"/>"
         "<Label name=\"refused\"/></TreeNode><TreeNode name=\"n3\">"
         "<Label name=\"x\"/></TreeNode></TreeNode><TreeNode name=\"n4\"/></TreeView></Window>",
         L"tv[n1<[]>[n2<[l]>[]]]",
         {}},
        {"a tree node without parent is skipped",
         "<Window><TreeNode name=\"n\"><Label name=\"x\"/></TreeNode><Label name=\"a\"/></Window>",
         L"a",
         {}},
        {"a tree node in a plain container stops the list",
         "<Window><Container name=\"a\"><Label name=\"b\"/><TreeNode name=\"n\"/><Label name=\"c\"/>"
         "</Container></Window>",
         L"a[b]",
         {}},
    };
    // Per case, both files are rewritten and the callback replaced, which empties its asked list;
    // the live count taken before the build must return once Build has deleted the tree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write({{L"main.xml", c.layout}, {L"item.xml", item}});
        callback = toolkit_test::RecordingCallback{{L"gifanim", L"GameGrid"}};
        const int live = LayoutJournal::Live();
        EXPECT_EQ(Build(L"main.xml"), c.tree);
        EXPECT_EQ(callback.asked(), c.asked);
        // Whatever was not handed out was deleted.
        EXPECT_EQ(LayoutJournal::Live(), live);
    }
}

TEST_F(LayoutBuild, ChildrenAreConfiguredBeforeTheirParent) {
    Write({{L"main.xml",
            "<Window><Container bkcolor=\"#FF000001\" tooltip=\"outer\"><Label text=\"first\"/>"
            "<Label text=\"second\" tooltip=\"x\"/></Container></Window>"}});
    EXPECT_EQ(Build(L"main.xml"), L"Container[Label:first,Label:second]");
    // The journal lists both Labels' attributes before the Container's, and each element's
    // attributes in written order.
    EXPECT_EQ(LayoutJournal::Attributes(), (std::vector<std::wstring>{L"text=first", L"text=second", L"tooltip=x",
                                                                      L"bkcolor=#FF000001", L"tooltip=outer"}));
}

TEST_F(LayoutBuild, BuildsIntoAGivenParentAfterItsChildren) {
    Write({{L"main.xml",
            "<Window><Include source=\"item.xml\" count=\"2\"/><Label name=\"a\"/><Label name=\"b\"/></Window>"},
           {L"item.xml", "<RootPlaceHolder><Label name=\"i\"/></RootPlaceHolder>"}});
    // The parent already holds one Label, which stays first; the built controls follow in document
    // order with the Include expanded twice.
    auto* root = new toolkit_test::JournalContainer;
    root->Add(new toolkit_test::TestLabel(L"Label"));
    root->SetName(L"root");
    manager.AttachDialog(root);
    EXPECT_EQ(Build(L"main.xml", root), L"root[Label,i,i,a,b]");
    // A window's container keeps its controls on the window while they are configured.
    CControlUI* added = manager.FindSubControlByName(root, L"i");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetManager(), &manager);
    EXPECT_EQ(added->GetParent(), root);
}

TEST_F(LayoutBuild, SelfIncludingLayoutsEndWithALogLine) {
    // self.xml includes itself, and a.xml reaches b.xml, whose A.XML names a.xml again in other
    // letter case; each cycle is cut at the repeated Include, logged once, and the rest of its
    // list still builds.
    Write({{L"self.xml",
            "<Window><Container name=\"s\"><Include source=\"self.xml\"/><Label name=\"after\"/></Container></Window>"},
           {L"a.xml",
            "<Window><Container name=\"a\"><Include source=\"b.xml\"/><Label name=\"a2\"/></Container></Window>"},
           {L"b.xml",
            "<RootPlaceHolder><Label name=\"b1\"/><Include source=\"A.XML\"/><Label name=\"b2\"/></RootPlaceHolder>"}});
    {
        tarnvex::test::LogCapture log;
        EXPECT_EQ(Build(L"self.xml"), L"s[after]");
        EXPECT_EQ(log.count(L"Include of \"self.xml\" skipped: the layout is already being expanded"), 1u);
    }
    {
        tarnvex::test::LogCapture log;
        EXPECT_EQ(Build(L"a.xml"), L"a[b1,b2,a2]");
        EXPECT_EQ(log.count(L"Include of \"A.XML\" skipped: the layout is already being expanded"), 1u);
    }
    // Build deleted both trees, so no double is left alive.
    EXPECT_EQ(LayoutJournal::Live(), 0);
}

TEST_F(LayoutBuild, IncludesNestAtMostSixteenDeep) {
    // level0.xml includes level1.xml, and so on down to level17.xml.
    Files files;
    // level0 holds c with l0 and includes level1; each later file adds its own label and includes
    // the next.
    for (int i = 0; i <= 17; ++i) {
        const std::string own = "<Label name=\"l" + std::to_string(i) + "\"/>";
        const std::string next = "<Include source=\"level" + std::to_string(i + 1) + ".xml\"/>";
        files.emplace_back(L"level" + std::to_wstring(i) + L".xml",
                           i == 0 ? "<Window><Container name=\"c\">" + own + next + "</Container></Window>"
                                  : "<RootPlaceHolder>" + own + next + "</RootPlaceHolder>");
    }
    Write(files);
    tarnvex::test::LogCapture log;
    std::wstring expected = L"c[";
    // Sixteen nested Includes, level1 to level16, expand, so l0 to l16 appear; the seventeenth,
    // level17, is skipped and logged.
    for (int i = 0; i <= 16; ++i)
        expected += (i > 0 ? L",l" : L"l") + std::to_wstring(i);
    EXPECT_EQ(Build(L"level0.xml"), expected + L"]");
    EXPECT_EQ(log.count(L"Include of \"level17.xml\" skipped: layouts nest deeper than 16 levels"), 1u);
}

TEST_F(LayoutBuild, ALayoutThatCannotBeReadGivesNullWithTheReason) {
    // The unquoted attribute value makes broken.xml fail to parse.
    Write({{L"broken.xml", "<Window><Label name=a/></Window>"}});
    struct Case {
        const wchar_t* source;
        const wchar_t* message;
        const wchar_t* location;
    } cases[] = {
        {L"broken.xml", L"Expected attribute value", L"/></Window>"},
        {L"<Window><Label", L"Error parsing element name", L""},
        {L"missing.xml", L"Layout file not found", L"missing.xml"},
    };
    // Text starting with < is parsed as the layout itself. The location is the text left where the
    // parser stopped, empty when it ran off the end, or the file name when the file is missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(utility::wideToUtf8(c.source));
        CLayoutBuilder builder;
        EXPECT_EQ(builder.Create(c.source, nullptr, &callback, &manager), nullptr);
        wchar_t message[1024] = {};
        wchar_t location[1024] = {};
        builder.GetErrorMessage(message, 1024);
        builder.GetErrorLocation(location, 1024);
        EXPECT_STREQ(message, c.message);
        EXPECT_STREQ(location, c.location);
    }
}

TEST_F(LayoutBuild, ATemplateIsParsedOnceAndAgainWhenItsFileChanges) {
    auto build = [&](const wchar_t* file) {
        CLayoutBuilder builder;
        CControlUI* root = builder.CreateFromTemplate(file, &callback, &manager);
        const std::wstring text = Describe(root);
        if (root != nullptr) root->Delete();
        return text;
    };
    Write({{L"tile.xml", "<Window><Container name=\"a\"><Include source=\"part.xml\"/></Container></Window>"},
           {L"part.xml", "<Window><Label name=\"p\"/></Window>"}});
    EXPECT_EQ(build(L"tile.xml"), L"a[p]");
    // The cached parse is kept so its identity can be compared after a second build.
    const std::shared_ptr<Weft::CXmlMarkup> kept = Weft::FindLayoutTemplate(L"tile.xml");
    EXPECT_EQ(build(L"tile.xml"), L"a[p]");
    EXPECT_EQ(Weft::FindLayoutTemplate(L"tile.xml"), kept) << "parsed again though nothing changed";
    struct Step {
        const char* what;
        Files files;
        std::wstring tree;
    } steps[] = {
        {"the file rewritten", {{L"tile.xml", "<Window><Label name=\"b\"/></Window>"}}, L"b"},
        {"the file broken", {{L"tile.xml", "<Window><Label name=b/></Window>"}}, L""},
        {"the file mended", {{L"tile.xml", "<Window><Label name=\"c\"/></Window>"}}, L"c"},
    };
    // Each rewrite is picked up by the next build: a broken file gives a null root and so the
    // empty text, and a mended file builds again.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Write(step.files);
        EXPECT_EQ(build(L"tile.xml"), step.tree);
    }
    // Once the file is gone, the earlier parse is not used and the build fails with the
    // missing-file message.
    ASSERT_TRUE(::DeleteFileW(folder.file(L"tile.xml").c_str()));
    CLayoutBuilder builder;
    EXPECT_EQ(builder.CreateFromTemplate(L"tile.xml", &callback, &manager), nullptr) << "the file was removed";
    wchar_t message[1024] = {};
    builder.GetErrorMessage(message, 1024);
    EXPECT_STREQ(message, L"Layout file not found");
}

TEST_F(LayoutBuild, ResourceElementsRegisterOnlyAtTheRoot) {
    // The two fixture image paths are written into the layout as UTF-8.
    const std::string green = utility::wideToUtf8(toolkit_test::FixturePath(L"images\\g.png"));
    const std::string other = utility::wideToUtf8(toolkit_test::FixturePath(L"images\\one.png"));
    Write({{L"main.xml",
            "<Window><Font id=\"7\" name=\"Tahoma\" size=\"20\" bold=\"TRUE\" default=\"true\" shared=\"false\"/>"
            "<Font id=\"-2\" name=\"Arial\"/><Font id=\"8\"/>"
            "<Image NAME=\"" +
                green +
                "\" mask=\"#FF00FF00\" shared=\"TRUE\"/><Image mask=\"FF\"/>"
                "<Container name=\"a\"><Font id=\"9\" name=\"Tahoma\"/><Image name=\"" +
                other +
                "\"/></Container>"
                "</Window>"}});
    // Font and Image at the root register with the manager; those inside the Container do not, and
    // it comes out empty because neither makes a control.
    EXPECT_EQ(Build(L"main.xml"), L"a[]");
    // bold="TRUE" reads as true for a font, and default="true" makes font 7 the default; font 8
    // has no name and is not registered.
    Weft::FontInfo* font = manager.FindFontInfo(7);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->face, Weft::CWeftString(L"Tahoma"));
    EXPECT_EQ(font->unscaledSize, 20);
    EXPECT_TRUE(font->bold);
    EXPECT_EQ(manager.GetDefaultFontInfo()->face, Weft::CWeftString(L"Tahoma"));
    EXPECT_EQ(manager.FindFontInfo(8), nullptr);
    EXPECT_EQ(manager.FindFontInfo(9), nullptr);

    // The shared image reaches other windows too.
    Weft::CWindowManagerUI otherWindow;
    const std::wstring greenKey = utility::utf8ToWide(green);
    // A second manager finds the image because it was shared, with its mask parsed from #FF00FF00;
    // removing it at the end keeps it from reaching later tests.
    Weft::ImageData* image = otherWindow.GetImage(greenKey.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->maskColor, 0xFF00FF00u);
    EXPECT_EQ(manager.GetImage(utility::utf8ToWide(other).c_str()), nullptr);
    manager.RemoveImage(greenKey.c_str(), true);
}

TEST_F(LayoutBuild, DefaultListsGoByTheElementNameAsWritten) {
    Write({{L"main.xml",
            "<Window><Default name=\"Button\" value=\"text=&quot;default&quot; tooltip=&quot;d&quot;\"/>"
            "<Default name=\"Label\" value=\"text=&quot;shared&quot;\" shared=\"true\"/>"
            "<Default name=\"TreeNode\" value=\"text=&quot;node&quot;\"/>"
            "<Container name=\"a\"><Button name=\"b1\"/><button name=\"b2\"/><Button name=\"b3\" text=\"own\"/>"
            "<Label name=\"l\"/><TreeView name=\"tv\"><TreeNode name=\"n\"/></TreeView></Container></Window>"}});
    // Default lists match the element name as written: Button's list reaches b1 and b3 but not b2,
    // written as button, Label's reaches l and TreeNode's reaches n.
    EXPECT_EQ(Build(L"main.xml"), L"a[b1:default,b2,b3:own,l:shared,tv[n:node<[]>[]]]");
    // The defaults come first, the element's own attributes override them.
    const std::vector<std::wstring>& journal = LayoutJournal::Attributes();
    // The journal was cleared at fixture start: b1 writes entries 0 to 2 and b2 entry 3, so
    // entries 4 to 7 are b3's, both defaults and then its own name and text.
    EXPECT_EQ(std::vector<std::wstring>(journal.begin() + 4, journal.begin() + 8),
              (std::vector<std::wstring>{L"text=default", L"tooltip=d", L"name=b3", L"text=own"}));
    Weft::CWindowManagerUI otherWindow;
    // Only the Label list was marked shared, so only it reaches another manager; the shared lists
    // are removed at the end for later tests.
    EXPECT_STREQ(otherWindow.GetDefaultAttributeList(L"Label"), L"text=\"shared\"");
    EXPECT_EQ(otherWindow.GetDefaultAttributeList(L"Button"), nullptr);
    manager.RemoveAllDefaultAttributeLists(true);
}

TEST_F(LayoutBuild, OnlyARootNamedWindowOnAWindowSetsWindowAttributes) {
    struct Case {
        const char* what;
        std::string layout;
        bool onWindow;
        const wchar_t* tag;
    } cases[] = {
        {"a root Window in any case", "<WINDOW kvtag=\"w\"><Label name=\"a\"/></WINDOW>", true, L"w"},
        {"a root named Windows", "<Windows kvtag=\"w\"><Label name=\"a\"/></Windows>", true, L"<none>"},
        {"a manager without window", "<Window kvtag=\"w\"><Label name=\"a\"/></Window>", false, L"<none>"},
    };
    // WINDOW matches in any case and stores the unknown kvtag as a custom window attribute;
    // Windows still builds its children but sets none, and a manager without a window sets none
    // either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write({{L"main.xml", c.layout}});
        Weft::CWindowManagerUI target;
        std::unique_ptr<toolkit_test::TestWindow> targetWindow;
        if (c.onWindow) targetWindow = std::make_unique<toolkit_test::TestWindow>(target, false);
        CLayoutBuilder builder;
        // No callback is given here; the root is Label a, deleted before the attribute is read.
        CControlUI* root = builder.Create(L"main.xml", nullptr, nullptr, &target);
        EXPECT_EQ(Describe(root), L"a");
        root->Delete();
        const Weft::CWeftString* tag = target.GetWindowCustomAttribute(L"kvtag");
        EXPECT_EQ(tag != nullptr ? std::wstring(tag->GetData()) : L"<none>", c.tag);
    }
}

TEST_F(LayoutBuild, ResourceLayoutsIncludeResourceNumbers) {
    // These layouts come from the test module's own resources, so its handle is set first.
    Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    struct Case {
        unsigned int id;
        const wchar_t* type;
        std::wstring tree;
        size_t skipped;
        const wchar_t* error;
    } cases[] = {
        {201, L"KVLAYOUT", L"a[r,r,b]", 0, L""},
        {203, L"KVLAYOUT", L"s[after]", 1, L""},
        {201, L"OTHERTYPE", L"", 0, L"Layout resource not found"},
        {204, L"KVLAYOUT", L"", 0, L"Layout resource not found"},
    };
    // Per case: 201 of type KVLAYOUT builds a[r,r,b], 203 includes itself and logs one skip, and a
    // wrong type or an unknown number gives null with the not-found message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        tarnvex::test::LogCapture log;
        CLayoutBuilder builder;
        CControlUI* root = builder.Create(c.id, c.type, &callback, &manager);
        EXPECT_EQ(Describe(root), c.tree);
        EXPECT_EQ(log.count(L"Include of \"203\" skipped: the layout is already being expanded"), c.skipped);
        wchar_t message[64] = {};
        wchar_t location[64] = {};
        builder.GetErrorMessage(message, 63);
        builder.GetErrorLocation(location, 63);
        EXPECT_STREQ(message, c.error);
        // A built layout leaves the location empty; a failure reports the resource number in
        // decimal.
        EXPECT_STREQ(location, c.error[0] == L'\0' ? L"" : std::to_wstring(c.id).c_str());
        if (root != nullptr) root->Delete();
    }
}

TEST(ControlClasses, RegistrationByTableNames) {
    tarnvex::test::ScopedMainThread mainThread;
    // One factory making a plain control serves every registration below.
    const Weft::ControlFactory make = []() -> CControlUI* { return new CControlUI; };
    // The test expects Control, GameGrid and gifanim refused; VBox is accepted, and creating by
    // verticallayout then uses that factory.
    EXPECT_FALSE(Weft::RegisterControlClass(L"Control", make));
    EXPECT_FALSE(Weft::RegisterControlClass(L"GameGrid", make));
    EXPECT_FALSE(Weft::RegisterControlClass(L"gifanim", make));
    EXPECT_TRUE(Weft::RegisterControlClass(L"VBox", make));
    CControlUI* made = Weft::CreateControlByClass(L"verticallayout");
    EXPECT_NE(made, nullptr);
    delete made;
    // A null factory under VerticalLayout is accepted, after which VBox creates nothing.
    EXPECT_TRUE(Weft::RegisterControlClass(L"VerticalLayout", nullptr));
    EXPECT_EQ(Weft::CreateControlByClass(L"VBox"), nullptr);
    // IsControlClassName ignores letter case and does not count Include.
    EXPECT_TRUE(Weft::IsControlClassName(L"combobox"));
    EXPECT_FALSE(Weft::IsControlClassName(L"Include"));
    // With no operations set, a plain control is not a rich edit that wants tab and has no item
    // row.
    CControlUI plain;
    EXPECT_FALSE(Weft::IsRichEditWantTab(&plain));
    EXPECT_EQ(Weft::GetTreeNodeItemRow(&plain), nullptr);
    // The hooks replace the class operations; resetting them with {} keeps the change from
    // reaching later tests.
    Weft::SetControlClassOperations(
        {.treeNodeItemRow = nullptr, .richEditWantsTab = [](CControlUI* edit) { return edit != nullptr; }});
    EXPECT_TRUE(Weft::IsRichEditWantTab(&plain));
    Weft::SetControlClassOperations({});
}

}  // namespace
