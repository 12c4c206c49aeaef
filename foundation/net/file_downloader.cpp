#include "foundation/net/file_downloader.h"

#include <windows.h>

#include <cstdint>

#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/net/ca_bundle.h"
#include "foundation/net/curl_handles.h"
#include "foundation/win/win_handle.h"

namespace {

// Below this a partial file is not worth a range request.
constexpr uint64_t kMinResumeSize = 4194304;
constexpr curl_off_t kMaxReceiveBytesPerSecond = 20971520;
constexpr long kMaxRedirects = 5;
const char kContentTypeHeader[] = "Content-Type: application/x-www-form-urlencoded";
const char kUserAgentHeader[] =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/69.0.2228.0 Safari/537.36";

struct TransferContext {
    HANDLE file = INVALID_HANDLE_VALUE;
    KvCurlDownloader::CancelFlag cancel;
    CURL* easy = nullptr;
    bool resuming = false;
    bool statusSeen = false;
    // What the file holds, a resumed part included; the server's stated length is not trusted.
    uint64_t fileBytes = 0;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
};

bool cancelled(const TransferContext& context) {
    return context.cancel && context.cancel->load();
}

// The body of an error answer (a 404 page, the 416 for a file already complete) is no
// part of the file: appended to a partial file it would corrupt every later resume.
bool answeringWithSuccess(CURL* easy) {
    long status = 0;
    return curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 200 && status <= 299;
}

// libcurl calls this about once a second even while nothing arrives, so a cancelled
// transfer ends though its server has stopped sending.
int __cdecl onProgress(void* opaque, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cancelled(*static_cast<TransferContext*>(opaque)) ? 1 : 0;
}

size_t __cdecl writeBlock(char* data, size_t size, size_t count, void* opaque) {
    auto& context = *static_cast<TransferContext*>(opaque);
    if (cancelled(context)) return 0;
    const size_t length = size * count;
    if (!answeringWithSuccess(context.easy)) return length;
    if (context.fileBytes > context.maxBytes || length > context.maxBytes - context.fileBytes) {
        context.tooLarge = true;
        return 0;
    }
    DWORD written = 0;
    if (!::WriteFile(context.file, data, static_cast<DWORD>(length), &written, nullptr)) return 0;
    context.fileBytes += written;
    return written == length ? length : 0;
}

// Runs at the end of each response's header block while a resumed transfer has not
// yet seen its real (non-redirect) answer: a 200 there means the whole file follows.
size_t __cdecl onHeaderLine(char* data, size_t size, size_t count, void* opaque) {
    auto& context = *static_cast<TransferContext*>(opaque);
    const size_t length = size * count;
    if (!context.resuming || context.statusSeen || length != 2 || data[0] != '\r' || data[1] != '\n') {
        return length;
    }
    long status = 0;
    if (curl_easy_getinfo(context.easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return length;
    if (status >= 300 && status <= 399) return length;
    context.statusSeen = true;
    if (status != 200) return length;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(context.file, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(context.file)) {
        ULOG(L"download resume reset failed, error=%u", static_cast<unsigned>(::GetLastError()));
        return 0;
    }
    context.fileBytes = 0;
    ULOG(L"download server ignored Range; restarted file from offset 0");
    return length;
}

utility::UniqueHandle openTarget(const std::wstring& path, bool append) {
    utility::UniqueHandle file = utility::ufile::openWithoutLinks(
        path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, append ? OPEN_ALWAYS : CREATE_ALWAYS);
    if (file && append) {
        LARGE_INTEGER zero{};
        if (!::SetFilePointerEx(file.get(), zero, nullptr, FILE_END)) file.reset();
    }
    return file;
}

}  // namespace

void KvCurlDownloader::globalInit() {
    utility::ensureCurlGlobalInit();
}

bool KvCurlDownloader::downloadFile(const std::wstring& path, const std::string& url, CancelFlag cancel) {
    ULOG(L"KvCurlDownloader::downloadfile start");
    utility::ensureCurlGlobalInit();
    utility::UniqueCurlEasy easy(curl_easy_init());
    if (!easy) {
        ULOG(L"curl init error");
        return false;
    }
    CURL* handle = easy.get();
    std::string setupError;
    if (!utility::CaBundle::ApplyTo(handle, utility::CaBundle::Current(), setupError) ||
        !utility::followRedirectsSafely(handle, url, setupError)) {
        ULOG(L"download error %hs", setupError.c_str());
        return false;
    }

    uint64_t size = 0;
    if (!utility::ufile::getFileSize(path, size)) size = 0;
    ULOG(L"cache size %lld", static_cast<long long>(size));
    if (size > 0 && size < kMinResumeSize) {
        ULOG(L"too small");
        size = 0;
        utility::ufile::removeFile(path);
    }

    utility::UniqueHandle file = openTarget(path, size > 0);
    if (!file) {
        ULOG(L"openfile error path : %s. %d", path.c_str(), static_cast<int>(::GetLastError()));
        return false;
    }

    TransferContext context;
    context.file = file.get();
    context.cancel = std::move(cancel);
    context.easy = handle;
    context.resuming = size > 0;
    context.fileBytes = size;
    context.maxBytes = limits_.maxBytes;

    utility::CurlHeaderList headers;
    headers.append(kContentTypeHeader);
    headers.append(kUserAgentHeader);

    const std::string range = std::to_string(size) + "-";
    if (context.resuming) curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeBlock);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &context);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits_.minBytesPerSecond));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.rateWindow.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.totalTime.count()));
    curl_easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE, kMaxReceiveBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());

    const CURLcode code = curl_easy_perform(handle);
    if (context.tooLarge) {
        ULOG(L"download error: larger than %llu bytes", static_cast<unsigned long long>(limits_.maxBytes));
        return false;
    }
    if (code != CURLE_OK) {
        ULOG(L"download error %hs", curl_easy_strerror(code));
        return false;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        ULOG(L"http error : %ld", status);
        return false;
    }
    ULOG(L"curl download sucess %s", path.c_str());
    return true;
}
