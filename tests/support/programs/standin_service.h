#pragma once

// Tests' side of the local stand-in service: where it listens (from the environment
// that scripts/ctest prepares) and its control endpoint (rules, gates, the record of
// requests it received).

#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/task/scoped_registration.h"
#include "tests/support/patience.h"

namespace tarnvex::test {

class StandinService {
public:
    // False, with the reason, when the environment names no running service.
    static bool Locate(std::string& reason);

    // https://127.0.0.1:<port> of the service with a certificate from the test CA.
    static std::string BaseUrl();
    // The same service, presenting a certificate from an unrelated CA.
    static std::string ForeignBaseUrl();
    // http://127.0.0.1:<port> of the same service over plain HTTP.
    static std::string PlainBaseUrl();
    // https://127.0.0.1:<port> of the same service where the Test web host points.
    static std::string WebBaseUrl();
    // A port whose connection attempts never complete.
    static std::string StallingBaseUrl();

    // Forgets rules and records and releases every gate.
    static void Reset();
    static void AddRule(const nlohmann::json& rule);
    // Recorded requests, oldest first; only those for the path when one is given.
    static nlohmann::json Requests(const std::string& path = std::string());
    static void Release(const std::string& gate);
    // GET /_control/<action> (with its query), for actions that route modules add.
    static nlohmann::json Inspect(const std::string& action);
    // Closes the HTTPS port, where the program's business host points, as if the service
    // had stopped: connection attempts are refused until RestartMainPort, or until `most`
    // has passed should the test never get there. The record and rules are kept.
    static void StopMainPort(std::chrono::seconds most);
    static void RestartMainPort();
    // Waits until at least count requests wait at the gate; false when the limit passed.
    static bool WaitForWaiting(const std::string& gate,
                               int count,
                               std::chrono::milliseconds limit = tarnvex::test::kPatience);

    // Byte i of every /blob/<size> answer.
    static char BlobByte(uint64_t index) { return static_cast<char>(index % 251); }
    static std::string BlobBytes(uint64_t first, uint64_t count);
};

// Starts each test with a service that has forgotten earlier tests, with the test CA as
// the process's trusted bundle, and with the program's built-in stand-in hosts pointing at
// the service this run was given (a service of its own with OWN_SERVICE).
class StandinServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    utility::ScopedRegistration hostRedirect_;
};

}  // namespace tarnvex::test
