#pragma once

// One REST transfer and the rules that identify a request; the queues and workers
// around them live in rest_task_manager.cpp.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "foundation/net/ca_bundle.h"
#include "foundation/net/rest_answer_limit.h"
#include "foundation/net/rest_headers.h"

namespace utility::rest {

// In the order they are sent: some servers check it.
using MergedHeaders = RESTHeaderList;

// The host's defaults first, then the request's headers in their list order; a request
// header of exactly the same name (byte-wise) replaces the default.
MergedHeaders mergeHeaders(const RESTHeaderList& defaults, const RESTHeaderList& request);

// Length-prefixed method, path, body and the merged headers sorted by (name, value),
// so that no two different requests can share a key.
std::string makeRequestKey(const std::string& method,
                           const std::string& path,
                           const std::string& body,
                           const MergedHeaders& headers);

// Host and path joined as given; only a doubled slash at the seam is collapsed.
std::string joinUrl(const std::string& host, const std::string& path);

// The error of a transfer whose redirect named another scheme, host or port.
inline constexpr char kRedirectLeftOriginError[] = "redirect to another scheme, host or port refused";

struct TransferRequest {
    std::string url;
    std::string method;
    std::string body;
    MergedHeaders headers;
    std::chrono::milliseconds connectTimeout;
    std::chrono::milliseconds totalTimeout;
    size_t maxAnswerBytes = kMaxAnswerBytes;
};

// The headers of the final answer, by lower-case name; a repeated header keeps its last value.
using ResponseHeaders = std::map<std::string, std::string>;

// Performs the request on a libcurl handle of its own, made and cleaned up within the call.
// Redirects are followed only within the URL's scheme, host and port; one that leaves them
// fails the transfer unsent. Returns the final HTTP status, or -1 with the error text; the
// body holds whatever arrived, also before a failure. The answer's headers are collected
// only for a caller that asks for them.
int32_t performTransfer(const TransferRequest& request,
                        const CaBundle::Ptr& bundle,
                        std::string& body,
                        std::string& error,
                        ResponseHeaders* responseHeaders = nullptr);

}  // namespace utility::rest
