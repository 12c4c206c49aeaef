#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/strings/strings.h"
#include "foundation/win/process.h"
#include "foundation/win/reg_key.h"
#include "foundation/win/registry_value.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/programs/start_retry.h"

namespace utility {
namespace {

using tarnvex::test::ChildProcess;
using tarnvex::test::LogCapture;

constexpr uint32_t kCurrentUser = 0x80000001u;

// A key of its own per test process, removed afterwards.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyPath_ = L"Software\\TarnvexTests\\" + std::to_wstring(::GetCurrentProcessId());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, keyPath_.c_str());
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, keyPath_.c_str()); }

    // Writes a value the way an installer or a user would: with reg.exe.
    void RegAdd(const std::wstring& name, const std::wstring& type, const std::wstring& data) {
        wchar_t system[MAX_PATH] = {};
        ::GetSystemDirectoryW(system, MAX_PATH);
        ChildProcess reg(std::wstring(system) + L"\\reg.exe",
                         {L"add", L"HKCU\\" + keyPath_, L"/v", name, L"/t", type, L"/d", data, L"/f"});
        ASSERT_TRUE(reg.started()) << "error " << reg.startError();
        ASSERT_EQ(reg.WaitForExit(), 0u) << wideToUtf8(name + L" " + type + L" " + data);
    }

    void SetRaw(const std::wstring& name, DWORD type, const void* data, DWORD size) {
        ASSERT_TRUE(tarnvex::test::WriteRegistryValue(HKEY_CURRENT_USER, keyPath_, name.c_str(), type, data, size));
    }

    RegistryValue Read(const std::wstring& name, bool expand = false) {
        RegistryQuery query;
        query.root = kCurrentUser;
        query.path = keyPath_;
        query.valueName = name;
        query.expandEnvironment = expand;
        return readRegistryValue(query);
    }

    std::wstring keyPath_;
};

TEST_F(RegistryTest, ValuesWrittenByRegExeReadBackWithTheirKind) {
    RegAdd(L"text", L"REG_SZ", L"C:\\Games\\Game");
    RegAdd(L"number", L"REG_DWORD", L"4294967295");
    RegAdd(L"big", L"REG_QWORD", L"0x123456789");
    RegAdd(L"blob", L"REG_BINARY", L"00ff10");
    RegAdd(L"list", L"REG_MULTI_SZ", L"one\\0two");
    RegAdd(L"path", L"REG_EXPAND_SZ", L"%SystemRoot%\\x");

    const RegistryValue text = Read(L"text");
    EXPECT_EQ(text.kind, RegistryValue::Text);
    EXPECT_EQ(text.text, L"C:\\Games\\Game");
    EXPECT_EQ(text.number, 0);
    EXPECT_TRUE(text.bytes.empty());
    EXPECT_TRUE(text.texts.empty());

    const RegistryValue number = Read(L"number");
    EXPECT_EQ(number.kind, RegistryValue::Number32);
    EXPECT_EQ(number.number, 4294967295LL);

    const RegistryValue big = Read(L"big");
    EXPECT_EQ(big.kind, RegistryValue::Number64);
    EXPECT_EQ(big.number, 0x123456789LL);

    const RegistryValue blob = Read(L"blob");
    EXPECT_EQ(blob.kind, RegistryValue::Bytes);
    EXPECT_EQ(blob.bytes, (std::vector<uint8_t>{0x00, 0xFF, 0x10}));

    const RegistryValue list = Read(L"list");
    EXPECT_EQ(list.kind, RegistryValue::TextList);
    EXPECT_EQ(list.texts, (std::vector<std::wstring>{L"one", L"two"}));

    wchar_t windows[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"SystemRoot", windows, MAX_PATH);
    EXPECT_EQ(Read(L"path", true).text, std::wstring(windows) + L"\\x");
    EXPECT_EQ(Read(L"path", false).text, L"%SystemRoot%\\x");
    EXPECT_EQ(Read(L"path", false).kind, RegistryValue::Text);
}

TEST_F(RegistryTest, StringEdgeCases) {
    SetRaw(L"none", REG_SZ, L"", 0);
    SetRaw(L"oneByte", REG_SZ, "a", 1);
    SetRaw(L"emptyText", REG_SZ, L"", 2);
    SetRaw(L"unterminated", REG_SZ, L"abc", 6);
    SetRaw(L"oddBytes", REG_SZ, L"ab", 5);
    SetRaw(L"emptyBlob", REG_BINARY, "", 0);
    SetRaw(L"shortNumber", REG_DWORD, "\x01\x02", 2);
    SetRaw(L"openList", REG_MULTI_SZ, L"x\0yz", 8);
    SetRaw(L"stops", REG_MULTI_SZ, L"a\0\0b\0", 12);

    EXPECT_EQ(Read(L"none").kind, RegistryValue::None);
    EXPECT_EQ(Read(L"oneByte").kind, RegistryValue::None);
    const RegistryValue empty = Read(L"emptyText");
    EXPECT_EQ(empty.kind, RegistryValue::Text);
    EXPECT_EQ(empty.text, L"");
    EXPECT_EQ(Read(L"unterminated").text, L"abc");
    EXPECT_EQ(Read(L"oddBytes").text, L"ab");
    const RegistryValue blob = Read(L"emptyBlob");
    EXPECT_EQ(blob.kind, RegistryValue::Bytes);
    EXPECT_TRUE(blob.bytes.empty());
    EXPECT_EQ(Read(L"shortNumber").kind, RegistryValue::None);
    EXPECT_EQ(Read(L"openList").texts, (std::vector<std::wstring>{L"x", L"yz"}));
    EXPECT_EQ(Read(L"stops").texts, (std::vector<std::wstring>{L"a"}));
}

TEST_F(RegistryTest, MissingThingsGiveNone) {
    EXPECT_EQ(Read(L"absent").kind, RegistryValue::None);
    RegistryQuery query;
    query.path = keyPath_;
    EXPECT_EQ(readRegistryValue(query).kind, RegistryValue::None);
    query.root = kCurrentUser;
    query.path = keyPath_ + L"\\missing";
    EXPECT_EQ(readRegistryValue(query).kind, RegistryValue::None);
}

TEST_F(RegistryTest, DefaultValueIsReadForAnEmptyName) {
    SetRaw(L"", REG_SZ, L"default", 16);
    EXPECT_EQ(Read(L"").text, L"default");
}

TEST_F(RegistryTest, RegKeyNarrowAccess) {
    LogCapture log;
    RegKey unopened;
    std::string text;
    EXPECT_EQ(unopened.RegRead("v", text), -1);
    EXPECT_EQ(unopened.RegWrite("v", "x"), -1);
    EXPECT_TRUE(log.contains(L"m_hKey is null, query reg = v"));

    const std::string path = wideToUtf8(keyPath_);
    RegKey key;
    ASSERT_EQ(key.RegCreate(HKEY_CURRENT_USER, path), ERROR_SUCCESS);
    ASSERT_EQ(key.RegWrite("pcidex", "c3RvcmVk"), ERROR_SUCCESS);
    RegKey reader;
    ASSERT_EQ(reader.RegRegOpen(HKEY_CURRENT_USER, path, KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(reader.RegRead("pcidex", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "c3RvcmVk");
    EXPECT_EQ(Read(L"pcidex").kind, RegistryValue::Text);
    EXPECT_NE(reader.RegRead("absent", text), ERROR_SUCCESS);

    RegKey missing;
    EXPECT_NE(missing.RegRegOpen(HKEY_CURRENT_USER, path + "\\missing", KEY_READ), ERROR_SUCCESS);
    EXPECT_TRUE(log.contains(L"open reg = " + keyPath_ + L"\\missing, lastError = 2"));
    EXPECT_EQ(log.functionOf(L"open reg = "), "utility::RegKey::RegRegOpen");
}

TEST_F(RegistryTest, RegKeyReadBoundsAFullBuffer) {
    const std::string full(1024, 'z');
    SetRaw(L"full", REG_BINARY, full.data(), 1024);
    RegKey key;
    ASSERT_EQ(key.RegRegOpen(HKEY_CURRENT_USER, wideToUtf8(keyPath_), KEY_READ), ERROR_SUCCESS);
    std::string text;
    ASSERT_EQ(key.RegRead("full", text), ERROR_SUCCESS);
    EXPECT_EQ(text, full);
}

TEST(ProcessTest, QuotesThePathAndReportsFailure) {
    LogCapture log;
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    DWORD id = 0;
    UniqueHandle process = tarnvex::test::StartWithRetries(
        [&] { return process::create(std::wstring(system) + L"\\cmd.exe", L"/c exit 7", false, &id); });
    ASSERT_TRUE(process) << "error " << ::GetLastError();
    EXPECT_NE(id, 0u);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.get(), &exitCode);
    EXPECT_EQ(exitCode, 7u);
    EXPECT_TRUE(log.contains(L"createProcess filename = [" + std::wstring(system) +
                             L"\\cmd.exe], param = [/c exit 7], show = 0"));

    EXPECT_FALSE(process::create(L"C:\\no\\such.exe", L"", true, nullptr));
    EXPECT_TRUE(log.contains(L"createProcess failed!!! lastError = "));
    EXPECT_EQ(log.functionOf(L"createProcess"), "utility::process::create");
}

}  // namespace
}  // namespace utility
