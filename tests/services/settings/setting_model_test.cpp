#include "services/settings/setting_model.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/strings/guid_string.h"
#include "foundation/strings/strings.h"
#include "tests/services/settings/fake_run_key.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::FakeRunKey;
using tarnvex::test::LogCapture;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::WriteFileBytes;

const std::wstring kProgram = L"C:\\Program Files\\Tarnvex\\tarnvex.exe";
const std::wstring kQuotedProgram = L"\"" + kProgram + L"\"";
constexpr REGSAM kMachineWrite = KEY_WRITE | KEY_WOW64_64KEY;

class SettingModelTest : public testing::Test {
protected:
    // The model on a fake registry; the fake stays reachable through registry_.
    std::unique_ptr<SettingModel> MakeModel() {
        auto registry = std::make_unique<FakeRunKey>();
        registry_ = registry.get();
        return std::make_unique<SettingModel>(std::move(registry), kProgram);
    }

    std::string FileText() const { return ReadFileBytes(folder_.file(SettingModel::kFileName)); }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
    FakeRunKey* registry_ = nullptr;
};

TEST_F(SettingModelTest, LoadReadsEachPresentKeyLenientlyAndKeepsTheDefaultsOtherwise) {
    struct Case {
        const char* file;  // null: no file
        bool autoLogin;
        bool quitWhenClose;
        bool jsonError;
    };
    const Case cases[] = {
        {nullptr, true, false, false},
        {R"({"autoLogin":null})", false, false, false},
        {"{}", true, false, false},
        {"null", true, false, false},
        {"[]", true, false, true},
        {R"("x")", true, false, true},
        {"x", true, false, true},
        {R"({"quitWhenClose":"TRUE"})", true, true, false},
        {R"({"quitWhenClose":1})", true, true, false},
        {R"({"quitWhenClose":"yes"})", true, false, false},
        {R"({"quitWhenClose":1.0})", true, false, false},
        // The file's autoStart does not count: no "Run" value exists.
        {R"({"autoStart":true,"autoLogin":false,"quitWhenClose":true})", false, true, false},
    };
    for (const Case& c : cases) {
        const std::string label = c.file ? c.file : "<no file>";
        if (c.file)
            WriteFileBytes(folder_.file(SettingModel::kFileName), c.file);
        else
            ::DeleteFileW(folder_.file(SettingModel::kFileName).c_str());
        LogCapture log;
        const SettingModel::Settings settings = MakeModel()->GetSettings();
        EXPECT_FALSE(settings.autoStart) << label;
        EXPECT_EQ(settings.autoLogin, c.autoLogin) << label;
        EXPECT_EQ(settings.quitWhenClose, c.quitWhenClose) << label;
        EXPECT_EQ(log.contains(L"SettingModel::Load: JSON error: "), c.jsonError) << label;
    }
}

TEST_F(SettingModelTest, ChangesAreSavedAndReadBack) {
    {
        auto model = MakeModel();
        model->SetAutoLogin(false);
        model->SetQuitWhenClose(true);
    }
    EXPECT_EQ(FileText(), R"({"autoLogin":false,"autoStart":false,"quitWhenClose":true})");
    const SettingModel::Settings settings = MakeModel()->GetSettings();
    EXPECT_FALSE(settings.autoLogin);
    EXPECT_TRUE(settings.quitWhenClose);
}

TEST_F(SettingModelTest, AValueNamesThisProgramQuotedWholeOrUnquotedWithArguments) {
    const struct {
        std::wstring value;
        bool registered;
    } cases[] = {
        {kQuotedProgram, true},           {kProgram + L" -x", true}, {L"c:\\program files\\TARNVEX\\Tarnvex.EXE", true},
        {kQuotedProgram + L" -x", false}, {kProgram + L"x", false},  {L"C:\\Program Files\\Tarnvex\\other.exe", false},
    };
    auto model = MakeModel();
    for (const auto& c : cases) {
        registry_->values[{HKEY_CURRENT_USER, SettingModel::kRunValueName}] = c.value;
        EXPECT_EQ(model->IsAutoStartRegistered(HKEY_CURRENT_USER, KEY_READ), c.registered)
            << utility::wideToUtf8(c.value);
        EXPECT_EQ(model->GetSettings().autoStart, c.registered) << utility::wideToUtf8(c.value);
    }
}

// Each set is checked: a refused machine-wide write falls over to the user's root, and
// a refused user write is logged as the failure it is.
TEST_F(SettingModelTest, EnablingWritesTheQuotedPathToTheMachineRootOrElseTheUsersRoot) {
    struct Case {
        const char* label;
        LONG machineRefusal;
        LONG userRefusal;
        std::wstring machineValue;
        std::wstring userValue;
        std::vector<std::wstring> logLines;
    };
    const Case cases[] = {
        {"both writable",
         ERROR_SUCCESS,
         ERROR_SUCCESS,
         kQuotedProgram,
         L"<none>",
         {L"written autorun to HKLM\\Run: TarnVexAutoRun"}},
        {"machine refused",
         ERROR_ACCESS_DENIED,
         ERROR_SUCCESS,
         L"<none>",
         kQuotedProgram,
         {L"write autorun to HKLM failed (will try HKCU) lr=5", L"written autorun to HKCU\\Run: TarnVexAutoRun"}},
        {"both refused",
         ERROR_ACCESS_DENIED,
         ERROR_FILE_NOT_FOUND,
         L"<none>",
         L"<none>",
         {L"write autorun to HKLM failed (will try HKCU) lr=5", L"write autorun to HKCU failed lr=2"}},
    };
    for (const Case& c : cases) {
        auto model = MakeModel();
        if (c.machineRefusal) registry_->refused[HKEY_LOCAL_MACHINE] = c.machineRefusal;
        if (c.userRefusal) registry_->refused[HKEY_CURRENT_USER] = c.userRefusal;
        LogCapture log;
        model->SetAutoStart(true);
        EXPECT_EQ(registry_->Value(HKEY_LOCAL_MACHINE), c.machineValue) << c.label;
        EXPECT_EQ(registry_->Value(HKEY_CURRENT_USER), c.userValue) << c.label;
        EXPECT_EQ(log.messages(), c.logLines) << c.label;
        ASSERT_FALSE(registry_->writes.empty());
        EXPECT_EQ(registry_->writes.front(), (FakeRunKey::Access{HKEY_LOCAL_MACHINE, kMachineWrite})) << c.label;
        if (c.machineRefusal) {
            EXPECT_EQ(registry_->writes.back(), (FakeRunKey::Access{HKEY_CURRENT_USER, KEY_WRITE})) << c.label;
        }
        EXPECT_EQ(registry_->writes.size(), c.machineRefusal ? 2u : 1u) << c.label;
        EXPECT_EQ(model->GetSettings().autoStart, !c.userRefusal || !c.machineRefusal) << c.label;
        EXPECT_EQ(FileText(), R"({"autoLogin":true,"autoStart":true,"quitWhenClose":false})") << c.label;
    }
}

TEST_F(SettingModelTest, AMachineRootThatOpensButRefusesTheValueLeavesTheUsersRootAlone) {
    auto model = MakeModel();
    registry_->refusedSets[HKEY_LOCAL_MACHINE] = ERROR_ACCESS_DENIED;
    LogCapture log;
    model->SetAutoStart(true);
    EXPECT_EQ(registry_->writes, (std::vector<FakeRunKey::Access>{{HKEY_LOCAL_MACHINE, kMachineWrite}}));
    EXPECT_EQ(registry_->Value(HKEY_LOCAL_MACHINE), L"<none>");
    EXPECT_EQ(registry_->Value(HKEY_CURRENT_USER), L"<none>");
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{L"write autorun to HKLM failed lr=5"});
    EXPECT_FALSE(model->GetSettings().autoStart);
}

TEST_F(SettingModelTest, DisablingClearsBothRootsEvenWhenOneRefuses) {
    for (const LONG machineRefusal : {static_cast<LONG>(ERROR_SUCCESS), static_cast<LONG>(ERROR_ACCESS_DENIED)}) {
        auto model = MakeModel();
        registry_->values[{HKEY_CURRENT_USER, SettingModel::kRunValueName}] = kQuotedProgram;
        if (machineRefusal)
            registry_->refused[HKEY_LOCAL_MACHINE] = machineRefusal;
        else
            registry_->values[{HKEY_LOCAL_MACHINE, SettingModel::kRunValueName}] = kProgram;
        LogCapture log;
        model->SetAutoStart(false);
        EXPECT_EQ(registry_->Value(HKEY_CURRENT_USER), L"<none>");
        EXPECT_EQ(registry_->Value(HKEY_LOCAL_MACHINE), L"<none>");
        const std::vector<FakeRunKey::Access> expected = {{HKEY_LOCAL_MACHINE, kMachineWrite},
                                                          {HKEY_CURRENT_USER, KEY_WRITE}};
        EXPECT_EQ(registry_->deletions, expected);
        EXPECT_EQ(log.messages(),
                  (std::vector<std::wstring>{machineRefusal ? L"delete autorun from HKLM failed lr=5"
                                                            : L"deleted autorun from HKLM\\Run: TarnVexAutoRun",
                                             L"deleted autorun from HKCU\\Run: TarnVexAutoRun"}));
        EXPECT_FALSE(model->GetSettings().autoStart);
        EXPECT_EQ(FileText(), R"({"autoLogin":true,"autoStart":false,"quitWhenClose":false})");
    }
}

// The real registry under a key of the test's own, in both roots.
class RealRunKeyTest : public SettingModelTest {
protected:
    void SetUp() override {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY key = nullptr;
            ASSERT_EQ(::RegCreateKeyExW(root, keyPath_.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                                        &key, nullptr),
                      ERROR_SUCCESS);
            ::RegCloseKey(key);
        }
    }
    void TearDown() override {
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), KEY_WOW64_64KEY, 0);
        ::RegDeleteKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, 0);
    }

    std::wstring Value(HKEY root, REGSAM view) const {
        wchar_t data[512] = {};
        DWORD bytes = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = ::RegGetValueW(root, keyPath_.c_str(), SettingModel::kRunValueName,
                                           RRF_RT_ANY | (view ? RRF_SUBKEY_WOW6464KEY : 0), &type, data, &bytes);
        if (status != ERROR_SUCCESS) return L"<none>";
        return type == REG_SZ ? std::wstring(data) : L"<not REG_SZ>";
    }

    const std::wstring keyPath_ = L"Software\\TarnvexSettingTest_" + utility::createGuidString();
};

TEST_F(RealRunKeyTest, EnablingWritesTheMachineRootAndDisablingClearsBoth) {
    const std::wstring program = SettingModel::GetExecutablePath();
    SettingModel model(std::make_unique<WindowsRunKeyRegistry>(keyPath_), program);
    ASSERT_TRUE(tarnvex::test::WriteRegistryText(HKEY_CURRENT_USER, keyPath_, SettingModel::kRunValueName, program));
    EXPECT_TRUE(model.GetSettings().autoStart) << "the user's root counts";

    model.SetAutoStart(true);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY), L"\"" + program + L"\"");
    EXPECT_TRUE(model.IsAutoStartRegistered(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WOW64_64KEY));
    EXPECT_EQ(Value(HKEY_CURRENT_USER, 0), program) << "the user's root is left alone";

    model.SetAutoStart(false);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY), L"<none>");
    EXPECT_EQ(Value(HKEY_CURRENT_USER, 0), L"<none>");
    EXPECT_FALSE(model.GetSettings().autoStart);

    LogCapture log;
    model.SetAutoStart(false);
    EXPECT_TRUE(log.contains(L"deleted autorun from HKCU\\Run: TarnVexAutoRun")) << "nothing left to delete";
}

// A set through a key opened without write access fails, and the failure is the result.
TEST_F(RealRunKeyTest, ARefusedSetIsReported) {
    WindowsRunKeyRegistry registry(keyPath_);
    const RunKeyWrite refused = registry.WriteText(HKEY_CURRENT_USER, KEY_READ, L"v", L"x");
    EXPECT_EQ(refused.opened, ERROR_SUCCESS);
    EXPECT_EQ(refused.set, ERROR_ACCESS_DENIED);
    std::wstring text;
    EXPECT_FALSE(registry.ReadText(HKEY_CURRENT_USER, KEY_READ, L"v", text));
    EXPECT_EQ(registry.WriteText(HKEY_CURRENT_USER, KEY_WRITE, L"v", L"x").set, ERROR_SUCCESS);
    EXPECT_TRUE(registry.ReadText(HKEY_CURRENT_USER, KEY_READ, L"v", text));
    EXPECT_EQ(text, L"x");
}

}  // namespace
