#pragma once

// Answers the engine's question whether a process belongs to one of the games
// of the running task: the file name of the process's executable, with an
// active game id, must be a key of the signature table. Signatures,
// certificates and issuers are kept but not verified.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/engine_link/signature_list.h"

class ExeSignatureHelper {
public:
    static ExeSignatureHelper& Instance();

    ExeSignatureHelper() = default;
    ExeSignatureHelper(const ExeSignatureHelper&) = delete;
    ExeSignatureHelper& operator=(const ExeSignatureHelper&) = delete;

    // Replaces the whole table with the list; false (table unchanged) when the
    // text is not a JSON array of objects.
    bool UpdateSign(const std::string& utf8Json);

    void SetActiveGameIds(const std::vector<int32_t>& gameIds);

    // -1 when no game is active or the process cannot be examined, the game id
    // when the process is one of its executables, else 0.
    int32_t IsProcessMatch(int32_t processId);

private:
    std::mutex mutex_;
    std::map<std::wstring, korvane::SignatureEntry> table_;
    std::unordered_set<int32_t> activeGameIds_;
};
