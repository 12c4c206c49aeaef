#pragma once

// Move-only owners for the handles of the system and of the libraries we use. Each
// kind of handle names its empty value(s) and close function in a traits struct (one
// line for the common kind whose empty value is null), so every owner behaves the
// same way. Owners of library handles (libcurl, libcrypto) live beside the code that
// links the library.

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace utility {

template <typename Traits>
class UniqueResource {
public:
    using Type = typename Traits::Type;

    UniqueResource() noexcept = default;
    explicit UniqueResource(Type value) noexcept : value_(value) {}
    ~UniqueResource() { reset(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Type get() const noexcept { return value_; }
    bool valid() const noexcept { return Traits::IsValid(value_); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives up ownership without closing.
    Type release() noexcept { return std::exchange(value_, Traits::Empty()); }

    void reset(Type value = Traits::Empty()) noexcept {
        Type old = std::exchange(value_, value);
        if (Traits::IsValid(old)) Traits::Close(old);
    }

    // For out-parameters of creating functions: closes what is held and returns
    // the address to receive the new value.
    Type* receive() noexcept {
        reset();
        return &value_;
    }

private:
    Type value_ = Traits::Empty();
};

// Handles whose only empty value is null.
template <typename T, auto CloseFunction>
struct NullEmptyTraits {
    using Type = T;
    static Type Empty() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { CloseFunction(h); }
};

// Kernel handles: some APIs fail with NULL, others with INVALID_HANDLE_VALUE;
// neither is ever closed.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};
using UniqueHandle = UniqueResource<KernelHandleTraits>;

// Search handles: the same validity, but FindFirstFileW fails with INVALID_HANDLE_VALUE.
struct FindHandleTraits : KernelHandleTraits {
    static Type Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::FindClose(h); }
};
using UniqueFindHandle = UniqueResource<FindHandleTraits>;

// Memory the system hands out from the COM allocator (known-folder paths, display names...).
template <typename T>
using UniqueCoTaskMem = UniqueResource<NullEmptyTraits<T*, &::CoTaskMemFree>>;
// GDI objects: pens, brushes, bitmaps, fonts, regions. Deselect one from its DC first.
template <typename T>
using UniqueGdiObject = UniqueResource<NullEmptyTraits<T, &::DeleteObject>>;
// Memory device contexts (CreateCompatibleDC).
using UniqueMemoryDc = UniqueResource<NullEmptyTraits<HDC, &::DeleteDC>>;
using UniqueRegKey = UniqueResource<NullEmptyTraits<HKEY, &::RegCloseKey>>;
using UniqueModule = UniqueResource<NullEmptyTraits<HMODULE, &::FreeLibrary>>;
using UniqueMenu = UniqueResource<NullEmptyTraits<HMENU, &::DestroyMenu>>;
// Destroyed on the thread that created the window, as DestroyWindow requires.
using UniqueWindow = UniqueResource<NullEmptyTraits<HWND, &::DestroyWindow>>;
using UniqueMappedView = UniqueResource<NullEmptyTraits<const void*, &::UnmapViewOfFile>>;
// Closing does not wait for callbacks; owners stop the timer and wait first.
using UniqueThreadpoolTimer = UniqueResource<NullEmptyTraits<PTP_TIMER, &::CloseThreadpoolTimer>>;

}  // namespace utility
