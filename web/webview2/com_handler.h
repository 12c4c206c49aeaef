#pragma once
// A COM completion or event handler made from a function object: every WebView2 handler has
// one Invoke of two arguments, which the object forwards.

#include <utility>

#include <wrl/client.h>

#include "foundation/win/com_object.h"
#include "web/webview2/webview2_api.h"

namespace WeftEx {

namespace detail {
template <typename Interface, typename First, typename Second>
struct InvokeArguments {
    using A = First;
    using B = Second;
};
template <typename Interface, typename First, typename Second>
InvokeArguments<Interface, First, Second> invokeArgumentsOf(HRESULT (STDMETHODCALLTYPE Interface::*)(First, Second));
}  // namespace detail

template <typename Interface, typename Function>
class ComHandler final : public utility::ComObject<Interface> {
    using Arguments = decltype(detail::invokeArgumentsOf(&Interface::Invoke));

public:
    explicit ComHandler(Function function) : function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE Invoke(typename Arguments::A first, typename Arguments::B second) override {
        return function_(first, second);
    }

private:
    Function function_;
};

// The handler with one reference, owned by the returned pointer.
template <typename Interface, typename Function>
Microsoft::WRL::ComPtr<Interface> makeHandler(Function function) {
    return utility::makeComObject<ComHandler<Interface, Function>>(std::move(function));
}

}  // namespace WeftEx
