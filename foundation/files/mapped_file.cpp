#include "foundation/files/mapped_file.h"

#include "foundation/files/open_to_read.h"

namespace utility::ufile {

bool MappedFile::open(const std::wstring& path) {
    close();
    // Under the data folder a link swapped in after a file was written must not lead the
    // view elsewhere: the program may read with the administrator's token.
    file_ = openToRead(path);
    LARGE_INTEGER size{};
    // The view's size is kept in 32 bits; larger files are refused rather than cut.
    if (!file_ || !::GetFileSizeEx(file_.get(), &size) || size.QuadPart < 0 || size.QuadPart > UINT32_MAX) {
        close();
        return false;
    }
    size_ = static_cast<uint32_t>(size.QuadPart);
    if (size_ == 0) return true;
    mapping_.reset(::CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (mapping_) view_.reset(::MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view_) {
        close();
        return false;
    }
    return true;
}

void MappedFile::close() {
    view_.reset();
    mapping_.reset();
    file_.reset();
    size_ = 0;
}

}  // namespace utility::ufile
