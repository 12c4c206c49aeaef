#pragma once

#include <stddef.h>

namespace Weft {

// Reads a whole file of 1 to maxBytes bytes into a buffer from malloc that the
// caller frees. Null for a missing, empty, larger or unreadable file;
// `opened`, when given, tells whether the file opened at all.
void* ReadWholeFile(const wchar_t* path, long long maxBytes, size_t* size, bool* opened = nullptr);

}  // namespace Weft
