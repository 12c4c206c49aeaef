#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "api/records/business_records.h"
#include "services/feedback/object_storage_client.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"

namespace korvane::test {

// The stand-in service with its bucket, and the test thread as the UI thread.
class StorageTest : public tarnvex::test::StandinServiceTest {
protected:
    // Credentials as the business API issues them (it answers on the UI thread).
    static AliStsVo IssueCredentials();
    static ObjectStorageCredentials Utf8(const AliStsVo& sts);
    // Makes the next credentials request answer issued credentials with a wrong
    // secret; returns what it will answer.
    static AliStsVo AnswerCredentialsWithWrongSecret();

    // Objects the bucket holds, by key: {"bucket", "key", "size", "etag"}.
    static nlohmann::json StoredObject(const std::string& key);
    static nlohmann::json Requests(const std::string& method, const std::string& pathPrefix);
    static std::string Header(const nlohmann::json& request, const std::string& name);

private:
    tarnvex::test::ScopedMainThread mainThread_;
};

}  // namespace korvane::test
