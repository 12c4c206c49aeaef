#include "tests/support/temp_folder.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace tarnvex::test {
namespace {

// The extended-length form lets tests that build paths past MAX_PATH still clean up.
void removeTree(const std::wstring& path) {
    std::error_code ignored;
    std::filesystem::remove_all(L"\\\\?\\" + path, ignored);
}

// Held while a file is written or moved in.
std::mutex fileWrites;

void writeBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file");
}

void moveIn(const std::wstring& from, const std::wstring& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        throw std::runtime_error("cannot move test file");
}

}  // namespace

TempFolder::TempFolder()
    : TempFolder([] {
          wchar_t base[MAX_PATH] = {};
          ::GetTempPathW(MAX_PATH, base);
          return std::wstring(base);
      }()) {}

TempFolder::TempFolder(const std::wstring& parent) {
    static std::atomic<unsigned> counter{0};
    std::wstring base = parent;
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    // Process ids are reused, so the start time keeps a leftover folder from meeting a new test.
    path_ = base + L"tarnvex-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(++counter);
    removeTree(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    removeTree(path_);
}

std::wstring TempFolder::file(const std::wstring& name) const {
    return path_ + L"\\" + name;
}

std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(fileWrites);
    writeBytes(path, bytes);
}

void PlaceFileBytes(const TempFolder& staging, const std::wstring& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(fileWrites);
    const std::wstring staged = staging.file(L"staged");
    writeBytes(staged, bytes);
    moveIn(staged, path);
}

void MoveInPlace(const std::wstring& from, const std::wstring& to) {
    std::lock_guard<std::mutex> lock(fileWrites);
    moveIn(from, to);
}

void WaitForFilesInPlace(uint32_t /*milliseconds*/) {
    std::lock_guard<std::mutex> lock(fileWrites);
}

}  // namespace tarnvex::test
