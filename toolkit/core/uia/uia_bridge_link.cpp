#include "toolkit/core/uia/uia_bridge_link.h"

#include <utility>

#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"

namespace Weft {

IContainerUI* IUiaTreeUI::ContainerOf(CControlUI* control) {
    return control == nullptr ? nullptr : static_cast<IContainerUI*>(control->QueryInterfaceByName(L"IContainer"));
}

CControlUI* IUiaTreeUI::FirstChild(CControlUI* control) {
    IContainerUI* container = ContainerOf(control);
    return container != nullptr ? container->GetItemAtIndex(0) : nullptr;
}

CControlUI* IUiaTreeUI::LastChild(CControlUI* control) {
    IContainerUI* container = ContainerOf(control);
    return container != nullptr ? container->GetItemAtIndex(container->GetCount() - 1) : nullptr;
}

namespace {

CControlUI* Sibling(CControlUI* control, int step) {
    IContainerUI* container = control != nullptr ? IUiaTreeUI::ContainerOf(control->GetParent()) : nullptr;
    if (container == nullptr) return nullptr;
    const int index = container->GetItemIndex(control);
    return index < 0 ? nullptr : container->GetItemAtIndex(index + step);
}

}  // namespace

CControlUI* IUiaTreeUI::NextSibling(CControlUI* control) {
    return Sibling(control, 1);
}

CControlUI* IUiaTreeUI::PreviousSibling(CControlUI* control) {
    return Sibling(control, -1);
}

struct UiaBridgeLink::Request {
    explicit Request(Work w) : work(std::move(w)) { ::VariantInit(&value); }
    ~Request() { ::VariantClear(&value); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    Work work;
    HRESULT result = E_FAIL;
    VARIANT value;
};

UiaBridgeLink::UiaBridgeLink(HWND window, IUiaTreeUI* bridge)
    : m_window(window), m_creationThread(::GetCurrentThreadId()), m_bridge(bridge) {}

UINT UiaBridgeLink::ExecuteMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"Weft.UIAutomation.ExecuteOnUIThread");
    return message;
}

HRESULT UiaBridgeLink::ExecuteOnUIThread(Work work, VARIANT* result) {
    if (!work) return E_INVALIDARG;
    if (m_window == nullptr || !::IsWindow(m_window)) return UIA_E_ELEMENTNOTAVAILABLE;
    DWORD thread = ::GetWindowThreadProcessId(m_window, nullptr);
    if (thread == 0) thread = m_creationThread;

    // Shared with the window's thread: a send that times out while the work
    // runs leaves the work writing into the request, never into the caller.
    auto request = std::make_shared<Request>(std::move(work));
    if (thread == ::GetCurrentThreadId()) {
        request->result = request->work(request->value);
    } else {
        LPARAM cookie = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            do {
                cookie = ++m_lastCookie;
            } while (cookie == 0 || m_outstanding.count(cookie) != 0);
            m_outstanding.emplace(cookie, request);
        }
        DWORD_PTR answer = 0;
        const LRESULT sent = ::SendMessageTimeoutW(m_window, ExecuteMessage(), 0, cookie, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                                   m_timeoutMs, &answer);
        const DWORD error = sent == 0 ? ::GetLastError() : 0;
        {
            // Withdrawn: a message that arrives after this runs nothing.
            std::lock_guard<std::mutex> lock(m_lock);
            m_outstanding.erase(cookie);
        }
        if (sent == 0 || answer == 0) return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_TIMEOUT);
    }
    if (result != nullptr) {
        *result = request->value;
        ::VariantInit(&request->value);
    }
    return request->result;
}

bool UiaBridgeLink::RunRequest(LPARAM cookie) {
    std::shared_ptr<Request> request;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_outstanding.find(cookie);
        if (found == m_outstanding.end()) return false;
        request = std::move(found->second);
        m_outstanding.erase(found);
    }
    request->result = request->work(request->value);
    return true;
}

}  // namespace Weft
