#include "services/feedback/object_storage_client.h"

#include <string_view>
#include <utility>

#include "api/deployment_redirect.h"
#include "foundation/crypto/md5.h"
#include "foundation/net/ca_bundle.h"
#include "foundation/net/rest_transfer.h"
#include "foundation/strings/base64.h"
#include "services/feedback/object_storage_error.h"
#include "services/feedback/object_storage_signing.h"
#include "services/feedback/storage_deployment.h"

namespace korvane {
namespace {

bool isDecimalOctet(std::string_view text) {
    if (text.empty() || text.size() > 3) return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

// "a.b.c.d" with an optional port.
bool isIpAddressEndpoint(const std::string& endpoint) {
    const std::string_view host = std::string_view(endpoint).substr(0, endpoint.find(':'));
    int octets = 0;
    for (size_t start = 0; start <= host.size(); ++octets) {
        size_t dot = host.find('.', start);
        if (dot == std::string_view::npos) dot = host.size();
        if (!isDecimalOctet(host.substr(start, dot - start))) return false;
        start = dot + 1;
    }
    return octets == 4;
}

PutObjectOutcome refusal(int32_t status, const std::string& body, const utility::rest::ResponseHeaders& headers) {
    PutObjectOutcome outcome;
    outcome.status = status;
    storage::StorageError error;
    if (storage::parseErrorBody(body, error)) {
        outcome.code = std::move(error.code);
        outcome.message = std::move(error.message);
        outcome.requestId = std::move(error.requestId);
    } else {
        outcome.code = std::to_string(status);
    }
    if (outcome.requestId.empty()) {
        const auto header = headers.find("x-oss-request-id");
        if (header != headers.end()) outcome.requestId = header->second;
    }
    return outcome;
}

}  // namespace

ObjectStorageClient::Settings ObjectStorageClient::DeploymentSettings() {
    Settings settings;
    settings.endpoint = deployment::Reached(storage::deployment::kEndpoint);
    settings.bucket = storage::deployment::kBucket;
    return settings;
}

ObjectStorageClient::ObjectStorageClient(Settings settings, ObjectStorageCredentials credentials, Clock clock)
    : settings_(std::move(settings)), credentials_(std::move(credentials)), clock_(std::move(clock)) {}

std::string ObjectStorageClient::ObjectUrl(const std::string& endpoint,
                                           const std::string& bucket,
                                           const std::string& key) {
    const std::string path = storage::encodeObjectKey(key);
    if (isIpAddressEndpoint(endpoint)) return "https://" + endpoint + "/" + bucket + "/" + path;
    return "https://" + bucket + "." + endpoint + "/" + path;
}

PutObjectOutcome ObjectStorageClient::PutObject(const std::string& key,
                                                const std::string& contentType,
                                                const std::vector<unsigned char>& body) const {
    const std::string md5 = utility::md5::hashBytes(body.data(), body.size());
    storage::SigningInput signing{
        "PUT",       utility::base64Encode(reinterpret_cast<const unsigned char*>(md5.data()), md5.size()),
        contentType, storage::httpDate(clock_()),
        {},          "/" + settings_.bucket + "/" + key};
    if (!credentials_.securityToken.empty()) {
        signing.headers.emplace_back("x-oss-security-token", credentials_.securityToken);
    }
    const std::string authorization = "OSS " + credentials_.accessKeyId + ":" +
                                      storage::signature(credentials_.accessKeySecret, storage::stringToSign(signing));

    utility::rest::TransferRequest request{ObjectUrl(settings_.endpoint, settings_.bucket, key),
                                           "PUT",
                                           std::string(body.begin(), body.end()),
                                           {},
                                           settings_.connectTimeout,
                                           settings_.totalTimeout};
    request.headers = {{"Date", signing.date},
                       {"Content-Type", signing.contentType},
                       {"Content-MD5", signing.contentMd5},
                       {"Authorization", authorization}};
    for (const auto& [name, value] : signing.headers)
        request.headers.emplace_back(name, value);

    std::string answer;
    std::string transportError;
    utility::rest::ResponseHeaders headers;
    const int32_t status =
        utility::rest::performTransfer(request, utility::CaBundle::Current(), answer, transportError, &headers);
    if (status < 0) {
        PutObjectOutcome outcome;
        outcome.code = kTransportErrorCode;
        outcome.message = transportError;
        return outcome;
    }
    if (status < 200 || status > 299) return refusal(status, answer, headers);
    PutObjectOutcome outcome;
    outcome.ok = true;
    outcome.status = status;
    const auto eTag = headers.find("etag");
    if (eTag != headers.end()) outcome.eTag = eTag->second;
    return outcome;
}

}  // namespace korvane
