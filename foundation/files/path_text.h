#pragma once

// Paths taken apart by their text alone, touching no file: both the file helpers and the
// link guard beneath them use these.

#include <string>

namespace utility::ufile {

// The folder that holds the path (one trailing separator ignored), with its
// trailing separator; empty when the path has no folder part.
std::wstring getParentDir(const std::wstring& path);

// The path made absolute against the current folder, with "." and ".." steps resolved
// (GetFullPathNameW); empty when it has none.
std::wstring getFullPath(const std::wstring& path);

}  // namespace utility::ufile
