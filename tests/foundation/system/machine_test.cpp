#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/crypto/aes_utils.h"
#include "foundation/files/ufile.h"
#include "foundation/strings/base64.h"
#include "foundation/strings/strings.h"
#include "foundation/system/kv_utility_helper.h"
#include "foundation/win/process.h"
#include "foundation/win/reg_key.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/programs/start_retry.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::ChildProcess;
using tarnvex::test::LogCapture;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

constexpr char kPcidKey[] = "Software\\kv\\plavorn";
const std::string kOlderId = "0123456789abcdef0123456789abcdef";

// The path of this test program.
std::wstring ownPath() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Each test starts without any stored identifier.
class PcIdentifierTest : public ::testing::Test {
protected:
    void SetUp() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kPcidKey); }
    void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kPcidKey); }

    static void Store(const char* name, const std::string& value) {
        utility::RegKey key;
        ASSERT_EQ(key.RegCreate(HKEY_CURRENT_USER, kPcidKey), ERROR_SUCCESS);
        ASSERT_EQ(key.RegWrite(name, value), ERROR_SUCCESS);
    }

    static std::string Stored(const char* name) {
        utility::RegKey key;
        std::string value;
        if (key.RegRegOpen(HKEY_CURRENT_USER, kPcidKey, KEY_READ) == ERROR_SUCCESS) key.RegRead(name, value);
        return value;
    }

    // The stored form of a plaintext, as the program writes it.
    static std::string Sealed(const std::string& plain) {
        std::string cipher;
        EXPECT_TRUE(AESUtils::aes_encrypt(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                          "qomprat19874521", cipher));
        return utility::base64Encode(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size());
    }

    static std::string WithChecks(const std::string& id) {
        std::string plain = id;
        for (size_t position : KvUtilityHelper::kCheckPositions)
            plain += id[position];
        return plain;
    }

    // The identifier as a separate process computes it.
    static std::wstring FromAnotherProcess() {
        TempFolder folder;
        const std::wstring out = folder.file(L"pcid.txt");
        ChildProcess child(ownPath(), {L"--print-pcid=" + out});
        EXPECT_TRUE(child.started()) << "error " << child.startError();
        EXPECT_EQ(child.WaitForExit(std::chrono::seconds(60)), 0u);
        return utility::utf8ToWide(ReadFileBytes(out));
    }
};

TEST_F(PcIdentifierTest, StableAcrossCallsInstancesAndProcesses) {
    KvUtilityHelper first;
    const std::wstring id = first.getPCID();
    ASSERT_GE(id.size(), 30u);
    EXPECT_EQ(first.getPCID(), id);
    EXPECT_FALSE(Stored("pcidex").empty());
    KvUtilityHelper second;
    EXPECT_EQ(second.getPCID(), id);
    EXPECT_EQ(FromAnotherProcess(), id);
}

TEST_F(PcIdentifierTest, SurvivesATamperedStoredValue) {
    Store("pcid", kOlderId);
    const std::string tampered[] = {"not base64 at all!", Sealed("short"), Sealed(kOlderId + "xyz"), "", "AAAA"};
    for (const std::string& value : tampered) {
        Store("pcidex", value);
        KvUtilityHelper helper;
        EXPECT_EQ(helper.getPCID(), utility::utf8ToWide(kOlderId)) << value;
        // The stored value is repaired.
        EXPECT_EQ(Stored("pcidex"), Sealed(WithChecks(kOlderId)));
    }
}

TEST_F(PcIdentifierTest, StoredValueWinsOverOlderOne) {
    Store("pcid", kOlderId);
    const std::string id = "ffffffffffffffffffff0123456789abcdefXYZ";  // 39 characters
    Store("pcidex", Sealed(WithChecks(id)));
    KvUtilityHelper helper;
    EXPECT_EQ(helper.getPCID(), utility::utf8ToWide(id));
}

TEST_F(PcIdentifierTest, FortyCharacterPlaintextGivesThirtySeven) {
    const std::string id(37, 'k');
    Store("pcidex", Sealed(id + "kkk"));
    KvUtilityHelper helper;
    EXPECT_EQ(helper.getPCID(), utility::utf8ToWide(id));
}

TEST_F(PcIdentifierTest, ShortOlderValueIsIgnored) {
    Store("pcid", "0123456789 0123456789 012345678");  // 29 characters without the blanks
    KvUtilityHelper helper;
    const std::string id = utility::wideToUtf8(helper.getPCID());
    std::vector<std::wstring> addresses;
    SystemUtility::Device::GetMacAddressByIpHelper(addresses, -1, false, true);
    if (addresses.empty()) {
        EXPECT_EQ(id.size(), 36u);  // a fresh GUID
    } else {
        EXPECT_EQ(id, KvUtilityHelper::macDigestOf(addresses));
    }
}

TEST(MacDigestTest, CountPrefixOnlyForSeveralAdapters) {
    EXPECT_EQ(KvUtilityHelper::macDigestOf({}), "");
    EXPECT_EQ(KvUtilityHelper::macDigestOf({L"001122334455"}), "572e74cdf761d0e4038509919cd8af1a");
    EXPECT_EQ(KvUtilityHelper::macDigestOf({L"AABBCCDDEEFF", L"001122334455", L"0A0B0C0D0E0F"}),
              "3-9ae312aefe091e20acf21c9519ef6626");
}

TEST(MacAddressTest, AddressesAreTwelveUpperCaseHexDigits) {
    std::vector<std::wstring> addresses;
    const bool found = SystemUtility::Device::GetMacAddressByIpHelper(addresses, -1, true, true);
    EXPECT_EQ(found, !addresses.empty());
    for (const std::wstring& address : addresses) {
        EXPECT_EQ(address.size(), 12u);
        EXPECT_EQ(address.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos);
    }
    std::vector<std::wstring> one;
    SystemUtility::Device::GetMacAddressByIpHelper(one, 1, true, true);
    EXPECT_LE(one.size(), 1u);
}

// Set for a child of this test program that only reports its own command line.
constexpr wchar_t kCommandLineOut[] = L"TARNVEX_TEST_COMMAND_LINE_OUT";

TEST(ProcessCommandLineTest, QuotesThePathAloneWithoutParameters) {
    TempFolder folder;
    const std::wstring self = ownPath();
    ::SetEnvironmentVariableW(kCommandLineOut, folder.file(L"command_line.txt").c_str());
    utility::UniqueHandle child =
        tarnvex::test::StartWithRetries([&] { return utility::process::create(self, L"", false, nullptr); });
    const DWORD startError = ::GetLastError();
    ::SetEnvironmentVariableW(kCommandLineOut, nullptr);
    ASSERT_TRUE(child) << "error " << startError;
    ASSERT_EQ(::WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
    EXPECT_EQ(utility::utf8ToWide(ReadFileBytes(folder.file(L"command_line.txt"))), L"\"" + self + L"\"");
}

void __cdecl testCrashCallback() {}

TEST(CrashReportTest, CallsTheReporterInOrder) {
    TempFolder folder;
    ASSERT_TRUE(::CopyFileW((utility::ufile::getExeDir() + L"faultpost.dll").c_str(),
                            folder.file(L"faultpost.dll").c_str(), FALSE));
    KvUtilityHelper::initCrashReport(folder.path() + L"\\", L"Tarnvex", L"1.2.25",
                                     {L"C:\\logs\\tarnvex.log", L"C:\\logs\\enginehost.log"}, &testCrashCallback);
    char callback[32] = {};
    std::snprintf(callback, sizeof(callback), "%p", reinterpret_cast<void*>(&testCrashCallback));
    const std::string expected =
        "InitBugReport\tTarnvex\t1.2.25\tTarnvex\r\n"
        "SetShowReportUI\t0\r\n"
        "SetCrashCallback\t" +
        std::string(callback) +
        "\r\n"
        "AddCustomReportFile\tC:\\logs\\tarnvex.log\r\n"
        "AddCustomReportFile\tC:\\logs\\enginehost.log\r\n"
        "SetPCInfo\tTarnvex\t2703\t1.2.25\t0\r\n"
        "SetRestartExePath\t" +
        utility::wideToUtf8(ownPath()) + "\r\n";
    EXPECT_EQ(ReadFileBytes(folder.file(L"faultpost_calls.txt")), expected);
}

TEST(CrashReportTest, MissingLibraryIsLoggedOnly) {
    TempFolder folder;
    LogCapture log;
    KvUtilityHelper::initCrashReport(folder.path() + L"\\", L"Tarnvex", L"1.2.25", {}, nullptr);
    EXPECT_TRUE(log.contains(L"load faultpost.dll failed, path=" + folder.path() + L"\\faultpost.dll, error="));
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.functionOf(L"load faultpost.dll failed"), "KvUtilityHelper::initCrashReport");
}

}  // namespace

int main(int argc, char** argv) {
    wchar_t commandLineOut[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(kCommandLineOut, commandLineOut, MAX_PATH) != 0) {
        WriteFileBytes(commandLineOut, utility::wideToUtf8(::GetCommandLineW()));
        return 0;
    }
    // A child started by PcIdentifierTest: compute the identifier and leave.
    const std::string flag = "--print-pcid=";
    if (argc == 2 && std::string(argv[1]).rfind(flag, 0) == 0) {
        KvUtilityHelper helper;
        WriteFileBytes(utility::utf8ToWide(std::string(argv[1]).substr(flag.size())),
                       utility::wideToUtf8(helper.getPCID()));
        return 0;
    }
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
