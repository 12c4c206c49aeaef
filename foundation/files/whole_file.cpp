#include "foundation/files/whole_file.h"

#include "foundation/files/handle_io.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/open_to_read.h"
#include "foundation/files/path_text.h"
#include "foundation/win/win_handle.h"

namespace utility::ufile {

namespace {

UniqueHandle openFollowingLinks(const std::wstring& path, DWORD share) {
    return UniqueHandle(
        ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

UniqueHandle openUnderRule(const std::wstring& path, LinkRule links, DWORD share) {
    if (links == LinkRule::FollowedEverywhere) return openFollowingLinks(path, share);
    // What is opened is the full path that was judged: the guard judges the text it is given,
    // and a relative name or a ".." step would not show it the data folder.
    const std::wstring full = getFullPath(path);
    if (full.empty()) return UniqueHandle();
    return liesUnderDataFolder(full) ? openToRead(full, share) : openFollowingLinks(full, share);
}

}  // namespace

WholeFileRead readWholeFile(const std::wstring& path,
                            LinkRule links,
                            DWORD share,
                            uint64_t maxBytes,
                            std::string& bytes) {
    bytes.clear();
    const UniqueHandle file = openUnderRule(path, links, share);
    if (!file) return WholeFileRead::NotOpened;
    return readWhole(file.get(), maxBytes, bytes) ? WholeFileRead::Read : WholeFileRead::NotRead;
}

}  // namespace utility::ufile
