#pragma once
// Reference counting and QueryInterface for a COM object of ours: it answers IUnknown, its
// interface and the interfaces that interface derives from (listed as Bases). The count is
// atomic: the other side may hold and release references on any thread.

#include <unknwn.h>

#include <atomic>

#include "foundation/win/com_new.h"

namespace utility {

template <typename Top, typename... Bases>
class ComObject : public Top {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Top) || ((iid == __uuidof(Bases)) || ...)) {
            *object = static_cast<Top*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Made with one reference, owned by whoever attaches it; ends with the last Release.
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace utility
