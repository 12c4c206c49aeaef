// The browser script's start-up connections: strangers that come first are turned away
// and the wait goes on for the one that proves itself.

#include "standins/webview2/proven_connection.h"

#include <ws2tcpip.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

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

TEST_F(ProvenConnectionTest, StrangersThatComeFirstAreTurnedAwayAndTheTokenHolderAccepted) {
    const std::string token = "0123abcd";
    // One says something else, one says nothing at all and keeps the line open.
    const SOCKET wrong = Connect(std::string("guess") + '\0');
    const SOCKET silent = Connect("");
    const SOCKET proven = Connect(token + '\0' + "browser bytes");

    const SOCKET accepted = AcceptProven(listener_, token, ::GetTickCount64() + 30000, /*proofLimitMs=*/200);
    ASSERT_NE(accepted, INVALID_SOCKET);
    // What follows the proof is left for the browser.
    char rest[13] = {};
    ASSERT_EQ(::recv(accepted, rest, sizeof(rest), MSG_WAITALL), 13);
    EXPECT_EQ(std::string(rest, 13), "browser bytes");
    for (SOCKET s : {wrong, silent, proven, accepted})
        ::closesocket(s);
}

TEST_F(ProvenConnectionTest, NothingIsAcceptedOnceTheDeadlineHasPassed) {
    const SOCKET wrong = Connect(std::string("guess") + '\0');
    EXPECT_EQ(AcceptProven(listener_, "token", ::GetTickCount64() + 300, 100), INVALID_SOCKET);
    ::closesocket(wrong);
}

}  // namespace
