#include "api/deployment_redirect.h"

#include <mutex>
#include <utility>

namespace korvane::deployment {
namespace {

std::mutex g_redirectMutex;
HostRedirect g_redirect;

}  // namespace

std::string Reached(const std::string& builtInHost) {
    HostRedirect redirect;
    {
        std::lock_guard<std::mutex> lock(g_redirectMutex);
        redirect = g_redirect;
    }
    return redirect ? redirect(builtInHost) : builtInHost;
}

void SetHostRedirect(HostRedirect redirect) {
    std::lock_guard<std::mutex> lock(g_redirectMutex);
    g_redirect = std::move(redirect);
}

}  // namespace korvane::deployment
