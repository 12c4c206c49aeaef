#include "tests/toolkit/fixture_paths.h"

#include <windows.h>

namespace toolkit_test {

std::wstring ProgramFolder() {
  wchar_t module[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring path(module, length);
  return path.substr(0, path.rfind(L'\\') + 1);
}

std::wstring ArchiveFixture(const std::wstring& name) {
  return ProgramFolder() + L"toolkit_fixtures\\" + name;
}

}  // namespace toolkit_test
