/*
 * Renders a small skin layout twice, once read from a skin folder and once from a 7z skin package,
 * and checks its pixels. The fixture writes main.xml and inner.xml under kvpaint in a temp folder.
 * UseSkin either points the resource path at that folder, or packs the folder with a shell 7z
 * command, loads the archive and points the resource path at an empty folder. The test then builds
 * the control tree, attaches it to the manager, forces a paint, copies the window into a
 * PixelSurface and checks seven probe points against their expected colours.
 */
#include <string>

#include <gtest/gtest.h>

#include "tests/support/programs/unix_shell.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/skin/skin_loading.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::B;
using toolkit_test::G;
using toolkit_test::PixelSurface;
using toolkit_test::R;

// Width and height of both the test window and the captured surface; the red layout's pos
// 10,10,110,110 leaves a 10-pixel white rim, which the probe at 115,115 checks.
constexpr int kSize = 120;

// Nested containers of four colours, each child floating at its place in its
// parent; the green one and its blue child come from an included layout.
const char kMain[] =
    "<Window>"
    "<Container bkcolor=\"#FFFFFFFF\">"
    "<VerticalLayout float=\"true\" pos=\"10,10,110,110\" bkcolor=\"#FFFF0000\">"
    "<Include source=\"kvpaint/inner.xml\"/>"
    "<Control float=\"true\" pos=\"70,70,90,90\" bkcolor=\"#FF00FFFF\"/>"
    "</VerticalLayout>"
    "</Container>"
    "</Window>";
const char kInner[] =
    "<RootPlaceHolder>"
    "<HorizontalLayout float=\"true\" pos=\"10,10,60,60\" bkcolor=\"#FF00FF00\">"
    "<Control float=\"true\" pos=\"15,15,35,35\" bkcolor=\"#FF0000FF\"/>"
    "</HorizontalLayout>"
    "</RootPlaceHolder>";

// Chooses where UseSkin finds the layout files; the suite runs once for each value.
enum class Skin { kFolder, kPackage };

// The layout written into a skin folder, or packed by 7z into a skin package
// read with an empty skin folder; built from the stock control classes into a
// shown window and read back.
class LayoutPaint : public ::testing::TestWithParam<Skin> {
protected:
    // Canvas link and stock controls are installed before any layout is built. Both XML files go
    // under kvpaint, so the include's name kvpaint/inner.xml resolves against the same root as
    // main.xml.
    LayoutPaint() {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        ::CreateDirectoryW(files.file(L"kvpaint").c_str(), nullptr);
        tarnvex::test::WriteFileBytes(files.file(L"kvpaint\\main.xml"), kMain);
        tarnvex::test::WriteFileBytes(files.file(L"kvpaint\\inner.xml"), kInner);
    }
    // Clearing the resource path keeps the next test from reading this fixture's folder.
    ~LayoutPaint() override { Weft::CWindowManagerUI::SetResourcePath(nullptr); }

    // Points the skin lookup at the folder or at the package.
    void UseSkin() {
        if (GetParam() == Skin::kFolder) {
            Weft::CWindowManagerUI::SetResourcePath(files.path().c_str());
            return;
        }
        // The shell works inside the skin folder and adds kvpaint by its relative name, so the
        // archive entries carry the same kvpaint/... names the builder asks for. It uses whichever
        // of 7zz or 7z is on the path, and the -bd and -bs switches keep its output quiet.
        const std::wstring archive = package.file(L"skin.7z");
        const std::string script = "cd '" + tarnvex::test::UnixPath(files.path()) +
                                   "' && \"$(command -v 7zz || command -v 7z)\" a -t7z -bd -bso0 -bsp0 '" +
                                   tarnvex::test::UnixPath(package.path()) + "/skin.7z' kvpaint";
        // The script's result must read "0" before the archive is loaded.
        ASSERT_EQ(tarnvex::test::RunUnixScript(package, script), "0");
        // The language table named here is not among the packed files; only the two layouts are in
        // the package.
        Weft::LoadSkinArchiveFile(archive.c_str(), L"kvpaint_none.tsv");
        // An existing but empty folder as the resource path leaves the package as the only place
        // the kvpaint files can come from.
        Weft::CWindowManagerUI::SetResourcePath(empty.path().c_str());
    }

    // Members are built in declaration order and destroyed in reverse, so this outlives the
    // manager and the window below.
    tarnvex::test::ScopedMainThread mainThread;
    tarnvex::test::TempFolder files;
    tarnvex::test::TempFolder package;
    tarnvex::test::TempFolder empty;
    Weft::CWindowManagerUI manager;
    // Built after the manager it is given, and destroyed before it.
    toolkit_test::TestWindow window{manager, true, kSize, kSize};
};

TEST_P(LayoutPaint, NestedContainersPaintTheirColoursInPlace) {
    UseSkin();
    Weft::CLayoutBuilder builder;
    // A null root stops the test before anything is attached.
    Weft::CControlUI* root = builder.Create(L"kvpaint/main.xml", nullptr, nullptr, &manager);
    ASSERT_NE(root, nullptr);
    // Once the tree is attached, the whole client area is invalidated and painted at once, and
    // Pump drains the remaining messages before the capture.
    manager.AttachDialog(root);
    ::InvalidateRect(window.hwnd(), nullptr, FALSE);
    ::UpdateWindow(window.hwnd());
    toolkit_test::TestWindow::Pump();

    // The window's pixels are copied through its DC into the surface; GdiFlush makes sure the
    // batched BitBlt has finished before the bits are read.
    PixelSurface surface(kSize, kSize);
    const HDC dc = ::GetDC(window.hwnd());
    ::BitBlt(surface.dc(), 0, 0, kSize, kSize, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(window.hwnd(), dc);
    ::GdiFlush();
    // Each parameter saves its capture under its own name, so both runs leave an image to inspect
    // when a probe fails.
    surface.SavePng(GetParam() == Skin::kFolder ? L"layout_from_folder" : L"layout_from_package");
    // The probes assume float positions are offsets from the parent's origin. Green at 10,10,60,60
    // inside red at 10 covers window pixels 20..70, and its blue child at 15,15,35,35 covers
    // 35..55. So 25,25 sees green, 45,45 sees blue, 75,75 falls between green and cyan (80..100)
    // and sees red, and 90,90 sees cyan.
    struct Probe {
        const char* where;
        int x, y;
        uint32_t rgb;
    } probes[] = {
        {"white root", 5, 5, 0xFFFFFF},       {"red layout", 15, 15, 0xFF0000},    {"included green", 25, 25, 0x00FF00},
        {"its blue child", 45, 45, 0x0000FF}, {"red beside it", 75, 75, 0xFF0000}, {"cyan sibling", 90, 90, 0x00FFFF},
        {"white margin", 115, 115, 0xFFFFFF},
    };
    // rgb is 0xRRGGBB, and each channel is compared on its own so a failure names both the probe
    // and the channel; for example, cyan 0x00FFFF gives R 0, G 255, B 255.
    for (const Probe& p : probes) {
        const uint32_t got = surface.At(p.x, p.y);
        EXPECT_EQ(R(got), static_cast<int>(p.rgb >> 16)) << p.where;
        EXPECT_EQ(G(got), static_cast<int>((p.rgb >> 8) & 0xFF)) << p.where;
        EXPECT_EQ(B(got), static_cast<int>(p.rgb & 0xFF)) << p.where;
    }
}

// The name generator gives the instances the readable suffixes Folder and Package instead of
// numeric indices.
INSTANTIATE_TEST_SUITE_P(Skins, LayoutPaint, ::testing::Values(Skin::kFolder, Skin::kPackage), [](const auto& info) {
    return info.param == Skin::kFolder ? "Folder" : "Package";
});

}  // namespace
