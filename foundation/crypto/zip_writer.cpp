#include "foundation/crypto/zip_writer.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>

#include <minizip/zip.h>

#include "foundation/files/handle_io.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/open_to_read.h"
#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"

namespace utility {

namespace {

constexpr size_t kInitialReservation = 1024 * 1024;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// General-purpose flag bit 11: entry names are UTF-8.
constexpr uLong kUtf8NamesFlag = 1u << 11;
// DOS dates cannot hold anything before 1980-01-01.
constexpr int64_t kEarliestDosTime = 315532800;

// The archive grows in memory; minizip reaches it through these file functions.
struct MemoryStream {
    std::vector<unsigned char> bytes;
    uint64_t position = 0;
};

voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int) {
    return opaque;
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* memory = static_cast<MemoryStream*>(stream);
    if (memory->position >= memory->bytes.size()) return 0;
    const uLong count = static_cast<uLong>(std::min<uint64_t>(size, memory->bytes.size() - memory->position));
    std::memcpy(buffer, memory->bytes.data() + memory->position, count);
    memory->position += count;
    return count;
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto* memory = static_cast<MemoryStream*>(stream);
    const uint64_t end = memory->position + size;
    if (end > memory->bytes.size()) memory->bytes.resize(static_cast<size_t>(end));
    std::memcpy(memory->bytes.data() + memory->position, buffer, size);
    memory->position = end;
    return size;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* memory = static_cast<MemoryStream*>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = memory->position;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        base = memory->bytes.size();
    } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
        return -1;
    }
    memory->position = base + offset;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf) {
    return 0;
}

std::string normalizedName(const std::string& name) {
    std::string result = name;
    std::replace(result.begin(), result.end(), '\\', '/');
    result.erase(0, result.find_first_not_of('/'));
    return result;
}

zip_fileinfo fileInfoAt(int64_t time) {
    const __time64_t clamped = std::max<int64_t>(time, kEarliestDosTime);
    std::tm local{};
    zip_fileinfo info{};
    if (_localtime64_s(&local, &clamped) == 0) {
        info.tmz_date.tm_sec = local.tm_sec;
        info.tmz_date.tm_min = local.tm_min;
        info.tmz_date.tm_hour = local.tm_hour;
        info.tmz_date.tm_mday = local.tm_mday;
        info.tmz_date.tm_mon = local.tm_mon;
        info.tmz_date.tm_year = local.tm_year + 1900;
    } else {
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_year = 1980;
    }
    return info;
}

}  // namespace

class ZipWriter::Impl {
public:
    explicit Impl(int level) : level_(level) {}
    ~Impl() { reset(); }

    bool start() {
        if (archive_ != nullptr) return true;
        stream_ = std::make_unique<MemoryStream>();
        stream_->bytes.reserve(kInitialReservation);
        zlib_filefunc64_def functions{};
        functions.zopen64_file = memoryOpen;
        functions.zread_file = memoryRead;
        functions.zwrite_file = memoryWrite;
        functions.ztell64_file = memoryTell;
        functions.zseek64_file = memorySeek;
        functions.zclose_file = memoryClose;
        functions.zerror_file = memoryError;
        functions.opaque = stream_.get();
        archive_ = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
        if (archive_ == nullptr) stream_.reset();
        return archive_ != nullptr;
    }

    bool started() const { return archive_ != nullptr; }

    bool hasName(const std::string& name) const { return names_.count(name) != 0; }

    // Adds one entry; a folder entry has a name ending in "/" and no data.
    bool addEntry(const std::string& name, const void* data, size_t length, zip_fileinfo info, const char* comment) {
        const bool folder = name.back() == '/';
        if (folder) info.external_fa = FILE_ATTRIBUTE_DIRECTORY;
        const int method = folder ? 0 : Z_DEFLATED;
        const int zip64 = length >= 0xFFFFFFFFu ? 1 : 0;
        if (zipOpenNewFileInZip4_64(archive_, name.c_str(), &info, nullptr, 0, nullptr, 0, comment, method, level_, 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8NamesFlag,
                                    zip64) != ZIP_OK) {
            return false;
        }
        bool ok = true;
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t offset = 0; ok && offset < length;) {
            const auto chunk = static_cast<unsigned>(std::min<size_t>(length - offset, 1u << 30));
            ok = zipWriteInFileInZip(archive_, bytes + offset, chunk) == ZIP_OK;
            offset += chunk;
        }
        ok = zipCloseFileInZip(archive_) == ZIP_OK && ok;
        if (ok) names_.insert(name);
        return ok;
    }

    bool finish(std::vector<unsigned char>& archive) {
        const bool ok = zipClose(archive_, nullptr) == ZIP_OK;
        archive_ = nullptr;
        if (ok) archive = std::move(stream_->bytes);
        reset();
        return ok;
    }

private:
    void reset() {
        if (archive_ != nullptr) zipClose(archive_, nullptr);
        archive_ = nullptr;
        stream_.reset();
        names_.clear();
    }

    int level_;
    std::unique_ptr<MemoryStream> stream_;
    zipFile archive_ = nullptr;
    std::set<std::string> names_;
};

ZipWriter::ZipWriter(int compressionLevel) : impl_(std::make_unique<Impl>(compressionLevel)) {}

ZipWriter::~ZipWriter() = default;

ZipWriter::ErrorCode ZipWriter::addMemory(const std::string& name,
                                          const void* data,
                                          size_t length,
                                          const std::optional<EntryInfo>& info) {
    if (!impl_->start()) return ErrorCode::ArchiveFailed;
    if (name.empty() || (data == nullptr && length != 0)) return ErrorCode::BadArgument;
    const std::string entryName = normalizedName(name);
    if (entryName.empty()) return ErrorCode::BadArgument;
    if (impl_->hasName(entryName)) return ErrorCode::DuplicateName;
    const int64_t time = info ? info->time : _time64(nullptr);
    const char* comment = info && !info->comment.empty() ? info->comment.c_str() : nullptr;
    return impl_->addEntry(entryName, data, length, fileInfoAt(time), comment) ? ErrorCode::Ok
                                                                               : ErrorCode::ArchiveFailed;
}

ZipWriter::ErrorCode ZipWriter::addFile(const std::string& name, const std::wstring& sourcePath, bool useFileTime) {
    if (!impl_->start()) return ErrorCode::ArchiveFailed;
    // Shared with writers: log files are packed while their programs still write them, or
    // have just moved them into place.
    const UniqueHandle file = ufile::openToRead(sourcePath, kShareAll);
    if (!file) return ErrorCode::SourceUnavailable;
    std::string bytes;
    if (!ufile::readWhole(file.get(), UINT64_MAX, bytes)) return ErrorCode::ReadFailed;
    const EntryInfo info{useFileTime ? ufile::fileModTime(sourcePath) : 0, std::string()};
    return addMemory(name, bytes.data(), bytes.size(), info);
}

ZipWriter::ErrorCode ZipWriter::addDirectoryEntry(const std::string& name) {
    if (!impl_->start()) return ErrorCode::ArchiveFailed;
    std::string entryName = normalizedName(name);
    if (entryName.empty()) return ErrorCode::BadArgument;
    if (entryName.back() != '/') entryName += '/';
    if (impl_->hasName(entryName)) return ErrorCode::DuplicateName;
    return impl_->addEntry(entryName, nullptr, 0, fileInfoAt(_time64(nullptr)), nullptr) ? ErrorCode::Ok
                                                                                         : ErrorCode::ArchiveFailed;
}

ZipWriter::ErrorCode ZipWriter::addDirectory(const std::wstring& sourceFolder,
                                             const std::string& namePrefix,
                                             bool recursive) {
    // A link in the folder's place is no folder of ours to walk.
    const DWORD attributes = ::GetFileAttributesW(sourceFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return ErrorCode::SourceUnavailable;
    }
    std::string prefix = normalizedName(namePrefix);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    return addFolderEntries(sourceFolder, prefix, recursive);
}

// Links are never followed: what a link in the folder names is not ours to pack. A folder
// that is there but cannot be listed (or a link took its place meanwhile) fails the walk.
ZipWriter::ErrorCode ZipWriter::addFolderEntries(const std::wstring& folder,
                                                 const std::string& prefix,
                                                 bool recursive) {
    std::vector<ufile::FolderEntry> entries;
    if (!ufile::listWithoutLinks(folder, entries)) return ErrorCode::FileSystemError;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& entry : entries) {
        // addDirectoryEntry and addMemory turn its separators into "/".
        const std::string name = prefix + wideToUtf8(entry.name);
        const std::wstring path = folder + (folder.ends_with(L'\\') ? L"" : L"\\") + entry.name;
        ErrorCode result = entry.isFolder ? addDirectoryEntry(name) : addFile(name, path, true);
        if (result == ErrorCode::Ok && entry.isFolder && recursive) result = addFolderEntries(path, name + "/", true);
        if (result != ErrorCode::Ok) return result;
    }
    return ErrorCode::Ok;
}

std::vector<unsigned char> ZipWriter::finalize(ErrorCode* error) {
    std::vector<unsigned char> archive;
    ErrorCode result = ErrorCode::NotStarted;
    if (impl_->started()) result = impl_->finish(archive) ? ErrorCode::Ok : ErrorCode::ArchiveFailed;
    if (error != nullptr) *error = result;
    return archive;
}

}  // namespace utility
