#pragma once
// A read-only stream over bytes that several streams share. Every stream keeps the bytes
// alive, so a response the browser is still reading outlives the package that handed it out,
// and no request copies the file.

#include <objidl.h>

#include <memory>
#include <vector>

#include <wrl/client.h>

namespace WeftEx {

using SharedBytes = std::shared_ptr<const std::vector<unsigned char>>;

// A new stream positioned at the start of `bytes`.
Microsoft::WRL::ComPtr<IStream> MakeSharedBytesStream(SharedBytes bytes);

}  // namespace WeftEx
