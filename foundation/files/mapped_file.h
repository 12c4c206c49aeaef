#pragma once

#include <cstdint>
#include <string>

#include "foundation/win/win_handle.h"

namespace utility::ufile {

// A read-only view of a whole file, opened as readAll opens one (never through a link
// under the data folder). An empty file opens with no view.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool open(const std::wstring& path);
    void close();
    const unsigned char* data() const { return static_cast<const unsigned char*>(view_.get()); }
    uint32_t size() const { return size_; }

private:
    UniqueHandle file_;
    UniqueHandle mapping_;
    UniqueMappedView view_;
    uint32_t size_ = 0;
};

}  // namespace utility::ufile
