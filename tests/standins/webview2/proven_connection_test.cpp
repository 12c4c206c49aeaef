// The browser script's start-up connections: strangers that come first are turned away
// and the wait goes on for the one that proves itself.

#include "standins/webview2/proven_connection.h"

#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/patience.h"

namespace {

using tarnvex::test::kPatience;

ULONGLONG patientDeadline() {
    return ::GetTickCount64() + static_cast<ULONGLONG>(kPatience.count());
}

// Whether the other side has closed the connection (reset or ended it), waiting at most
// the given time for it.
bool closedByPeer(SOCKET s, long waitMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
    if (::select(0, &readable, nullptr, nullptr, &limit) != 1) return false;
    char c = 0;
    return ::recv(s, &c, 1, 0) <= 0;
}

class ProvenConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data{};
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(listener_, SOMAXCONN), 0);
        ASSERT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        address_ = address;
    }
    void TearDown() override {
        ::closesocket(listener_);
        ::WSACleanup();
    }

    // A connection that has sent these bytes (and stays open).
    SOCKET Connect(const std::string& says) {
        SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address_), sizeof(address_)), 0);
        if (!says.empty()) ::send(s, says.data(), static_cast<int>(says.size()), 0);
        return s;
    }

    SOCKET listener_ = INVALID_SOCKET;
    sockaddr_in address_{};
};

// A stranger that sends a byte now and then, never a NUL, for as long as it is let be; once
// turned away it may hand over to what comes after it.
class Trickler {
public:
    Trickler(SOCKET connection, std::function<void()> thenConnect)
        : connection_(connection), thread_([this, then = std::move(thenConnect)] {
              while (!stop_ && ::send(connection_, "x", 1, 0) == 1) {
                  if (closedByPeer(connection_, 20)) {
                      turnedAway_ = true;
                      break;
                  }
              }
              if (turnedAway_ && then) then();
          }) {}
    ~Trickler() {
        stop_ = true;
        thread_.join();
        ::closesocket(connection_);
    }
    Trickler(const Trickler&) = delete;
    Trickler& operator=(const Trickler&) = delete;

    bool turnedAway() const { return turnedAway_; }

private:
    SOCKET connection_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> turnedAway_{false};
    std::thread thread_;
};

// Longer than any stranger could ever trickle before the deadline.
std::string longToken() {
    std::string token;
    for (int i = 0; i < 10000; ++i)
        token += "0123456789abcdef"[i % 16];
    return token;
}

TEST_F(ProvenConnectionTest, StrangersAreTurnedAwayAndTheTokenHoldersAcceptedInTheirOrder) {
    const std::string token = "0123abcd";
    // One says something else, one says nothing at all and keeps the line open.
    const SOCKET wrong = Connect(std::string("guess") + '\0');
    const SOCKET silent = Connect("");
    const SOCKET first = Connect(token + '\0' + "browser bytes");
    const SOCKET tooLong = Connect(token + "0" + '\0');
    const SOCKET second = Connect(token + '\0' + "more");

    const std::vector<SOCKET> accepted =
        AcceptProven(listener_, token, 2, ::GetTickCount64() + 30000, /*proofLimitMs=*/200);
    ASSERT_EQ(accepted.size(), 2u);
    // What follows the proof is left for the browser.
    char rest[13] = {};
    ASSERT_EQ(::recv(accepted[0], rest, sizeof(rest), MSG_WAITALL), 13);
    EXPECT_EQ(std::string(rest, 13), "browser bytes");
    ASSERT_EQ(::recv(accepted[1], rest, 4, MSG_WAITALL), 4);
    EXPECT_EQ(std::string(rest, 4), "more");
    for (SOCKET s : {wrong, silent, first, tooLong, second, accepted[0], accepted[1]})
        ::closesocket(s);
}

// Strangers that never finish their proof, silent or sending a byte now and then, are read
// side by side with the rest: the token holder behind them is accepted long before the
// deadline, however long each of them may take.
TEST_F(ProvenConnectionTest, StrangersThatNeverFinishDoNotHoldUpTheTokenHolder) {
    const std::string token = longToken();
    std::vector<SOCKET> silent;
    for (int i = 0; i < 6; ++i)
        silent.push_back(Connect(""));
    const Trickler trickler(Connect(""), nullptr);
    const SOCKET wrong = Connect(std::string("guess") + '\0');
    const SOCKET proven = Connect(token + '\0');

    // Six strangers each let be for a quarter of the deadline, one after another, would
    // outlast it.
    const ULONGLONG deadline = patientDeadline();
    const DWORD proofLimit = static_cast<DWORD>(kPatience.count() / 4);
    const std::vector<SOCKET> accepted = AcceptProven(listener_, token, 1, deadline, proofLimit);
    ASSERT_EQ(accepted.size(), 1u);
    for (SOCKET s : silent)
        ::closesocket(s);
    for (SOCKET s : {wrong, proven, accepted[0]})
        ::closesocket(s);
}

// Each stranger has one limit for its whole proof, however often it sends a byte: once that
// has passed it is turned away, while the deadline is still far.
TEST_F(ProvenConnectionTest, AStrangerThatKeepsSendingIsTurnedAwayAtItsOwnLimit) {
    const std::string token = longToken();
    std::atomic<SOCKET> proven{INVALID_SOCKET};
    const Trickler trickler(Connect(""), [&] { proven = Connect(token + '\0'); });
    const std::vector<SOCKET> accepted = AcceptProven(listener_, token, 1, patientDeadline(), /*proofLimitMs=*/200);
    EXPECT_TRUE(trickler.turnedAway());
    ASSERT_EQ(accepted.size(), 1u);
    for (SOCKET s : {proven.load(), accepted[0]})
        ::closesocket(s);
}

// Without the second connection the first is of no use: it is closed again.
TEST_F(ProvenConnectionTest, NothingIsAcceptedOnceTheDeadlineHasPassed) {
    const SOCKET wrong = Connect(std::string("guess") + '\0');
    const SOCKET proven = Connect(std::string("token") + '\0');
    EXPECT_TRUE(AcceptProven(listener_, "token", 2, ::GetTickCount64() + 300, 100).empty());
    EXPECT_TRUE(closedByPeer(proven, static_cast<long>(kPatience.count())));
    for (SOCKET s : {wrong, proven})
        ::closesocket(s);
}

}  // namespace
