#include "tests/support/programs/standin_service.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "api/deployment_redirect.h"
#include "foundation/net/ca_bundle.h"
#include "foundation/net/ca_bundle_resource.h"
#include "foundation/net/rest_transfer.h"

namespace tarnvex::test {
namespace {

// Used for both timeout fields of every control request.
constexpr std::chrono::seconds kControlTimeout{30};

std::string environment(const char* name) {
    // An unset variable reads as an empty string, which gives a URL with an empty port.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string urlFor(const char* portVariable) {
    return "https://127.0.0.1:" + environment(portVariable);
}

// The control client trusts the test CA straight from the test program's resource, so
// tests that take the bundle away from the code under test still steer the service.
const std::vector<char>& testCaPem() {
    static const std::vector<char> pem = [] {
        // The PEM is loaded once from the executable's RCDATA resource. It is empty when the
        // resource is missing, which Locate reports.
        HMODULE module = ::GetModuleHandleW(nullptr);
        HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(TARNVEX_CA_BUNDLE_RESOURCE_ID), RT_RCDATA);
        HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
        const char* bytes = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
        return bytes ? std::vector<char>(bytes, bytes + ::SizeofResource(module, found)) : std::vector<char>();
    }();
    return pem;
}

nlohmann::json controlAt(const std::string& base,
                         const char* method,
                         const std::string& action,
                         const std::string& body = "") {
    // The CA holder is built once and shared by every control call.
    static const auto testCa = std::make_shared<const utility::CaBundle::Holder>(testCaPem());
    const utility::rest::TransferRequest request{
        base + "/_control/" + action, method, body, {}, kControlTimeout, kControlTimeout};
    std::string answer;
    std::string error;
    const int32_t status = utility::rest::performTransfer(request, testCa, answer, error);
    // Any status other than 200 throws with the action, the transfer error, the status and the
    // answer. A successful answer is parsed with exceptions enabled, so a malformed answer throws
    // too.
    if (status != 200) {
        throw std::runtime_error("stand-in control " + action + " failed: " + error + " status " +
                                 std::to_string(status) + " " + answer);
    }
    return nlohmann::json::parse(answer);
}

nlohmann::json control(const char* method, const std::string& action, const std::string& body = "") {
    return controlAt(StandinService::BaseUrl(), method, action, body);
}

// The built-in hosts name the shared service's fixed ports on the loopback address, after
// their scheme if they have one. Each port becomes the same kind of port of the service
// this run was given, which is the shared one itself unless the program has its own.
std::string RedirectToGivenService(const std::string& host) {
    // The environment is read once, on the first call.
    static const std::pair<std::string, std::string> kPorts[] = {
        {TARNVEX_BUILT_IN_HTTPS_PORT, environment("TARNVEX_SERVICE_PORT")},
        {TARNVEX_BUILT_IN_HTTP_PORT, environment("TARNVEX_SERVICE_HTTP_PORT")},
        {TARNVEX_BUILT_IN_WEB_PORT, environment("TARNVEX_SERVICE_WEB_PORT")},
    };
    constexpr std::string_view kLoopback = "127.0.0.1:";
    const size_t at = host.find(kLoopback);
    if (at == std::string::npos ||
        (at != 0 && host.compare(0, at, "https://") != 0 && host.compare(0, at, "http://") != 0)) {
        return host;
    }
    const size_t portAt = at + kLoopback.size();
    // Everything after the colon must equal a built-in port exactly, so a host with a path after
    // the port is left unchanged. A match keeps the prefix and swaps in the given port.
    for (const auto& [builtIn, given] : kPorts) {
        if (host.compare(portAt, std::string::npos, builtIn) == 0) return host.substr(0, portAt) + given;
    }
    return host;
}

}  // namespace

bool StandinService::Locate(std::string& reason) {
    // The environment is checked before the CA resource, so only the first missing requirement is
    // reported.
    if (environment("TARNVEX_SERVICE_PORT").empty()) {
        reason =
            "TARNVEX_SERVICE_PORT is not set: run the tests through scripts/ctest, "
            "which starts the stand-in service";
        return false;
    }
    if (testCaPem().empty()) {
        reason = "the test program carries no CA bundle resource";
        return false;
    }
    return true;
}

std::string StandinService::BaseUrl() {
    return urlFor("TARNVEX_SERVICE_PORT");
}
std::string StandinService::ForeignBaseUrl() {
    return urlFor("TARNVEX_SERVICE_FOREIGN_PORT");
}
std::string StandinService::PlainBaseUrl() {
    return "http://127.0.0.1:" + environment("TARNVEX_SERVICE_HTTP_PORT");
}
std::string StandinService::WebBaseUrl() {
    return urlFor("TARNVEX_SERVICE_WEB_PORT");
}
std::string StandinService::StallingBaseUrl() {
    return urlFor("TARNVEX_SERVICE_STALL_PORT");
}

void StandinService::Reset() {
    control("POST", "reset");
}

void StandinService::AddRule(const nlohmann::json& rule) {
    control("POST", "rules", rule.dump());
}

nlohmann::json StandinService::Requests(const std::string& path) {
    // The path goes into the query as it is, without escaping.
    return control("GET", path.empty() ? "requests" : "requests?path=" + path);
}

nlohmann::json StandinService::Inspect(const std::string& action) {
    return control("GET", action);
}

void StandinService::Release(const std::string& gate) {
    control("POST", "release?gate=" + gate);
}

void StandinService::StopMainPort(std::chrono::seconds most) {
    control("POST", "pause?seconds=" + std::to_string(most.count()));
}

// The closed port cannot take the request.
void StandinService::RestartMainPort() {
    controlAt(PlainBaseUrl(), "POST", "resume");
}

bool StandinService::WaitForWaiting(const std::string& gate, int count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls every 20 ms until the count is reached. The deadline is checked only after a poll, and
    // a failing control call throws instead of returning false.
    while (control("GET", "waiting?gate=" + gate)["count"].get<int>() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void StandinServiceTest::SetUp() {
    std::string reason;
    // GTEST_FAIL returns from SetUp, so without a service no redirect is installed and nothing is
    // reset.
    if (!StandinService::Locate(reason)) GTEST_FAIL() << reason;
    // The redirect stays registered while hostRedirect_ holds it, that is, for the fixture's
    // lifetime.
    hostRedirect_ = utility::setScoped(&korvane::deployment::SetHostRedirect, &RedirectToGivenService);
    StandinService::Reset();
    utility::CaBundle::Set(testCaPem());
}

// Held requests must not outlive the test that made them.
void StandinServiceTest::TearDown() {
    std::string reason;
    // The reset runs only when the service can be located, so a test without a service does not
    // throw here.
    if (StandinService::Locate(reason)) StandinService::Reset();
}

std::string StandinService::BlobBytes(uint64_t first, uint64_t count) {
    // Each byte comes from its absolute index modulo 251: first 250 with a count of 3 gives the
    // bytes 250, 0 and 1.
    std::string bytes(count, '\0');
    for (uint64_t i = 0; i < count; ++i)
        bytes[i] = BlobByte(first + i);
    return bytes;
}

}  // namespace tarnvex::test
