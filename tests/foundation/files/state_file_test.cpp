/*
 * Checks the on-disk state store and what it is built on: where data files live, how
 * EncryptedDataFile saves through a .tmp file, and how it loads either plain text or
 * marker-prefixed AES ciphertext. It also covers how AESUtils pads, keys and rejects input, and
 * how ProgramSettings takes keys from built-in values, an ini file or a scoped override. Fixture
 * tests point the data folder at a fresh temporary folder, so every save and load touches only
 * that folder. Byte-exact expectations come from sizes worked out by block padding or from
 * ciphertext made by the openssl command line.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/crypto/aes_utils.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/files/program_settings.h"
#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

// Equal to the default localDataPassphrase checked in ProgramSettingsTest, so the helpers below
// encrypt with the program's default key.
const char* const kPassphrase = "VORTAXE_PLM_GRN_7391";
// Byte length of the VOSTREL_ENCRYPTED prefix that marks an encrypted data file: 7 + 1 + 9 = 17.
constexpr size_t kMarkerLength = 17;

// Members are built in declaration order, so the temporary folder exists before the data directory
// is pointed at it. On teardown the override ends before the folder goes away.
class StateFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    AppPaths::ScopedOverride dataDir{folder.path()};
};

// GetDataSubDir creates the subfolder as it returns its path, as the exists checks on either side
// of the call show. An empty name gives the root itself, with its trailing backslash.
TEST_F(StateFileTest, DataFolderPaths) {
    const std::wstring root = folder.path() + L"\\";
    EXPECT_EQ(AppPaths::GetDataDir(), root);
    EXPECT_EQ(AppPaths::GetDataFilePath(L"setting.data"), root + L"setting.data");
    EXPECT_EQ(AppPaths::GetDataSubDir(L""), root);
    EXPECT_FALSE(utility::ufile::exists(root + L"SDK"));
    EXPECT_EQ(AppPaths::GetDataSubDir(L"SDK"), root + L"SDK\\");
    EXPECT_TRUE(utility::ufile::exists(root + L"SDK"));
}

// No fixture here, so no override is active and the real default location is used.
TEST(AppPathsDefaultTest, DataFolderIsTarnvexUnderApplicationData) {
    const std::wstring appData = utility::ufile::getAppDataDir();
    ASSERT_FALSE(appData.empty());
    EXPECT_EQ(AppPaths::GetDataFilePath(L"x.data"), appData + L"\\Tarnvex\\x.data");
}

// A plain save writes the text as it is, with no marker, and leaves no .tmp file behind.
TEST_F(StateFileTest, PlainRoundTrip) {
    ASSERT_TRUE(EncryptedDataFile::Save(L"recent.data", "[]", false));
    EXPECT_EQ(ReadFileBytes(folder.file(L"recent.data")), "[]");
    EXPECT_FALSE(utility::ufile::exists(folder.file(L"recent.data.tmp")));
    std::string text;
    // Seeded with the opposite of the expected result so the test proves that Load writes the
    // flag.
    bool encrypted = true;
    ASSERT_TRUE(EncryptedDataFile::Load(L"recent.data", text, &encrypted));
    EXPECT_EQ(text, "[]");
    EXPECT_FALSE(encrypted);
}

// Each file is the 17-byte marker followed by whole 16-byte blocks. Sixteen bytes of text fill a
// block exactly and need a full pad block (17 + 32 = 49). Empty text still gets one pad block (17
// + 16). The JSON text of 8 + 3 + 2 = 13 bytes fits in one block.
TEST_F(StateFileTest, EncryptedSizesAndRoundTrip) {
    struct Case {
        std::string text;
        size_t fileSize;
    };
    const Case cases[] = {
        {"0123456789abcdef", kMarkerLength + 32},
        {"", kMarkerLength + 16},
        {"{\"uid\":\"\xE5\x8A\xA0\"}", kMarkerLength + 16},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(EncryptedDataFile::Save(L"user.data", c.text, true));
        const std::string bytes = ReadFileBytes(folder.file(L"user.data"));
        EXPECT_EQ(bytes.size(), c.fileSize);
        EXPECT_EQ(bytes.substr(0, kMarkerLength), "VOSTREL_ENCRYPTED");
        // Load must replace, not append to, what the output already held.
        std::string text = "stale";
        bool encrypted = false;
        ASSERT_TRUE(EncryptedDataFile::Load(L"user.data", text, &encrypted));
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(encrypted);
    }
}

// A failed load writes neither output.
TEST_F(StateFileTest, MissingFileLeavesOutputsAlone) {
    std::string text = "kept";
    bool encrypted = true;
    EXPECT_FALSE(EncryptedDataFile::Load(L"missing.data", text, &encrypted));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(encrypted);
}

// The marker must match exactly and in full. An empty file, a bare prefix of it, a lower-case copy
// and one with its last letter changed all come back as plain text, byte for byte, with the flag
// cleared.
TEST_F(StateFileTest, FormsThatAreNotTheMarkerLoadAsPlain) {
    const std::string cases[] = {"", "VOSTREL", "vostrel_encrypted then text", "VOSTREL_ENCRYPTEd........"};
    for (const std::string& content : cases) {
        WriteFileBytes(folder.file(L"f.data"), content);
        std::string text;
        bool encrypted = true;
        ASSERT_TRUE(EncryptedDataFile::Load(L"f.data", text, &encrypted));
        EXPECT_EQ(text, content);
        EXPECT_FALSE(encrypted);
    }
}

// Each case carries the exact marker followed by ciphertext AES rejects: one stray byte, no bytes
// at all, or 31 bytes, none a whole number of 16-byte blocks. A null flag pointer is accepted, and
// the text keeps its old value.
TEST_F(StateFileTest, BrokenCiphertextFailsToLoad) {
    LogCapture log;
    const std::string cases[] = {
        std::string("VOSTREL_ENCRYPTED") + "x",
        std::string("VOSTREL_ENCRYPTED"),
        std::string("VOSTREL_ENCRYPTED") + std::string(31, 'a'),
    };
    for (const std::string& content : cases) {
        WriteFileBytes(folder.file(L"f.data"), content);
        std::string text = "kept";
        EXPECT_FALSE(EncryptedDataFile::Load(L"f.data", text, nullptr));
        EXPECT_EQ(text, "kept");
    }
}

// Only a file whose bytes did not decrypt is known to be damaged: one another program holds
// says nothing of its bytes, and a caller must not take it for damaged or missing.
TEST_F(StateFileTest, ALoadTellsAFileInUseFromADamagedOrMissingOne) {
    WriteFileBytes(folder.file(L"plain.data"), "{}");
    WriteFileBytes(folder.file(L"damaged.data"), "VOSTREL_ENCRYPTEDx");
    WriteFileBytes(folder.file(L"held.data"), "{}");
    // As the writer that has just moved it into place holds it.
    const utility::UniqueHandle writer(::CreateFileW(folder.file(L"held.data").c_str(), GENERIC_WRITE | DELETE, 0,
                                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle was opened with share mode 0, so every other open of held.data fails while it
    // lives; the file's bytes are never reached.
    ASSERT_TRUE(writer);
    // Four outcomes: read, absent, read but not decrypted, and not readable at all.
    const struct {
        const wchar_t* file;
        EncryptedDataFile::Loaded loaded;
    } cases[] = {
        {L"plain.data", EncryptedDataFile::Loaded::Yes},
        {L"missing.data", EncryptedDataFile::Loaded::Missing},
        {L"damaged.data", EncryptedDataFile::Loaded::NotDecrypted},
        {L"held.data", EncryptedDataFile::Loaded::NotRead},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(EncryptedDataFile::LoadTelling(c.file, text, nullptr), c.loaded) << c.file;
    }
    // After a NotRead result, the thread's last error is still the one from the failed open: here,
    // the sharing violation caused by the share-mode-0 handle.
    std::string text;
    EncryptedDataFile::LoadTelling(L"held.data", text, nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// Save stages the new text in a .tmp file and then replaces the data file. When that last step
// fails, Save returns false, removes the .tmp file and leaves the old bytes in place.
TEST_F(StateFileTest, FailedFinalMoveKeepsTheOldFile) {
    ASSERT_TRUE(EncryptedDataFile::Save(L"advert.data", "old", false));
    // Another process holds the file open without sharing deletion, so it cannot be replaced.
    utility::UniqueHandle locked(::CreateFileW(folder.file(L"advert.data").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(locked);
    EXPECT_FALSE(EncryptedDataFile::Save(L"advert.data", "new", false));
    // The lock is let go before the old content is read back.
    locked.reset();
    EXPECT_EQ(ReadFileBytes(folder.file(L"advert.data")), "old");
    EXPECT_FALSE(utility::ufile::exists(folder.file(L"advert.data.tmp")));
}

// The override points two levels below a folder that does not exist yet, and Save creates both
// levels before writing.
TEST_F(StateFileTest, SaveCreatesAMissingDataFolder) {
    AppPaths::ScopedOverride nested(folder.file(L"fresh\\Tarnvex"));
    EXPECT_TRUE(EncryptedDataFile::Save(L"setting.data", "{}", false));
    EXPECT_EQ(ReadFileBytes(folder.file(L"fresh\\Tarnvex\\setting.data")), "{}");
}

// A failure is recorded by EXPECT_TRUE, and the possibly empty cipher is still returned, so the
// caller's size or byte check fails too.
std::string encrypt(const std::string& plain) {
    std::string cipher;
    EXPECT_TRUE(
        AESUtils::aes_encrypt(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), kPassphrase, cipher));
    return cipher;
}

// Returns the AESUtils status: 0 on success and -1 on every rejection these tests make.
int decrypt(const std::string& cipher, std::string& plain) {
    return AESUtils::aes_decrypt(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(), kPassphrase,
                                 plain);
}

// Padding always adds at least one byte. Both 0 and 15 bytes round up to one 16-byte block, while
// 16 bytes need a second block made only of padding.
TEST(AesUtilsTest, PadsToWholeBlocks) {
    EXPECT_EQ(encrypt("").size(), 16u);
    EXPECT_EQ(encrypt(std::string(15, 'x')).size(), 16u);
    EXPECT_EQ(encrypt(std::string(16, 'x')).size(), 32u);
    std::string plain;
    ASSERT_EQ(decrypt(encrypt(std::string(15, 'x')), plain), 0);
    EXPECT_EQ(plain, std::string(15, 'x'));
}

// The 20-character passphrase is cut to its first 16 bytes for the key, matching the key in the
// reference command. The 5-byte text pads to the single block compared below.
TEST(AesUtilsTest, UsesAes128CbcWithTheFixedIv) {
    // Reference produced by: openssl enc -aes-128-cbc -K <hex of VORTAXE_PLM_GRN_> -iv <hex of 3074185296307418>
    const std::string cipher = encrypt("hello");
    const unsigned char expected[16] = {0xb9, 0xde, 0x48, 0x5e, 0x38, 0x05, 0x2b, 0xbf,
                                        0x1c, 0x1a, 0xe9, 0x9d, 0x4a, 0x33, 0x34, 0x0c};
    EXPECT_EQ(cipher, std::string(reinterpret_cast<const char*>(expected), 16));
}

// Padding is checked after decryption: the last byte must be a count from 1 to 16, and the bytes
// it covers must all equal it. Otherwise the call returns -1, logs from AESUtils::aes_decrypt and
// leaves the output untouched.
TEST(AesUtilsTest, RejectsBadPadding) {
    LogCapture log;
    // Encrypting whole blocks and dropping the pad block leaves chosen bytes last.
    const auto lastBlockEndingIn = [](const std::string& tail) {
        std::string block(16 - tail.size(), 'p');
        return encrypt(block + tail).substr(0, 16);
    };
    std::string plain = "kept";
    // A pad count of 0 and one of 17 (0x11) both fall outside the range 1 to 16.
    EXPECT_EQ(decrypt(lastBlockEndingIn(std::string(1, '\0')), plain), -1);
    EXPECT_EQ(decrypt(lastBlockEndingIn(std::string(1, '\x11')), plain), -1);
    EXPECT_EQ(log.count(L"bad padding byte"), 2u);
    // The count is 3 and in range, but the three last bytes are 01 03 03, so the check on the
    // covered bytes fails instead.
    EXPECT_EQ(decrypt(lastBlockEndingIn("\x01\x03\x03"), plain), -1);
    // The count of lines holding "bad padding" includes the two "bad padding byte" lines, so this
    // third rejection makes it 3.
    EXPECT_EQ(log.count(L"bad padding"), 3u);
    EXPECT_EQ(log.functionOf(L"bad padding"), "AESUtils::aes_decrypt");
    EXPECT_EQ(plain, "kept");
}

// Decrypt rejects empty input, 17 bytes (one over a block) and a null pointer even with a valid
// length. Encrypt rejects a null pointer even for zero length.
TEST(AesUtilsTest, RejectsInputThatIsNotWholeBlocks) {
    std::string plain;
    EXPECT_EQ(decrypt("", plain), -1);
    EXPECT_EQ(decrypt(std::string(17, 'a'), plain), -1);
    EXPECT_EQ(AESUtils::aes_decrypt(nullptr, 16, kPassphrase, plain), -1);
    std::string cipher;
    EXPECT_FALSE(AESUtils::aes_encrypt(nullptr, 0, kPassphrase, cipher));
}

// Lower-case hex, high nibble first: the byte 0x3A becomes "3a". This is the form openssl's -K and
// -iv options take.
std::string hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char byte : bytes) {
        out += kDigits[static_cast<unsigned char>(byte) >> 4];
        out += kDigits[static_cast<unsigned char>(byte) & 0x0F];
    }
    return out;
}

// Skipped unless the run can reach a Unix shell, which UnixPath shows by mapping the drive root to
// a non-empty path.
TEST(AesUtilsTest, ShortPassphraseIsZeroFilled) {
    if (tarnvex::test::UnixPath(L"C:\\").empty()) GTEST_SKIP() << "needs Wine to reach openssl";
    // The PC id key is 15 characters; the key's 16th byte is a zero. The reference
    // comes from the openssl command line with exactly that key.
    const std::string passphrase = "qomprat19874521";
    // The key openssl is given: the passphrase plus one zero byte, 16 bytes in all.
    const std::string key = passphrase + std::string(1, '\0');
    const std::string plain = "identifier";
    TempFolder folder;
    const std::wstring reference = folder.file(L"reference.bin");
    // The script's result is compared with "0", the exit status of the pipeline that writes the
    // reference file.
    ASSERT_EQ(tarnvex::test::RunUnixScript(folder, "printf " + plain + " | openssl enc -aes-128-cbc -K " + hex(key) +
                                                       " -iv " + hex("3074185296307418") + " -out '" +
                                                       tarnvex::test::UnixPath(reference) + "'"),
              "0");
    std::string cipher;
    ASSERT_TRUE(AESUtils::aes_encrypt(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                      passphrase.c_str(), cipher));
    // Compared as hex so that a mismatch prints readably.
    EXPECT_EQ(hex(cipher), hex(ReadFileBytes(reference)));
}

// A path that does not exist gives the built-in values, and Current() with no override in place
// gives the same passphrase.
TEST(ProgramSettingsTest, DefaultsAreTheFormerBuiltInKeys) {
    const utility::ProgramSettings settings = utility::ProgramSettings::LoadFrom(L"C:\\nowhere\\tarnvex.ini");
    EXPECT_EQ(settings.localDataPassphrase, "VORTAXE_PLM_GRN_7391");
    EXPECT_EQ(settings.pcIdKey, "qomprat19874521");
    EXPECT_EQ(settings.userCenterSecret, "7c7b68aca4e38ba73dde0c62733074ed");
    EXPECT_EQ(settings.reportSigningKey, "TVX_REPORT_K7Q2LM9D");
    EXPECT_EQ(settings.probeFallbackAddress, "223.5.5.5");
    EXPECT_EQ(utility::ProgramSettings::Current().localDataPassphrase, "VORTAXE_PLM_GRN_7391");
}

// Only [keys] entries present in the file change. localDataPassphrase is absent, so it keeps its
// built-in value.
TEST(ProgramSettingsTest, DeploymentFileOverridesEachKey) {
    TempFolder folder;
    WriteFileBytes(folder.file(L"tarnvex.ini"),
                   "[keys]\r\npcIdKey=deployment-key-1\r\nuserCenterSecret=0123456789abcdef0123456789abcdef\r\n"
                   "reportSigningKey=DEPLOYMENT_KEY_0001\r\nprobeFallbackAddress=127.0.0.1\r\n");
    const utility::ProgramSettings settings = utility::ProgramSettings::LoadFrom(folder.file(L"tarnvex.ini"));
    EXPECT_EQ(settings.pcIdKey, "deployment-key-1");
    EXPECT_EQ(settings.userCenterSecret, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(settings.reportSigningKey, "DEPLOYMENT_KEY_0001");
    EXPECT_EQ(settings.probeFallbackAddress, "127.0.0.1");
    EXPECT_EQ(settings.localDataPassphrase, "VORTAXE_PLM_GRN_7391");
}

// ScopedOverride makes Current() return the given settings until it is destroyed; then the
// built-in value comes back.
TEST(ProgramSettingsTest, OverrideLastsForItsScope) {
    utility::ProgramSettings changed;
    changed.userCenterSecret = "ffffffffffffffffffffffffffffffff";
    {
        const utility::ProgramSettings::ScopedOverride override(changed);
        EXPECT_EQ(utility::ProgramSettings::Current().userCenterSecret, "ffffffffffffffffffffffffffffffff");
    }
    EXPECT_EQ(utility::ProgramSettings::Current().userCenterSecret, "7c7b68aca4e38ba73dde0c62733074ed");
}

}  // namespace
