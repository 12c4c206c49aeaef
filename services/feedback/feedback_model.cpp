/*
 * Packs the program's and engine's logs into a zip archive and uploads it to object storage,
 * either with a feedback record or alone. Both paths start on the main thread, pack on the shared
 * thread pool, ask the business client for storage credentials, and upload on the pool again. A
 * shared_ptr to the request state keeps the archive and callback alive across these hops. Results
 * are posted back to the main thread, except credential failures, whose callback runs directly in
 * the business client's answer. A feedback record is still submitted when its logs fail to upload,
 * only without a log file.
 */
#include "services/feedback/feedback_model.h"

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "api/biz_helper.h"
#include "foundation/crypto/zip_writer.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"
#include "services/feedback/object_storage_client.h"

namespace {

constexpr int kCompressionLevel = 6;
constexpr wchar_t kArchiveExtension[] = L".zip";
constexpr char kArchiveContentType[] = "application/zip";
// The end-of-central-directory record alone: a valid zip archive without entries.
constexpr unsigned char kEmptyArchive[22] = {0x50, 0x4B, 0x05, 0x06};
// The engine's and the helper's logs in the data folder's "SDK" folder, each
// under its bare name, in this order after the program's log folder.
constexpr const wchar_t* kSdkLogs[] = {L"tarn-vex.log", L"std_output.log", L"err_output.log"};

// Holds a folder set by tests in place of the real application-data folder; the mutex guards it
// because pool jobs read it while tests may set it.
struct AppDataOverride {
    std::mutex mutex;
    std::optional<std::wstring> folder;
};

// Lives until the process ends: a pool job may still pack logs while statics are
// being destroyed at exit.
AppDataOverride& appDataOverride() {
    static auto* const instance = new AppDataOverride;
    return *instance;
}

std::wstring appDataDir() {
    AppDataOverride& data = appDataOverride();
    std::lock_guard lock(data.mutex);
    // The path is copied out while the lock is held, so callers never keep a reference into the
    // guarded value.
    return data.folder ? *data.folder : utility::ufile::getAppDataDir();
}

// One upload of an archive with the credentials of a storage answer.
struct UploadAttempt {
    // Answer means the service replied with ok false; the two exception kinds separate a failure
    // with a message from one without.
    enum class Failure { None, Answer, StandardException, UnknownException };
    Failure failure = Failure::None;
    korvane::PutObjectOutcome outcome;
    std::string exceptionText;
};

// Catches every exception thrown while building the client or putting the object, so a failure
// always comes back as a value and never escapes into the pool job.
UploadAttempt uploadArchive(const korvane::AliStsVo& sts,
                            const std::string& key,
                            const std::vector<unsigned char>& archive) {
    UploadAttempt attempt;
    try {
        const korvane::ObjectStorageClient client(
            korvane::ObjectStorageClient::DeploymentSettings(),
            {utility::wideToUtf8(sts.accessKeyId), utility::wideToUtf8(sts.accessKeySecret),
             utility::wideToUtf8(sts.securityToken)});
        attempt.outcome = client.PutObject(key, kArchiveContentType, archive);
        if (!attempt.outcome.ok) attempt.failure = UploadAttempt::Failure::Answer;
    } catch (const std::exception& e) {
        attempt.failure = UploadAttempt::Failure::StandardException;
        attempt.exceptionText = e.what();
    } catch (...) {
        attempt.failure = UploadAttempt::Failure::UnknownException;
    }
    return attempt;
}

// Example: code "AccessDenied" and message "expired" give "code:AccessDenied, message:expired".
std::string answerErrorText(const korvane::PutObjectOutcome& outcome) {
    return "code:" + outcome.code + ", message:" + outcome.message;
}

// Asks for credentials to store an archive of the given size; the business
// client answers on the UI thread, or at once while the program is exiting.
void requestCredentials(const std::wstring& fileName,
                        size_t archiveSize,
                        korvane::BizCallback<korvane::ResponseViewAliStsVo> completion) {
    // The archive size is sent as a signed 64-bit count, and the extension separately from the
    // file name.
    korvane::BizHelper::GetStsToken(
        korvane::StsTokenDto{fileName, static_cast<int64_t>(archiveSize), kArchiveExtension}, std::move(completion));
}

// --- submitFeedbackAsync ---

struct Submission {
    FeedbackRecord record;
    FeedbackModel::SubmitCallback callback;
    std::vector<unsigned char> archive;
};
using SubmissionPtr = std::shared_ptr<Submission>;

// Copies the callback and moves the text into a main-thread task, so the callback never runs on
// the pool; a null callback posts nothing.
void postSubmitOutcome(const FeedbackModel::SubmitCallback& callback, bool success, int64_t id, std::string error) {
    if (!callback) return;
    utility::postToMainThread([callback, success, id, error = std::move(error)] { callback(success, id, error); });
}

// uploadError is empty when the logs went up.
void submitRecord(const FeedbackRecord& record, FeedbackModel::SubmitCallback callback, std::string uploadError) {
    korvane::BizHelper::UserFeedBackAdd(
        ToUserFeedBackDto(record),
        [callback = std::move(callback), uploadError = std::move(uploadError)](
            bool ok, const korvane::ResponseViewMapStringObject& answer, const std::string& error) {
            if (ok) {
                // A failed upload is not mentioned on success: the record went without logs.
                postSubmitOutcome(callback, true, answer.data.userFeedbackId, std::string());
                return;
            }
            // Example: error "timeout" with upload error "Unknown exception" gives "Submit failed:
            // timeout (Log upload also failed: Unknown exception)".
            std::string text = "Submit failed: " + error;
            if (!uploadError.empty()) text += " (Log upload also failed: " + uploadError + ")";
            postSubmitOutcome(callback, false, 0, std::move(text));
        });
}

// Runs on the pool. The object key is the credentials' prefix followed by the record's logsFile,
// so logsFile must hold the bare archive name on entry.
void uploadAndSubmit(const SubmissionPtr& submission, const korvane::AliStsVo& sts) {
    const std::string key =
        utility::wideToUtf8(sts.objectNamePrefix) + utility::wideToUtf8(submission->record.logsFile);
    const UploadAttempt attempt = uploadArchive(sts, key, submission->archive);
    std::string uploadError;
    switch (attempt.failure) {
        case UploadAttempt::Failure::None:
            ULOG(L"Successfully uploaded objectName: %hs, ETag: %hs", key.c_str(), attempt.outcome.eTag.c_str());
            break;
        case UploadAttempt::Failure::Answer:
            uploadError = answerErrorText(attempt.outcome);
            ULOG(L"Failed to upload: %hs", uploadError.c_str());
            break;
        case UploadAttempt::Failure::StandardException:
            uploadError = "Exception: " + attempt.exceptionText;
            ULOG(L"Exception while uploading: %hs", attempt.exceptionText.c_str());
            break;
        case UploadAttempt::Failure::UnknownException:
            uploadError = "Unknown exception";
            ULOG(L"Unknown exception while uploading");
            break;
    }
    // Works on a copy so the shared submission keeps the original record. On success logsFile and
    // logUrl both become the CDN host, a slash and the key; on failure the upload flag is zeroed
    // and the file name cleared.
    FeedbackRecord record = submission->record;
    if (uploadError.empty()) {
        record.logsFile = sts.cdnHost + L"/" + utility::utf8ToWide(key);
        record.logUrl = record.logsFile;
    } else {
        ULOG(L"Log upload failed, submitting feedback without logs");
        record.isUploadLog = 0;
        record.logsFile.clear();
    }
    // The copied record is submitted whether or not the upload worked; the upload error only
    // extends a failure message.
    submitRecord(record, submission->callback, std::move(uploadError));
}

// Runs on the pool; if packing fails, the submission ends with an error and no credentials are
// requested.
void packAndRequestCredentials(const SubmissionPtr& submission) {
    if (!FeedbackModel::packageLogs(submission->archive)) {
        ULOG(L"Failed to package logs for feedback");
        postSubmitOutcome(submission->callback, false, 0, "Failed to package logs");
        return;
    }
    ULOG(L"Successfully packaged logs, size: %zu bytes", submission->archive.size());
    requestCredentials(
        submission->record.logsFile, submission->archive.size(),
        [submission](bool ok, const korvane::ResponseViewAliStsVo& answer, const std::string& error) {
            if (!ok) {
                ULOG(L"Failed to get STS token: %hs", error.c_str());
                // The callback is called directly here rather than through postSubmitOutcome, so
                // it runs on whichever thread the business client answers on.
                if (submission->callback) submission->callback(false, 0, "Failed to get STS token: " + error);
                return;
            }
            ULOG(L"Successfully got STS token");
            // The upload goes back to the pool, so the network put does not run on the thread that
            // delivered the credentials.
            ThreadPool::Shared().Post([submission, sts = answer.data] { uploadAndSubmit(submission, sts); });
        });
}

// --- uploadFeedbackLogAsync ---

struct LogUpload {
    std::wstring name;
    FeedbackModel::UploadCallback callback;
    std::vector<unsigned char> archive;
};
using LogUploadPtr = std::shared_ptr<LogUpload>;

void postUploadOutcome(const FeedbackModel::UploadCallback& callback, bool success, std::string error) {
    if (!callback) return;
    utility::postToMainThread([callback, success, error = std::move(error)] { callback(success, error); });
}

// The key is the prefix plus the name with ".zip" added; unlike the submission path, a service
// failure here also reports the request id.
void uploadLogs(const LogUploadPtr& upload, const korvane::AliStsVo& sts) {
    const std::string key =
        utility::wideToUtf8(sts.objectNamePrefix) + utility::wideToUtf8(upload->name + kArchiveExtension);
    const UploadAttempt attempt = uploadArchive(sts, key, upload->archive);
    // Points into the shared upload, which stays alive for the whole call through the caller's
    // shared_ptr.
    const wchar_t* const name = upload->name.c_str();
    switch (attempt.failure) {
        case UploadAttempt::Failure::None:
            ULOG(L"Successfully uploaded objectName: %hs, ETag: %hs", key.c_str(), attempt.outcome.eTag.c_str());
            postUploadOutcome(upload->callback, true, std::string());
            break;
        case UploadAttempt::Failure::Answer: {
            const std::string error = answerErrorText(attempt.outcome) + ", requestId:" + attempt.outcome.requestId;
            ULOG(L"Failed to upload feedback log: %s, error: %hs", name, error.c_str());
            postUploadOutcome(upload->callback, false, "Upload failed: " + error);
            break;
        }
        case UploadAttempt::Failure::StandardException:
            ULOG(L"Exception while uploading feedback log: %s, error: %hs", name, attempt.exceptionText.c_str());
            postUploadOutcome(upload->callback, false, "Exception: " + attempt.exceptionText);
            break;
        case UploadAttempt::Failure::UnknownException:
            ULOG(L"Unknown exception while uploading feedback log: %s", name);
            postUploadOutcome(upload->callback, false, "Unknown exception");
            break;
    }
}

void packAndRequestLogCredentials(const LogUploadPtr& upload) {
    if (!FeedbackModel::packageLogs(upload->archive)) {
        ULOG(L"Failed to package logs for feedback: %s", upload->name.c_str());
        postUploadOutcome(upload->callback, false, "Failed to package logs");
        return;
    }
    ULOG(L"Successfully packaged logs for feedback: %s, size: %zu bytes", upload->name.c_str(), upload->archive.size());
    // Credentials are requested for the name with the extension added, the same name that the
    // object key uses.
    requestCredentials(upload->name + kArchiveExtension, upload->archive.size(),
                       [upload](bool ok, const korvane::ResponseViewAliStsVo& answer, const std::string& error) {
                           if (!ok) {
                               ULOG(L"Failed to get STS token for feedback: %s, error: %hs", upload->name.c_str(),
                                    error.c_str());
                               if (upload->callback) upload->callback(false, "Failed to get STS token: " + error);
                               return;
                           }
                           ULOG(L"Successfully got STS token for feedback: %s", upload->name.c_str());
                           ThreadPool::Shared().Post([upload, sts = answer.data] { uploadLogs(upload, sts); });
                       });
}

}  // namespace

// The archive is assigned only on success, so a failed call leaves the caller's vector as it was.
// When the writer reports NotStarted, the fixed empty archive is used instead, so the caller still
// gets a valid zip; any other error, or an empty result, fails.
bool FeedbackModel::packageLogs(std::vector<unsigned char>& archive) {
    try {
        const std::wstring appData = appDataDir();
        utility::ZipWriter writer(kCompressionLevel);
        if (appData.empty()) {
            ULOG(L"No application-data folder, packing no logs");
        } else {
            // Missing logs are simply left out: the feedback matters more than they do.
            const std::wstring dataDir = appData + L"\\Tarnvex\\";
            // The program's log folder goes into the archive as "log", followed by each SDK log
            // from the sibling SDK folder.
            writer.addDirectory(dataDir + L"log", "log", true);
            for (const wchar_t* file : kSdkLogs)
                writer.addFile(utility::wideToUtf8(file), dataDir + L"SDK\\" + file, true);
        }
        utility::ZipWriter::ErrorCode error = utility::ZipWriter::ErrorCode::Ok;
        std::vector<unsigned char> bytes = writer.finalize(&error);
        if (error == utility::ZipWriter::ErrorCode::NotStarted) {
            bytes.assign(std::begin(kEmptyArchive), std::end(kEmptyArchive));
        } else if (error != utility::ZipWriter::ErrorCode::Ok || bytes.empty()) {
            ULOG(L"Writing the log archive failed: %d", static_cast<int>(error));
            return false;
        }
        archive = std::move(bytes);
        return true;
    } catch (const std::exception& e) {
        ULOG(L"Packing the logs failed: %hs", e.what());
        return false;
    }
}

// Copies the record into shared state and returns at once; packing, the credential request and the
// upload all start from the pool.
void FeedbackModel::submitFeedbackAsync(const FeedbackRecord& record, SubmitCallback callback) {
    CHECK_ON_MAIN_THREAD();
    auto submission = std::make_shared<Submission>(Submission{record, std::move(callback), {}});
    ThreadPool::Shared().Post([submission] { packAndRequestCredentials(submission); });
}

void FeedbackModel::uploadFeedbackLogAsync(const std::wstring& name, UploadCallback callback) {
    CHECK_ON_MAIN_THREAD();
    auto upload = std::make_shared<LogUpload>(LogUpload{name, std::move(callback), {}});
    ThreadPool::Shared().Post([upload] { packAndRequestLogCredentials(upload); });
}

// Passing nullopt goes back to the real application-data folder.
void FeedbackModel::SetAppDataDirForTesting(std::optional<std::wstring> folder) {
    AppDataOverride& data = appDataOverride();
    std::lock_guard lock(data.mutex);
    data.folder = std::move(folder);
}
