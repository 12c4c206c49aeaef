#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace utility {

// Packs files and folders into a zip archive held in memory. Archive names use
// "/" (a "\" is turned into "/", leading "/" are dropped) and are unique.
class ZipWriter {
public:
    enum class ErrorCode : int32_t {
        Ok = 0,
        BadArgument = 1,        // empty name, or no data with a non-zero length
        SourceUnavailable = 2,  // the file cannot be opened, or the folder is missing or no folder
        FileSystemError = 3,    // a folder of the walk cannot be listed
        ReadFailed = 4,         // the file cannot be read whole
        ArchiveFailed = 7,      // the zip library failed
        NotStarted = 8,         // finalize before anything was added
        DuplicateName = 9,
    };

    struct EntryInfo {
        int64_t time = 0;  // seconds since 1970
        std::string comment;
    };

    explicit ZipWriter(int compressionLevel);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    ErrorCode addMemory(const std::string& name,
                        const void* data,
                        size_t length,
                        const std::optional<EntryInfo>& info = std::nullopt);
    ErrorCode addFile(const std::string& name, const std::wstring& sourcePath, bool useFileTime);
    ErrorCode addDirectoryEntry(const std::string& name);
    ErrorCode addDirectory(const std::wstring& sourceFolder, const std::string& namePrefix, bool recursive);

    // The archive's bytes (empty on failure); the writer can be used again after.
    std::vector<unsigned char> finalize(ErrorCode* error = nullptr);

private:
    ErrorCode addFolderEntries(const std::wstring& folder, const std::string& prefix, bool recursive);

    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace utility
