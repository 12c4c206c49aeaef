// Times unpacking (and parsing) the project's skin package, embedded in this
// program as resource "ZIPRES" 130, against reading the same files from disk.
// Usage: toolkit_skin_bench [iterations]

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "foundation/files/ufile.h"
#include "tests/support/temp_folder.h"
#include "toolkit/core/archive/archive_extract.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/skin/xml_markup.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarnvex::test::TempFolder;
using Files = std::map<std::wstring, std::string>;

// Compares the last four characters without regard to case, so "A.XML" counts; a name that is
// exactly ".xml" (size 4) does not.
bool IsXml(const std::wstring& path) {
    return path.size() > 4 && _wcsicmp(path.c_str() + path.size() - 4, L".xml") == 0;
}

// Returns 1 only for an XML entry that parses as UTF-8, otherwise 0. The result is added to sink,
// which decides the exit code, so the parsing work always feeds a used value.
size_t ParseIfXml(const std::wstring& path, const void* data, size_t size) {
    if (!IsXml(path)) return 0;
    Weft::CXmlMarkup markup;
    return markup.LoadFromBytes(data, size, Weft::CXmlMarkup::kUtf8) ? 1 : 0;
}

// Archive names use '/', so they become backslash paths under the temp folder before any disk
// access.
std::wstring DiskPath(const TempFolder& folder, std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return folder.file(path);
}

// Disk reads go through the same helper as the skin reader's.
std::string ReadWhole(const std::wstring& path) {
    std::string bytes;
    utility::ufile::readAll(path, bytes);
    return bytes;
}

// Average time per run in microseconds; wmain rejects runs below 1, so there is never a division
// by zero.
double MicrosecondsPerRun(Clock::duration total, int runs) {
    return std::chrono::duration<double, std::micro>(total).count() / runs;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // _wtoi gives 0 for text that is not a number, and the check below rejects that along with
    // negative counts.
    const int runs = argc > 1 ? _wtoi(argv[1]) : 50;
    if (runs <= 0) {
        fwprintf(stderr, L"usage: toolkit_skin_bench [iterations]\n");
        return 2;
    }
    // Sets this program's module as the instance before the resource lookup.
    Weft::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    size_t packageSize = 0;
    const void* package = Weft::FindArchiveResource(Weft::kSkinArchiveResourceId, &packageSize);
    if (package == nullptr) {
        fwprintf(stderr, L"the skin package resource is missing\n");
        return 1;
    }

    // One unpack up front fills a name-to-bytes map; the map supplies the file list and sizes, and
    // its copies are written to disk for the disk timings.
    Files files;
    const int unpacked = Weft::ExtractArchiveFromMemory(
        package, packageSize, [&files](const std::wstring& path, const unsigned char* data, size_t size) {
            files[path].assign(reinterpret_cast<const char*>(data), size);
        });
    if (unpacked != Weft::kArchiveOk) {
        fwprintf(stderr, L"the skin package does not unpack: %d\n", unpacked);
        return 1;
    }

    // Each file is written under its archive path, with its parent folders created first; any
    // failure exits with 1, so the timings never run against a partial tree.
    const TempFolder folder;
    size_t unpackedBytes = 0;
    for (const auto& [path, bytes] : files) {
        unpackedBytes += bytes.size();
        const std::wstring target = DiskPath(folder, path);
        if (!utility::ufile::makeDir(utility::ufile::getParentDir(target)) ||
            !utility::ufile::writeAll(target, bytes)) {
            fwprintf(stderr, L"cannot write %ls\n", target.c_str());
            return 1;
        }
    }

    // Sums every size read and every parse count; the exit code checks it at the end.
    size_t sink = 0;
    // Each timing lambda repeats the whole job runs times and returns the total elapsed time; when
    // parse is set, every .xml entry is also parsed.
    const auto timeExtract = [&](bool parse) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < runs; ++i) {
            Weft::ExtractArchiveFromMemory(package, packageSize,
                                           [&](const std::wstring& path, const unsigned char* data, size_t size) {
                                               sink += size;
                                               if (parse) sink += ParseIfXml(path, data, size);
                                           });
        }
        return Clock::now() - start;
    };
    const auto timeDisk = [&](bool parse) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < runs; ++i) {
            // Each run reopens every file through the same path mapping that was used to write it.
            for (const auto& entry : files) {
                const std::string bytes = ReadWhole(DiskPath(folder, entry.first));
                sink += bytes.size();
                if (parse) sink += ParseIfXml(entry.first, bytes.data(), bytes.size());
            }
        }
        return Clock::now() - start;
    };

    // The files were just written, so the disk side starts warm; warm the decoder too.
    Weft::ExtractArchiveFromMemory(package, packageSize,
                                   [&](const std::wstring& path, const unsigned char* data, size_t size) {
                                       sink += ParseIfXml(path, data, size);
                                   });
    // The order is fixed: the two unpack timings, then the two disk timings, each pair first
    // without parsing and then with it.
    const Clock::duration extract = timeExtract(false);
    const Clock::duration extractParse = timeExtract(true);
    const Clock::duration disk = timeDisk(false);
    const Clock::duration diskParse = timeDisk(true);

    // Counts are cast to unsigned long long to match %llu on every build width.
    wprintf(L"skin package: %llu bytes packed, %llu files, %llu bytes unpacked, %d runs\n",
            static_cast<unsigned long long>(packageSize), static_cast<unsigned long long>(files.size()),
            static_cast<unsigned long long>(unpackedBytes), runs);
    wprintf(L"  unpack from memory           %10.1f us/run\n", MicrosecondsPerRun(extract, runs));
    wprintf(L"  unpack from memory + parse   %10.1f us/run\n", MicrosecondsPerRun(extractParse, runs));
    wprintf(L"  read same files from disk    %10.1f us/run\n", MicrosecondsPerRun(disk, runs));
    wprintf(L"  read from disk + parse       %10.1f us/run\n", MicrosecondsPerRun(diskParse, runs));
    // Exits with 1 if nothing at all was read or parsed, otherwise 0.
    return sink == 0 ? 1 : 0;
}
