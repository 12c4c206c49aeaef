/*
 * Reads one of the program's own files whole, following links everywhere and sharing only reading.
 */
#include "foundation/files/program_file.h"

namespace utility::ufile {

WholeFileRead readProgramFile(const std::wstring& path, uint64_t maxBytes, std::string& bytes) {
    return readWholeFile(path, LinkRule::FollowedEverywhere, FILE_SHARE_READ, maxBytes, bytes);
}

}  // namespace utility::ufile
