#pragma once

#include <windows.h>

#include <string>

// Whether the open file carries a valid Authenticode signature whose signer
// certificate's common name is the publisher. The file is checked through the handle,
// so that what was checked is what the caller goes on to use while it holds the handle.
// Logs why a file is refused.
bool IsSignedByPublisher(HANDLE file, const std::wstring& path, const std::wstring& publisher);
