#include "feed/Download.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace pelmora {

namespace {

// Every way a download can fail ends as one of these, caught at the routine's edge.
class TDownloadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// libcurl's process-wide state, set up once on first use and torn down at exit.
class TCurlGlobal {
public:
    TCurlGlobal() : FResult(curl_global_init(CURL_GLOBAL_DEFAULT)) {}
    ~TCurlGlobal()
    {
        if (FResult == CURLE_OK)
            curl_global_cleanup();
    }
    TCurlGlobal(const TCurlGlobal&) = delete;
    TCurlGlobal& operator=(const TCurlGlobal&) = delete;

    CURLcode Result() const { return FResult; }

private:
    CURLcode FResult;
};

void EnsureCurlInitialised()
{
    static const TCurlGlobal global; // the first caller initialises; others wait for it
    if (global.Result() != CURLE_OK)
        throw TDownloadFailure(std::string("curl initialisation failed: ")
                               + curl_easy_strerror(global.Result()));
}

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;

std::mutex& DefaultLimitsMutex()
{
    static std::mutex mutex;
    return mutex;
}

TDownloadLimits& DefaultLimitsStore()
{
    static TDownloadLimits limits;
    return limits;
}

// A new file of our own beside the target; removed unless committed over the target.
class TTemporaryTarget {
public:
    explicit TTemporaryTarget(const std::string& target)
    {
        std::filesystem::path targetPath(target);
        std::filesystem::path dir = targetPath.parent_path();
        if (dir.empty())
            dir = ".";
        std::string pattern =
            (dir / ("." + targetPath.filename().string() + ".XXXXXX")).string();
        FHandle = mkstemp(pattern.data()); // O_EXCL: never an existing file
        if (FHandle < 0)
            throw TDownloadFailure("cannot create a temporary file beside " + target + ": "
                                   + std::strerror(errno));
        FPath = pattern;
    }
    ~TTemporaryTarget()
    {
        CloseHandle();
        if (!FCommitted)
            unlink(FPath.c_str());
    }
    TTemporaryTarget(const TTemporaryTarget&) = delete;
    TTemporaryTarget& operator=(const TTemporaryTarget&) = delete;

    int Handle() const { return FHandle; }

    // Closes the file and moves it over the target in one step.
    void CommitAs(const std::string& target)
    {
        if (!CloseHandle())
            throw TDownloadFailure("cannot write " + FPath + ": " + std::strerror(errno));
        if (std::rename(FPath.c_str(), target.c_str()) != 0)
            throw TDownloadFailure("cannot rename " + FPath + " to " + target + ": "
                                   + std::strerror(errno));
        FCommitted = true;
    }

private:
    bool CloseHandle()
    {
        if (FHandle < 0)
            return true;
        int result = close(FHandle);
        FHandle = -1;
        return result == 0;
    }

    std::string FPath;
    int FHandle = -1;
    bool FCommitted = false;
};

// Where the write callback puts the decoded body, and why it stopped if it did.
struct TBodySink {
    int Handle = -1;
    int64_t MaxBytes = 0;
    int64_t Received = 0;
    bool TooLarge = false;
    int WriteErrno = 0;
};

bool WriteAll(int handle, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = write(handle, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Returning anything but size makes curl end the transfer with CURLE_WRITE_ERROR.
size_t WriteBody(char* data, size_t size, size_t count, void* userData)
{
    auto* sink = static_cast<TBodySink*>(userData);
    size_t bytes = size * count;
    // Counted here, after decoding: neither a missing length nor a compressed body slips by.
    if (int64_t(bytes) > sink->MaxBytes - sink->Received) {
        sink->TooLarge = true;
        return 0;
    }
    if (!WriteAll(sink->Handle, data, bytes)) {
        sink->WriteErrno = errno;
        return 0;
    }
    sink->Received += int64_t(bytes);
    return bytes;
}

template <class T>
void SetOption(CURL* curl, CURLoption option, T value)
{
    CURLcode code = curl_easy_setopt(curl, option, value);
    if (code != CURLE_OK)
        throw TDownloadFailure(std::string("curl option refused: ") + curl_easy_strerror(code));
}

void ConfigureTransfer(CURL* curl, const std::string& url, const TDownloadLimits& limits,
                       TBodySink& sink, char* errorBuffer)
{
    SetOption(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    SetOption(curl, CURLOPT_URL, url.c_str());
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A redirect must never reach a local file or another scheme.
    SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // This curl version follows redirects without end unless told otherwise.
    SetOption(curl, CURLOPT_MAXREDIRS, limits.MaxRedirects);
    SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    SetOption(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    SetOption(curl, CURLOPT_USERAGENT, "Pelmora/" PELMORA_VERSION);
    SetOption(curl, CURLOPT_CONNECTTIMEOUT, limits.ConnectTimeoutSeconds);
    SetOption(curl, CURLOPT_LOW_SPEED_LIMIT, limits.LowSpeedBytesPerSecond);
    SetOption(curl, CURLOPT_LOW_SPEED_TIME, limits.LowSpeedSeconds);
    SetOption(curl, CURLOPT_FAILONERROR, 1L);
    // Fails early when the length is announced; the write callback covers the rest.
    SetOption(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.MaxBodyBytes));
    // Time-outs by signal are unsafe in a process with threads.
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
    SetOption(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    SetOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
}

std::string DescribeFailure(CURLcode code, const TBodySink& sink, const char* errorBuffer)
{
    if (sink.TooLarge)
        return "the body exceeds " + std::to_string(sink.MaxBytes) + " bytes";
    if (sink.WriteErrno != 0)
        return std::string("cannot write the body: ") + std::strerror(sink.WriteErrno);
    if (errorBuffer[0] != '\0')
        return errorBuffer;
    return curl_easy_strerror(code);
}

void CheckHttpStatus(CURL* curl)
{
    long status = 0;
    CURLcode code = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK)
        throw TDownloadFailure(std::string("no response code: ") + curl_easy_strerror(code));
    // CURLOPT_FAILONERROR lets some authentication answers through.
    if (status >= 400)
        throw TDownloadFailure("HTTP status " + std::to_string(status));
}

void Transfer(const std::string& url, const std::string& fileName,
              const TDownloadLimits& limits)
{
    EnsureCurlInitialised();
    TCurlHandle curl(curl_easy_init());
    if (!curl)
        throw TDownloadFailure("curl_easy_init failed");
    TTemporaryTarget temporary(fileName);
    TBodySink sink;
    sink.Handle = temporary.Handle();
    sink.MaxBytes = limits.MaxBodyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    ConfigureTransfer(curl.get(), url, limits, sink, errorBuffer);
    CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        throw TDownloadFailure(DescribeFailure(code, sink, errorBuffer));
    CheckHttpStatus(curl.get());
    temporary.CommitAs(fileName);
}

// Says why into error, when given; a failure to say so must not break the no-raise promise.
void Report(std::string* error, const char* why) noexcept
{
    if (!error)
        return;
    try {
        *error = why;
    } catch (...) {
        error->clear();
    }
}

} // namespace

TDownloadLimits DefaultDownloadLimits()
{
    std::lock_guard lock(DefaultLimitsMutex());
    return DefaultLimitsStore();
}

void SetDefaultDownloadLimits(const TDownloadLimits& limits)
{
    std::lock_guard lock(DefaultLimitsMutex());
    DefaultLimitsStore() = limits;
}

bool DownloadToFile(const std::string& url, const std::string& fileName,
                    const TDownloadLimits& limits, std::string* error)
{
    try {
        Transfer(url, fileName, limits);
        Report(error, "");
        return true;
    } catch (const std::exception& failure) {
        Report(error, failure.what());
    } catch (...) {
        Report(error, "unknown failure");
    }
    return false;
}

bool DownloadToFile(const std::string& url, const std::string& fileName, std::string* error)
{
    try {
        return DownloadToFile(url, fileName, DefaultDownloadLimits(), error);
    } catch (...) {
        Report(error, "the default limits are out of reach"); // the lock can throw
        return false;
    }
}

} // namespace pelmora
