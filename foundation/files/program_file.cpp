#include "foundation/files/program_file.h"

#include <windows.h>

#include "foundation/files/handle_io.h"
#include "foundation/win/win_handle.h"

namespace utility::ufile {

ProgramFileRead readProgramFile(const std::wstring& path, uint64_t maxBytes, std::string& bytes) {
    const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return ProgramFileRead::NotOpened;
    return readWhole(file.get(), maxBytes, bytes) ? ProgramFileRead::Read : ProgramFileRead::NotRead;
}

}  // namespace utility::ufile
