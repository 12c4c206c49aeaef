#pragma once

// Feedback with the program's logs: the logs are zipped in memory, uploaded to
// object storage with temporary credentials from the business API, and the
// feedback record is submitted with the archive's address. When the upload
// fails the feedback still goes, without logs; when packing or the credentials
// fail, nothing is submitted.
//
// Packing and the upload run on the thread pool's shared workers; the outcome
// reaches the callback once, posted to the UI thread. The one exception is a
// failed credentials request: its callback runs directly in the business
// client's completion (on the UI thread, or on a pool worker while the program
// is exiting).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/feedback/feedback_record.h"

class FeedbackModel {
public:
    // The error text is empty on success, even when the logs could not go up.
    using SubmitCallback = std::function<void(bool success, int64_t feedbackId, const std::string& error)>;
    using UploadCallback = std::function<void(bool success, const std::string& error)>;

    FeedbackModel() = delete;

    // Any thread; blocking file I/O. Zips the log folder and the engine's and
    // helper's logs of the data folder; whatever is missing is left out, so an
    // archive without any entry is still a valid (empty) zip. False, the buffer
    // unchanged, only when the archive could not be written.
    static bool packageLogs(std::vector<unsigned char>& archive);

    // UI thread. The record and callback are copied; an empty callback only
    // suppresses the report.
    static void submitFeedbackAsync(const FeedbackRecord& record, SubmitCallback callback);

    // UI thread. Uploads the logs as <prefix><name>.zip without submitting feedback.
    static void uploadFeedbackLogAsync(const std::wstring& name, UploadCallback callback);

    // The application-data folder whose "Tarnvex" logs are packed, in place of
    // the user's; an empty text stands for one that cannot be read. No value
    // returns to the user's folder.
    static void SetAppDataDirForTesting(std::optional<std::wstring> folder);
};
