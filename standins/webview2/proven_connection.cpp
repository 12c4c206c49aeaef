#include "standins/webview2/proven_connection.h"

#include <algorithm>

namespace {

// A connection still proving itself: what it has said so far, and until when it may.
struct Candidate {
    SOCKET socket = INVALID_SOCKET;
    ULONGLONG limit = 0;
    std::string said;
};

enum class Proof { Pending, Proven, Refused };

// Reads what the connection has sent, never past the token's NUL: what follows the proof
// belongs to the browser.
Proof readProof(Candidate& candidate, const std::string& token) {
    std::string bytes(token.size() + 1 - candidate.said.size(), '\0');
    const int got = ::recv(candidate.socket, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (got <= 0) return Proof::Refused;
    candidate.said.append(bytes.data(), static_cast<size_t>(got));
    if (candidate.said.find('\0') != std::string::npos) {
        return candidate.said == token + '\0' ? Proof::Proven : Proof::Refused;
    }
    return candidate.said.size() > token.size() ? Proof::Refused : Proof::Pending;
}

}  // namespace

std::vector<SOCKET> AcceptProven(SOCKET listener,
                                 const std::string& token,
                                 size_t count,
                                 ULONGLONG deadline,
                                 DWORD proofLimitMs) {
    // select watches at most FD_SETSIZE sockets, the listener among them: further
    // connections wait in its backlog until a place is free.
    constexpr size_t kMaxCandidates = FD_SETSIZE - 1;
    std::vector<SOCKET> proven;
    std::vector<Candidate> candidates;
    while (proven.size() < count) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) break;
        // Before every read: a byte now and then buys a stranger no time.
        std::erase_if(candidates, [now](const Candidate& candidate) {
            if (now < candidate.limit) return false;
            ::closesocket(candidate.socket);
            return true;
        });
        fd_set readable;
        FD_ZERO(&readable);
        ULONGLONG wakeAt = deadline;
        for (const Candidate& candidate : candidates) {
            FD_SET(candidate.socket, &readable);
            wakeAt = std::min(wakeAt, candidate.limit);
        }
        if (candidates.size() < kMaxCandidates) FD_SET(listener, &readable);
        const ULONGLONG wait = wakeAt - now;
        timeval limit{static_cast<long>(wait / 1000), static_cast<long>(wait % 1000) * 1000};
        const int ready = ::select(0, &readable, nullptr, nullptr, &limit);
        if (ready == SOCKET_ERROR) break;
        if (ready == 0) continue;
        // In the order they connected: of two that both have spoken, the earlier proves first.
        for (auto candidate = candidates.begin(); candidate != candidates.end() && proven.size() < count;) {
            const Proof proof = FD_ISSET(candidate->socket, &readable) ? readProof(*candidate, token) : Proof::Pending;
            if (proof == Proof::Pending) {
                ++candidate;
                continue;
            }
            if (proof == Proof::Proven) {
                proven.push_back(candidate->socket);
            } else {
                ::closesocket(candidate->socket);
            }
            candidate = candidates.erase(candidate);
        }
        if (proven.size() < count && FD_ISSET(listener, &readable)) {
            const SOCKET connection = ::accept(listener, nullptr, nullptr);
            if (connection != INVALID_SOCKET) {
                candidates.push_back({connection, std::min(deadline, ::GetTickCount64() + proofLimitMs), {}});
            }
        }
    }
    for (const Candidate& candidate : candidates)
        ::closesocket(candidate.socket);
    if (proven.size() < count) {
        for (SOCKET socket : proven)
            ::closesocket(socket);
        proven.clear();
    }
    return proven;
}
