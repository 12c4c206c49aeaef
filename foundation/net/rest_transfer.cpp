#include "foundation/net/rest_transfer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/net/curl_handles.h"
#include "foundation/strings/strings.h"

namespace utility::rest {
namespace {

const char kUserAgent[] = "tarnvex_pc/1.0.0";

struct AnswerSink {
    enum class Refusal { None, TooLarge, OutOfMemory };
    std::string& body;
    const size_t limit;
    Refusal refusal = Refusal::None;
};

// Nothing may be thrown through libcurl: a refused block ends the transfer instead,
// and the reason is put into words once the transfer has returned.
size_t __cdecl appendToBody(char* data, size_t size, size_t count, void* opaque) noexcept {
    auto& sink = *static_cast<AnswerSink*>(opaque);
    const size_t length = size * count;
    if (length > sink.limit - sink.body.size()) {
        sink.refusal = AnswerSink::Refusal::TooLarge;
        return 0;
    }
    try {
        sink.body.append(data, length);
    } catch (...) {
        sink.refusal = AnswerSink::Refusal::OutOfMemory;
        return 0;
    }
    return length;
}

std::string refusalText(const AnswerSink& sink, CURLcode code) {
    switch (sink.refusal) {
        case AnswerSink::Refusal::TooLarge:
            return "answer larger than " + std::to_string(sink.limit) + " bytes";
        case AnswerSink::Refusal::OutOfMemory:
            return "out of memory storing the answer";
        case AnswerSink::Refusal::None:
            break;
    }
    return curl_easy_strerror(code);
}

// Each answer (an interim one, a redirect, the final one) starts with its status
// line, which forgets the headers of the answer before it.
size_t __cdecl collectHeader(char* data, size_t size, size_t count, void* headers) noexcept {
    try {
        auto* collected = static_cast<ResponseHeaders*>(headers);
        const std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            collected->clear();
            return size * count;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return size * count;
        const size_t end = line.find_last_not_of("\r\n");
        const std::string value =
            end == std::string::npos || end <= colon ? std::string() : line.substr(colon + 1, end - colon);
        (*collected)[asciiLower(line.substr(0, colon))] = trimBlanks(value);
        return size * count;
    } catch (...) {
        return 0;  // libcurl ends the transfer with a write error
    }
}

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, CURLU_DEFAULT_PORT) != CURLUE_OK) return std::nullopt;
    const std::unique_ptr<char, CurlTextDeleter> text(raw);
    return asciiLower(text.get());
}

// Scheme, host and port, as libcurl reads them; nothing for a URL it cannot read.
std::optional<std::string> originOf(const char* text) {
    const std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text, 0) != CURLUE_OK) return std::nullopt;
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    const auto port = urlPart(url.get(), CURLUPART_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    return *scheme + "://" + *host + ":" + *port;
}

// Service calls carry the session id, the uid and tokens in their headers and bodies, so
// a redirect may move them along the same origin only: libcurl would hand them to any
// host a Location names.
struct OriginGuard {
    CURL* easy;
    std::optional<std::string> origin;
    bool left = false;
};

// libcurl calls this before each request it sends, the redirected ones included, once
// their URL has become the effective one.
int __cdecl stayOnOrigin(void* opaque, char*, char*, int, int) noexcept {
    auto& guard = *static_cast<OriginGuard*>(opaque);
    try {
        char* effective = nullptr;
        if (curl_easy_getinfo(guard.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr &&
            guard.origin && originOf(effective) == guard.origin) {
            return CURL_PREREQFUNC_OK;
        }
    } catch (...) {
    }
    guard.left = true;
    return CURL_PREREQFUNC_ABORT;
}

void appendKeyItem(std::string& key, const std::string& text) {
    key += std::to_string(text.size());
    key += ':';
    key += text;
}

void setMethodAndBody(CURL* easy, const TransferRequest& request) {
    const std::string method = asciiLower(request.method);
    const bool sendsBody = method == "post" || (method != "get" && method != "head" && !request.body.empty());
    if (method == "get") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "post") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
    } else if (method == "head") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (sendsBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
}

}  // namespace

MergedHeaders mergeHeaders(const RESTHeaderList& defaults, const RESTHeaderList& request) {
    MergedHeaders merged;
    for (const auto& header : defaults) {
        const bool replaced = std::any_of(request.begin(), request.end(),
                                          [&header](const auto& own) { return own.first == header.first; });
        if (!replaced) merged.push_back(header);
    }
    merged.insert(merged.end(), request.begin(), request.end());
    return merged;
}

std::string makeRequestKey(const std::string& method,
                           const std::string& path,
                           const std::string& body,
                           const MergedHeaders& headers) {
    std::vector<std::pair<std::string, std::string>> sorted(headers.begin(), headers.end());
    std::sort(sorted.begin(), sorted.end());
    std::string key;
    appendKeyItem(key, method);
    appendKeyItem(key, path);
    appendKeyItem(key, body);
    for (const auto& [name, value] : sorted) {
        appendKeyItem(key, name);
        appendKeyItem(key, value);
    }
    return key;
}

std::string joinUrl(const std::string& host, const std::string& path) {
    if (!host.empty() && host.back() == '/' && !path.empty() && path.front() == '/') {
        return host.substr(0, host.size() - 1) + path;
    }
    return host + path;
}

int32_t performTransfer(const TransferRequest& request,
                        const CaBundle::Ptr& bundle,
                        std::string& body,
                        std::string& error,
                        ResponseHeaders* responseHeaders) {
    body.clear();
    ensureCurlGlobalInit();
    const UniqueCurlEasy handle(curl_easy_init());
    CURL* const easy = handle.get();
    if (!easy) {
        error = "curl_easy_init failed";
        return -1;
    }
    AnswerSink sink{body, request.maxAnswerBytes};
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendToBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    if (responseHeaders != nullptr) {
        responseHeaders->clear();
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &collectHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, responseHeaders);
    }
    if (!followRedirectsSafely(easy, request.url, error)) return -1;
    OriginGuard guard{easy, originOf(request.url.c_str())};
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &stayOnOrigin);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &guard);

    CurlHeaderList headerLines;
    for (const auto& [name, value] : request.headers) {
        if (!headerLines.append(name + ": " + value)) {
            error = "out of memory building the request headers";
            return -1;
        }
    }
    if (headerLines.get()) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerLines.get());

    setMethodAndBody(easy, request);
    if (!CaBundle::ApplyTo(easy, bundle, error)) return -1;

    const CURLcode code = curl_easy_perform(easy);
    if (code != CURLE_OK) {
        error = guard.left ? std::string(kRedirectLeftOriginError) : refusalText(sink, code);
        return -1;
    }
    long status = -1;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int32_t>(status);
}

}  // namespace utility::rest
