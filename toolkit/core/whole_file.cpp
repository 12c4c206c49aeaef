#include "toolkit/core/whole_file.h"

#include <windows.h>
#include <stdlib.h>

#include "foundation/win_handle.h"

namespace Weft {

void* ReadWholeFile(const wchar_t* path, long long maxBytes, size_t* size, bool* opened) {
  *size = 0;
  const utility::UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (opened != nullptr) *opened = file.valid();
  if (!file.valid()) return nullptr;
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(file.get(), &length) || length.QuadPart <= 0 || length.QuadPart > maxBytes ||
      length.QuadPart > MAXDWORD) {
    return nullptr;
  }
  const DWORD wanted = static_cast<DWORD>(length.QuadPart);
  void* buffer = malloc(wanted);
  if (buffer == nullptr) return nullptr;
  DWORD read = 0;
  if (!::ReadFile(file.get(), buffer, wanted, &read, nullptr) || read != wanted) {
    free(buffer);
    return nullptr;
  }
  *size = wanted;
  return buffer;
}

}  // namespace Weft
