#include "web/shared_bytes_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/win/com_object.h"

namespace WeftEx {

namespace {

class SharedBytesStream final : public utility::ComObject<IStream, ISequentialStream> {
public:
    SharedBytesStream(SharedBytes bytes, ULONGLONG position) : bytes_(std::move(bytes)), position_(position) {}

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG wanted, ULONG* read) override {
        if (buffer == nullptr && wanted != 0) return STG_E_INVALIDPOINTER;
        const ULONGLONG size = bytes_->size();
        const ULONGLONG start = std::min(position_, size);
        const ULONG count = static_cast<ULONG>(std::min<ULONGLONG>(wanted, size - start));
        if (count != 0) std::memcpy(buffer, bytes_->data() + start, count);
        position_ = start + count;
        if (read != nullptr) *read = count;
        return count == wanted ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written != nullptr) *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        LONGLONG base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<LONGLONG>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<LONGLONG>(bytes_->size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        const LONGLONG target = base + move.QuadPart;
        if (target < 0) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<ULONGLONG>(target);
        if (newPosition != nullptr) newPosition->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target,
                                     ULARGE_INTEGER count,
                                     ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (target == nullptr) return STG_E_INVALIDPOINTER;
        const ULONGLONG size = bytes_->size();
        const ULONGLONG start = std::min(position_, size);
        const ULONGLONG wanted = std::min<ULONGLONG>(count.QuadPart, size - start);
        ULONGLONG done = 0;
        HRESULT result = S_OK;
        while (done < wanted && SUCCEEDED(result)) {
            const ULONG chunk = static_cast<ULONG>(std::min<ULONGLONG>(wanted - done, 1u << 20));
            ULONG put = 0;
            result = target->Write(bytes_->data() + start + done, chunk, &put);
            done += put;
            if (put == 0) break;
        }
        position_ = start + done;
        if (read != nullptr) read->QuadPart = done;
        if (written != nullptr) written->QuadPart = done;
        return result;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        *stat = {};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_->size();
        stat->grfMode = STGM_READ;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        if (copy == nullptr) return STG_E_INVALIDPOINTER;
        *copy = utility::makeComObject<SharedBytesStream>(bytes_, position_).Detach();
        return S_OK;
    }

private:
    SharedBytes bytes_;
    ULONGLONG position_;
};

}  // namespace

Microsoft::WRL::ComPtr<IStream> MakeSharedBytesStream(SharedBytes bytes) {
    return utility::makeComObject<SharedBytesStream>(std::move(bytes), 0);
}

}  // namespace WeftEx
