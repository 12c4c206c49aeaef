#pragma once
// Reading and writing whole byte runs through an open file handle, in pieces the system
// takes at once: what the file operations share once a file has been opened and checked.

#include <windows.h>

#include <cstdint>
#include <string>

namespace utility::ufile {

// Reads up to count bytes from the handle's position into bytes (replacing them); fewer
// when the file ends first. False, with bytes empty, when a read fails.
bool readUpTo(HANDLE file, uint64_t count, std::string& bytes);

// Reads the whole file of a handle at its start into bytes; false, with bytes empty, when it
// holds more than maxBytes, a read fails or it ends before its size.
bool readWhole(HANDLE file, uint64_t maxBytes, std::string& bytes);

// Writes every byte at the handle's position, then flushes the file.
bool writeEvery(HANDLE file, const std::string& bytes);

}  // namespace utility::ufile
