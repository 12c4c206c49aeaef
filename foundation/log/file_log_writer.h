#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace utility::ulog {

// Collects finished lines in memory and appends them to one file from its own thread,
// cutting the file to its last part whenever it reaches the size limit.
class FileLogWriter {
public:
    static constexpr uint32_t kPendingCap = 40960;
    // How long the lines of one batch may gather before they are written.
    static constexpr std::chrono::milliseconds kBatchTime{500};
    static constexpr uint32_t kDefaultMaxSize = 50u * 1024 * 1024;
    static constexpr uint32_t kDefaultKeepSize = 2u * 1024 * 1024;

    explicit FileLogWriter(std::wstring path);
    // Writes what is pending, then ends the thread.
    ~FileLogWriter();
    FileLogWriter(const FileLogWriter&) = delete;
    FileLogWriter& operator=(const FileLogWriter&) = delete;

    // Lines arriving while more than the cap is pending are dropped: a slow disk must not
    // make the callers' memory grow without bound.
    void Append(std::string line);
    void SetMaxSize(uint32_t bytes);
    void SetKeepSize(uint32_t bytes);

private:
    void Run(std::wstring path);

    bool stop_ = false;
    std::string pending_;
    std::mutex mutex_;
    std::condition_variable wake_;
    uint32_t maxSize_ = kDefaultMaxSize;
    uint32_t keepSize_ = kDefaultKeepSize;
    std::thread thread_;
};

}  // namespace utility::ulog
