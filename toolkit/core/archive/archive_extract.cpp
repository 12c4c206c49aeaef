/*
 * Unpacks 7z archives with the LZMA SDK decoder. An ArchiveSession owns the decoder's database,
 * its look-ahead buffer and the cached solid block. ExtractArchive opens the session, lends the
 * database to the context for the walk, and WalkEntries decodes each file entry, checks its size
 * and CRC, then hands it either to a callback or to the folder writer. The public entry points
 * build a memory or file input and a context, and RunExtraction reports the context's own error
 * code before the decoder's mapped result.
 */
#include "toolkit/core/archive/archive_extract.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>

#include <lzma/7zCrc.h>

#include "toolkit/core/archive/archive_extract_internal.h"
#include "toolkit/core/archive/archive_input.h"

namespace Weft {

namespace {

// Size of the look-ahead buffer that LookToRead2 reads the input through.
constexpr size_t kLookAheadBytes = 32768;
// Entries of 4 GiB or more are refused.
constexpr UInt64 kEntryLimit = 1ull << 32;

// Both allocation paths the SDK uses come here; a zero-byte request gets no block.
void* __cdecl HeapAlloc7z(ISzAllocPtr, size_t size) {
    return size == 0 ? nullptr : malloc(size);
}
void __cdecl HeapFree7z(ISzAllocPtr, void* address) {
    free(address);
}

// The same allocator serves the main and the temporary allocations of SzArEx_Open and
// SzArEx_Extract.
const ISzAlloc kHeapAllocator = {&HeapAlloc7z, &HeapFree7z};

// CrcCalc needs the CRC table; call_once builds it a single time, even when extractions start on
// several threads at once.
void EnsureCrcTable() {
    static std::once_flag once;
    std::call_once(once, [] { CrcGenerateTable(); });
}

// The decoder's state of one walk, released on every way out.
class ArchiveSession {
public:
    // A failed malloc is not reported here: bufSize becomes 0, and Open returns SZ_ERROR_MEM
    // before anything reads through the buffer.
    explicit ArchiveSession(ISeekInStreamPtr input) {
        SzArEx_Init(&database_);
        LookToRead2_CreateVTable(&look_, False);
        lookBuffer_ = static_cast<Byte*>(malloc(kLookAheadBytes));
        look_.buf = lookBuffer_;
        look_.bufSize = lookBuffer_ == nullptr ? 0 : kLookAheadBytes;
        look_.realStream = input;
        // Must come after buf, bufSize and realStream are set, since it resets the read position
        // over them.
        LookToRead2_INIT(&look_);
    }
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;
    // Runs on every return from ExtractArchive; the cached block and the database go back through
    // the allocator they came from.
    ~ArchiveSession() {
        HeapFree7z(&kHeapAllocator, block_);
        SzArEx_Free(&database_, &kHeapAllocator);
        free(lookBuffer_);
    }

    SRes Open() {
        if (lookBuffer_ == nullptr) return SZ_ERROR_MEM;
        return SzArEx_Open(&database_, &look_.vt, &kHeapAllocator, &kHeapAllocator);
    }

    const CSzArEx& database() const { return database_; }

    // Decodes one entry; the last solid block stays cached for the next one.
    SRes Extract(UInt32 index, const Byte** data, size_t* size) {
        size_t offset = 0;
        size_t processed = 0;
        // blockIndex_, block_ and blockSize_ survive between calls, so an entry in the solid block
        // decoded last is served from that block without decoding it again; the returned data
        // points into block_ and stays valid only until the next Extract or the session's end.
        const SRes result = SzArEx_Extract(&database_, &look_.vt, index, &blockIndex_, &block_, &blockSize_, &offset,
                                           &processed, &kHeapAllocator, &kHeapAllocator);
        *data = block_ == nullptr ? nullptr : block_ + offset;
        *size = processed;
        return result;
    }

private:
    CSzArEx database_;
    CLookToRead2 look_;
    Byte* lookBuffer_ = nullptr;
    // No solid block is cached yet.
    UInt32 blockIndex_ = 0xFFFFFFFF;
    Byte* block_ = nullptr;
    size_t blockSize_ = 0;
};

}  // namespace

void IExtractStream::SetCurrentPath(const std::wstring& path) {
    // Keeps at most kPathUnits - 1 = 259 units so the terminator fits; a 300-unit path keeps its
    // first 259.
    const size_t units = path.size() < kPathUnits - 1 ? path.size() : kPathUnits - 1;
    memcpy(currentPath, path.data(), units * sizeof(wchar_t));
    currentPath[units] = L'\0';
}

std::wstring GetArchiveEntryName(const CSzArEx* database, UInt32 index) {
    // An archive whose entries carry no names at all has no name table.
    if (database->FileNameOffsets == nullptr) return std::wstring();
    // Offsets count 16-bit units; entry i spans [offsets[i], offsets[i + 1]), including its stored
    // terminator.
    const size_t begin = database->FileNameOffsets[index];
    const size_t end = database->FileNameOffsets[index + 1];
    std::wstring name;
    if (end <= begin) return name;
    name.reserve(end - begin);
    // Names are stored as little-endian 16-bit units and are assembled byte by byte, so bytes 0x41
    // 0x00 give L'A' whatever the buffer's alignment.
    const Byte* units = database->FileNames + begin * 2;
    for (size_t i = 0; i < end - begin; ++i) {
        const wchar_t unit = static_cast<wchar_t>(units[i * 2] | (units[i * 2 + 1] << 8));
        if (unit == L'\0') break;
        name.push_back(unit);
    }
    return name;
}

namespace {

// Sum of the sizes of all non-folder entries; it becomes bytesTotal for progress reports.
UInt64 TotalFileBytes(const CSzArEx& database) {
    UInt64 total = 0;
    for (UInt32 i = 0; i < database.NumFiles; ++i) {
        if (!SzArEx_IsDir(&database, i)) total += SzArEx_GetFileSize(&database, i);
    }
    return total;
}

SRes WalkEntries(ArchiveSession& session, IExtractStream* context) {
    // Gives a zero-size entry a non-null data pointer, so outputs never receive null.
    static const Byte kEmptyEntry = 0;
    const CSzArEx& database = session.database();
    CFileOutContext* const files =
        context->kind == IExtractStream::kFileOutput ? static_cast<CFileOutContext*>(context) : nullptr;
    if (files != nullptr) files->bytesTotal = TotalFileBytes(database);
    for (UInt32 i = 0; i < database.NumFiles; ++i) {
        const std::wstring path = GetArchiveEntryName(&database, i);
        // Cancellation is checked before every entry, folder entries included.
        if (files != nullptr && !files->ShouldContinue()) break;
        if (SzArEx_IsDir(&database, i)) {
            // Memory output skips folder entries; for folder output, a refused path is recorded as
            // the current path before the walk stops.
            if (files != nullptr && !files->CreateFolderEntry(path)) {
                context->SetCurrentPath(path);
                break;
            }
            continue;
        }
        // A context that is neither file nor memory output ends the walk with SZ_ERROR_PARAM.
        if (files == nullptr && context->kind != IExtractStream::kMemoryOutput) return SZ_ERROR_PARAM;
        // From here on the entry is either handled or the one that failed.
        context->SetCurrentPath(path);
        const UInt64 expected = SzArEx_GetFileSize(&database, i);
        const Byte* data = &kEmptyEntry;
        size_t size = 0;
        if (expected != 0) {
            // Entries of 4 GiB or more end the walk with SZ_ERROR_FAIL, which maps to
            // kArchiveFailure.
            if (expected >= kEntryLimit) return SZ_ERROR_FAIL;
            const SRes result = session.Extract(i, &data, &size);
            if (result != SZ_OK) return result;
            // A decoded size that differs from the stored size counts as a failure.
            if (size != expected) return SZ_ERROR_FAIL;
            // The CRC is checked only when the archive stores one for this entry. A mismatch
            // returns SZ_OK with errorCode set, so the caller reports kArchiveCrcMismatch, and the
            // entry is never handed over.
            if (SzBitWithVals_Check(&database.CRCs, i) && CrcCalc(data, size) != database.CRCs.Vals[i]) {
                context->errorCode = kArchiveCrcMismatch;
                return SZ_OK;
            }
        }
        if (files != nullptr) {
            files->WriteEntry(path, data, size, i);
        } else {
            static_cast<CMemoryOutContext*>(context)->callback(path, data, size);
        }
        // Stops after the first entry whose output set an error code.
        if (context->errorCode != 0) break;
    }
    // A walk that broke off also returns SZ_OK; the reason is in errorCode.
    return SZ_OK;
}

}  // namespace

SRes ExtractArchive(ISeekInStreamPtr input, IExtractStream* context) {
    EnsureCrcTable();
    ArchiveSession session(input);
    const SRes opened = session.Open();
    if (opened != SZ_OK) return opened;
    // The pointer is valid only while the session lives, so it is cleared before the session's
    // destructor frees the database.
    context->database = &session.database();
    const SRes result = WalkEntries(session, context);
    context->database = nullptr;
    return result;
}

// Any code not listed becomes kArchiveUnknownError.
int MapArchiveResult(int decoderResult) {
    switch (decoderResult) {
        case SZ_OK:
            return kArchiveOk;
        case SZ_ERROR_DATA:
            return kArchiveDataError;
        case SZ_ERROR_MEM:
            return kArchiveOutOfMemory;
        case SZ_ERROR_UNSUPPORTED:
            return kArchiveUnsupported;
        case SZ_ERROR_PARAM:
            return kArchiveBadParameter;
        case SZ_ERROR_CRC:
            return kArchiveCrcMismatch;
        case SZ_ERROR_INPUT_EOF:
            return kArchiveInputEnded;
        case SZ_ERROR_OUTPUT_EOF:
            return kArchiveOutputEnded;
        case SZ_ERROR_READ:
            return kArchiveReadError;
        case SZ_ERROR_WRITE:
            return kArchiveWriteError;
        case SZ_ERROR_PROGRESS:
            return kArchiveProgressError;
        case SZ_ERROR_FAIL:
            return kArchiveFailure;
        case SZ_ERROR_THREAD:
            return kArchiveThreadError;
        case SZ_ERROR_ARCHIVE:
            return kArchiveBroken;
        case SZ_ERROR_NO_ARCHIVE:
            return kArchiveNotAnArchive;
        default:
            return kArchiveUnknownError;
    }
}

namespace {

// The context's code wins: a CRC mismatch comes back as SZ_OK with errorCode 1005, and the caller
// gets 1005, not 0.
int RunExtraction(ISeekInStreamPtr input, IExtractStream* context) {
    const SRes result = ExtractArchive(input, context);
    return context->errorCode != 0 ? context->errorCode : MapArchiveResult(result);
}

}  // namespace

int ExtractArchiveFromMemory(const void* data, size_t size, const ArchiveEntryCallback& callback) {
    MemoryArchiveInput input(data, size);
    CMemoryOutContext context(callback);
    return RunExtraction(input.stream(), &context);
}

int ExtractArchiveFromFile(const wchar_t* path, const ArchiveEntryCallback& callback) {
    FileArchiveInput input(path);
    // A file that cannot be opened returns kArchiveReadError before any decoding starts.
    if (!input.IsOpen()) return kArchiveReadError;
    CMemoryOutContext context(callback);
    return RunExtraction(input.stream(), &context);
}

int ExtractArchiveFileToFolder(const wchar_t* path, const wchar_t* destination, IArchiveProgress* progress) {
    // Without a destination every entry would land below the drive's root.
    if (destination == nullptr || *destination == L'\0') return kArchiveBadParameter;
    FileArchiveInput input(path);
    if (!input.IsOpen()) return kArchiveReadError;
    CFileOutContext context(destination, progress);
    return RunExtraction(input.stream(), &context);
}

}  // namespace Weft
