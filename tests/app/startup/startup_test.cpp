/*
 * Covers pieces the program runs while starting up. These are trimming oversized SDK log files,
 * applying the desktop scale, the show-instance message, case-insensitive control registration,
 * the default theme colours and their replacement by a colours file, and fonts built from the
 * embedded font. Tests that change the toolkit's global DPI state put it back, and the ones that
 * need a UI thread hold a ScopedMainThread.
 */
#include <windows.h>

#include <dwrite.h>

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "app/main_frame/kv_main_frame.h"
#include "app/model/trim_sdk_log_files.h"
#include "app/startup/register_custom_controls.h"
#include "app/startup/vostrel_impl.h"
#include "foundation/files/ufile.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/font_info.h"
#include "toolkit/core/skin/color_theme.h"
#include "toolkit/core/skin/custom_control_factory.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr size_t kLine = 1024;

// Lines of kLine bytes up to the size, the last one cut short and ending in "#".
std::string LogOfSize(uint64_t size) {
    std::string text(static_cast<size_t>(size), 'x');
    for (size_t end = kLine - 1; end < text.size(); end += kLine)
        text[end] = '\n';
    text.back() = '#';
    return text;
}

// Files at exactly 20 MiB and 15 MiB are left alone, while one byte more gets trimmed to at most
// 10 MiB and 8 MiB. The limits are applied per file, so a small output log stays whole even when
// the error log is cut.
TEST(TrimSdkLogFilesTest, EachLogPastItsLimitKeepsItsLastPartFromALineStart) {
    const struct {
        uint64_t stdSize;
        uint64_t errSize;
        uint64_t stdAfterAtMost;
        uint64_t errAfterAtMost;
    } cases[] = {
        {20 * kMiB + 1, 15 * kMiB + 1, 10 * kMiB, 8 * kMiB},
        {20 * kMiB, 15 * kMiB, 20 * kMiB, 15 * kMiB},
        {kMiB, 16 * kMiB, kMiB, 8 * kMiB},
    };
    for (const auto& c : cases) {
        tarnvex::test::TempFolder data;
        // The SDK folder is made before the logs are written.
        ASSERT_TRUE(utility::ufile::makeDir(data.file(L"SDK")));
        const TrimSdkLogFiles trim = TrimSdkLogFiles::InDataFolder(data.path() + L"\\");
        ASSERT_TRUE(utility::ufile::writeAll(trim.stdOutput, LogOfSize(c.stdSize)));
        ASSERT_TRUE(utility::ufile::writeAll(trim.errOutput, LogOfSize(c.errSize)));
        trim();
        const struct {
            std::wstring path;
            uint64_t before;
            uint64_t atMost;
        } logs[] = {{trim.stdOutput, c.stdSize, c.stdAfterAtMost}, {trim.errOutput, c.errSize, c.errAfterAtMost}};
        for (const auto& [path, before, atMost] : logs) {
            std::string kept;
            ASSERT_TRUE(utility::ufile::readAll(path, kept));
            EXPECT_LE(kept.size(), atMost) << c.stdSize;
            // Together with the bound above, the kept size falls short of the limit by no more
            // than one line.
            EXPECT_GE(kept.size() + kLine, atMost) << c.stdSize;
            // The kept text must be exactly the tail of the original.
            EXPECT_EQ(kept, LogOfSize(before).substr(static_cast<size_t>(before) - kept.size()));
            if (kept.size() < before) {
                EXPECT_EQ(kept.front(), 'x') << "starts after a line end";
            }
        }
    }
}

TEST(DesktopScaleTest, TheToolkitScalesOnlyAboveOne) {
    const struct {
        float factor;
        bool scales;
    } cases[] = {{0.0f, false}, {0.75f, false}, {1.0f, false}, {1.25f, true}, {1.5f, true}};
    for (const auto& c : cases) {
        // The global scale is reset before each case so that one case cannot carry into the next.
        // Factors of 1 or below, including 0, leave the scale at 1.0.
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
        EXPECT_EQ(VostrelImpl::applyDesktopScale(c.factor), c.scales) << c.factor;
        EXPECT_EQ(Weft::IsDpiScaling(), c.scales) << c.factor;
        EXPECT_EQ(Weft::GetDpiScale(), c.scales ? c.factor : 1.0f) << c.factor;
    }
    // Restored because the DPI settings are process-wide.
    Weft::SetDpiScaling(false);
    Weft::SetDpiScale(1.0f);
}

TEST(StartupNamesTest, TheShowInstanceMessageIsTheOneEveryInstanceRegisters) {
    const UINT message = KvMainFrame::GetShowInstanceMessage();
    EXPECT_NE(message, 0u);
    // RegisterWindowMessageW returns the same value for the same string, so every instance that
    // registers this name agrees on the message.
    EXPECT_EQ(message, ::RegisterWindowMessageW(L"Tarnvex_ShowInstance_{7F9A2B1E-3C4D-4E6F-8A2B-0C1D2E3F4A5B}"));
    EXPECT_EQ(KvMainFrame::GetShowInstanceMessage(), message);
}

TEST(StartupNamesTest, TheProgramsControlClassesAreRegisteredInAnyLetterCase) {
    // The three spellings must all map to one class name, and an unknown name yields null.
    RegisterCustomControls();
    for (const wchar_t* name : {L"KvWebView", L"kvwebview", L"KVWEBVIEW"}) {
        std::unique_ptr<Weft::CControlUI> control(CreateCustomControl(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_STREQ(control->GetControlClass(), L"KvWebView") << name;
    }
    EXPECT_EQ(CreateCustomControl(L"GameGridX"), nullptr);
}

// The program's theme colours are there before its entrance runs and hold through the
// toolkit's start-up, which reads a "colors.ini" beside the program only when there is one.
TEST(ThemeColoursTest, TheProgramsDefaultsHoldUntilAColoursFileReplacesThem) {
    tarnvex::test::ScopedMainThread mainThread;
    const uint32_t defaults[] = {0xFF16171F, 0xFF20203A, 0xFF21212E, 0xFF2E3956, 0xFFF5F5F5, 0xFFEAEAEB, 0xFFEAEAEB};
    const auto expectColors = [](const uint32_t(&colors)[7], const char* when) {
        for (int index = 0; index < 7; ++index)
            EXPECT_EQ(Weft::CColorImpl::GetColor(index), colors[index]) << when << " " << index;
        // Only seven slots are defined; slot 7 reads 0.
        EXPECT_EQ(Weft::CColorImpl::GetColor(7), 0u) << when;
    };
    expectColors(defaults, "before the start-up");
    // Asserted so that the "without a colours file" check cannot be disturbed by a file that
    // happens to lie beside the test program.
    ASSERT_FALSE(utility::ufile::exists(Weft::CColorImpl::GetModuleFolder() + L"colors.ini"));
    Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    expectColors(defaults, "without a colours file");

    tarnvex::test::TempFolder folder;
    tarnvex::test::WriteFileBytes(folder.file(L"colors.ini"), "[setting]\r\nmainToolbar=FF445566\r\n");
    Weft::CColorImpl::LoadFromFolder((folder.path() + L"\\").c_str());
    // The file sets one key, yet slots other than the first also differ from the defaults.
    const uint32_t fromFile[] = {0xFF445566, 0xFF20203A, 0xFF1F1F39, 0xFF06061F, 0xFF20203A, 0xFF20203A, 0xFF36364D};
    expectColors(fromFile, "with a colours file");
}

// The delay graph's figures name range 2, the font the program carries (this
// test program carries it under the same resource id).
TEST(EmbeddedFontTest, RangeTwoFontsAreMadeFromTheEmbeddedFont) {
    tarnvex::test::ScopedMainThread mainThread;
    VostrelImpl::loadEmbeddedFont();
    Weft::CWindowManagerUI manager;
    // For each id, the font must exist, carry the face name as it stands, and have a text format
    // whose collection contains that family.
    for (const int id : {212000, 210000}) {
        Weft::FontInfo* font = manager.GetFontInfo(id);
        ASSERT_NE(font, nullptr) << id;
        EXPECT_EQ(font->face, L"false") << id;
        ASSERT_NE(font->textFormat.Get(), nullptr) << id;
        Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
        ASSERT_TRUE(SUCCEEDED(font->textFormat->GetFontCollection(&collection)) && collection) << id;
        UINT32 index = 0;
        BOOL found = FALSE;
        ASSERT_TRUE(SUCCEEDED(collection->FindFamilyName(L"false", &index, &found)));
        EXPECT_TRUE(found) << id;
    }
}

}  // namespace
