/*
 * Tests ToRegistryQuery, which turns a game record's registry entry into a query. Root and type
 * names are matched exactly against the Windows names, the path and value name pass through
 * untouched, and only REG_EXPAND_SZ asks for environment expansion. A second test writes a real
 * value under HKEY_CURRENT_USER and reads it back through the query.
 */
#include "api/registry_query.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "api/records/game_record.h"
#include "foundation/win/registry_value.h"
#include "tests/support/fakes/registry_writes.h"

namespace korvane {
namespace {

// Root and type names, the numeric root and value type expected for them, and whether expansion is
// expected.
struct RegistryQueryCase {
    const wchar_t* root;
    const wchar_t* type;
    uint32_t expectedRoot;
    uint32_t expectedType;
    bool expand;
};

class ToRegistryQueryTest : public ::testing::TestWithParam<RegistryQueryCase> {};

TEST_P(ToRegistryQueryTest, MapsNamesExactly) {
    const RegistryQueryCase& c = GetParam();
    PcRegistryVo item;
    item.registryRoot = c.root;
    // Spaces at either end and a %GAME% token show that the path and name are copied as given,
    // with no trimming or expansion.
    item.registryPath = L" Software\\%GAME%\\ ";
    item.registryName = L" InstallDir";
    item.registryType = c.type;
    const RegistryQuery query = ToRegistryQuery(item);
    EXPECT_EQ(query.root, c.expectedRoot);
    EXPECT_EQ(query.valueType, c.expectedType);
    EXPECT_EQ(query.expandEnvironment, c.expand);
    EXPECT_EQ(query.path, L" Software\\%GAME%\\ ");
    EXPECT_EQ(query.valueName, L" InstallDir");
}

// Expected roots are the predefined HKEY handle values and types the REG_* numbers, and an
// unmatched name gives 0. Matching is exact and case-sensitive: the lower-case root gives 0 while
// its REG_BINARY still gives 3, so root and type are mapped separately, and a trailing space or
// REG_DWORD_BIG_ENDIAN also gives 0.
INSTANTIATE_TEST_SUITE_P(
    Names,
    ToRegistryQueryTest,
    ::testing::Values(RegistryQueryCase{L"HKEY_CURRENT_USER", L"REG_SZ", 0x80000001u, 1, false},
                      RegistryQueryCase{L"HKEY_LOCAL_MACHINE", L"REG_EXPAND_SZ", 0x80000002u, 2, true},
                      RegistryQueryCase{L"HKEY_CLASSES_ROOT", L"REG_MULTI_SZ", 0x80000000u, 7, false},
                      RegistryQueryCase{L"HKEY_USERS", L"REG_DWORD", 0x80000003u, 4, false},
                      RegistryQueryCase{L"HKEY_CURRENT_CONFIG", L"REG_QWORD", 0x80000005u, 11, false},
                      RegistryQueryCase{L"hkey_local_machine", L"REG_BINARY", 0, 3, false},
                      RegistryQueryCase{L"HKLM", L"reg_sz", 0, 0, false},
                      RegistryQueryCase{L"", L"", 0, 0, false},
                      RegistryQueryCase{L"HKEY_CURRENT_USER ", L"REG_DWORD_BIG_ENDIAN", 0, 0, false}));

TEST(RegistryQueryTest, QueryFromAGameRecordReadsTheValue) {
    // Adding the process id keeps the key apart from other test processes running at the same
    // time.
    const std::wstring keyPath = L"Software\\TarnvexTests\\Query" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(tarnvex::test::WriteRegistryText(HKEY_CURRENT_USER, keyPath, L"InstallPath", L"D:\\Game"));
    PcRegistryVo item;
    item.registryRoot = L"HKEY_CURRENT_USER";
    item.registryPath = keyPath;
    item.registryName = L"InstallPath";
    item.registryType = L"REG_DWORD";  // the stored type decides
    EXPECT_EQ(utility::readRegistryValue(ToRegistryQuery(item)).text, L"D:\\Game");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, keyPath.c_str());
}

}  // namespace
}  // namespace korvane
