/*
 * Builds a fixture's path inside the toolkit_fixtures folder next to the test executable.
 */
#include "tests/toolkit/fixture_paths.h"

#include "foundation/ufile.h"

namespace toolkit_test {

std::wstring ArchiveFixture(const std::wstring& name) {
  return utility::ufile::getExeDir() + L"toolkit_fixtures\\" + name;
}

}  // namespace toolkit_test
