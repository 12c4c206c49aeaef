#pragma once

// Every HTTP request of the service clients goes through one RESTTaskManager: a
// queue per host (and client, see ForHost), served by up to four worker threads of
// that host, which stay until the manager goes; each task is one libcurl transfer on a
// handle of its own. Completion callbacks run on the host's worker thread; callers that
// need another thread post the result onward themselves. Nothing a callback throws
// leaves the worker: it is logged and the worker goes on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/net/rest_answer_limit.h"
#include "foundation/net/rest_headers.h"

namespace utility {

struct RESTTaskResult {
    uint64_t taskId = 0;
    // Final HTTP status after redirects; -1 when no response code was obtained.
    int32_t status = -1;
    std::string body;
    // Empty unless the transfer itself failed; the body then keeps what arrived before.
    std::string error;
};

using RESTCompletion = std::function<void(const RESTTaskResult&)>;

class RESTTaskManager {
public:
    struct Limits {
        int32_t workersPerHost = 4;
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds totalTimeout{30000};
    };

    // The request handle of one host: a small value that callers copy and keep.
    // A handle without a manager queues nothing.
    class HostHandle {
    public:
        HostHandle() = default;
        HostHandle(RESTTaskManager* manager, std::string host, std::string client)
            : manager_(manager), host_(std::move(host)), client_(std::move(client)) {}

        // Both return the id of the task that will answer the callback: a new one, or
        // an identical request already queued or running, whose priority and answer limit
        // stay its own. 0 when nothing was queued. A larger answer than maxAnswerBytes
        // fails the transfer.
        uint64_t Post(const std::string& path,
                      const std::string& body,
                      const RESTHeaderList& headers,
                      int32_t priority,
                      RESTCompletion callback,
                      size_t maxAnswerBytes = rest::kMaxAnswerBytes);
        uint64_t Get(const std::string& path,
                     const RESTHeaderList& headers,
                     int32_t priority,
                     RESTCompletion callback,
                     size_t maxAnswerBytes = rest::kMaxAnswerBytes);

        // A default header of the client's host, merged into each of the client's requests
        // to it; a request header of exactly the same name wins.
        void SetHeader(const std::string& name, const std::string& value);

    private:
        RESTTaskManager* manager_ = nullptr;
        std::string host_;
        std::string client_;
    };

    // The process-wide manager; it lives until the process ends.
    static RESTTaskManager& Instance();

    explicit RESTTaskManager(Limits limits);
    // Stops and joins the workers; tasks still queued are dropped without an answer.
    ~RESTTaskManager();
    RESTTaskManager(const RESTTaskManager&) = delete;
    RESTTaskManager& operator=(const RESTTaskManager&) = delete;

    // Each client of a host has its queue, workers and default headers of its own, so that
    // headers one client sets (the user centre's session id) never reach another's
    // requests where both share a base URL, as every service does in local builds.
    // Clients that set no default headers may share the unnamed one.
    HostHandle ForHost(const std::string& host, const std::string& client = std::string());

    // Loads the PEM bundle that every transfer verifies its server against from
    // the program's RT_RCDATA resource. Without a usable bundle every request fails.
    void SetCAFromResource(int32_t resourceId);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace utility
