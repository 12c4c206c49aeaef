#pragma once

// The program's own files beside it (its skin, its language table), read as any program
// reads a file, links followed: the link guard (foundation/files/link_guard.h) is for the
// data folder, which any of the user's processes can write, and the program's folder is
// not that. Never for a path under the data folder.

#include <cstdint>
#include <string>

#include "foundation/files/whole_file.h"

namespace utility::ufile {

// The whole file into bytes, when it holds at most maxBytes. Logs nothing.
WholeFileRead readProgramFile(const std::wstring& path, uint64_t maxBytes, std::string& bytes);

}  // namespace utility::ufile
