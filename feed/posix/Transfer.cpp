#include "feed/TransferCore.h"

#include "feed/AsciiText.h"
#include "feed/LocalSource.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include <unistd.h>

namespace pelmora {

namespace {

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
        throw TStartFailure(TTransferFailure::Other,
                            std::string("curl initialisation failed: ")
                                + curl_easy_strerror(global.Result()));
}

struct TEasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// What curl reports of the bytes on the wire; only this callback writes it.
struct TWireProgress {
    CURL* Curl = nullptr;
    TTransferProgress* Now = nullptr;
};

int NoteProgress(void* userData, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    auto* progress = static_cast<TWireProgress*>(userData);
    progress->Now->Received = int64_t(downloaded);
    // The announced length, -1 when none: dltotal cannot tell "none" from an empty body.
    curl_off_t length = -1;
    if (curl_easy_getinfo(progress->Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length)
        != CURLE_OK)
        length = -1;
    progress->Now->Total = int64_t(length);
    return 0; // a cancel is Cancel's work, never an abort from in here
}

// The final answer's Content-Location. curl hands over the headers of every answer, redirects
// included, each answer's beginning with its status line.
struct THeaderSink {
    std::string ContentLocation;
};

size_t NoteHeader(char* data, size_t size, size_t count, void* userData)
{
    auto* sink = static_cast<THeaderSink*>(userData);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    constexpr std::string_view kName = "content-location:";
    try {
        if (line.starts_with("HTTP/")) {
            sink->ContentLocation.clear();
        } else if (SameAsciiText(line.substr(0, kName.size()), kName)) {
            sink->ContentLocation = std::string(TrimmedBy(line.substr(kName.size()), [](char c) {
                return c == ' ' || c == '\t' || c == '\r' || c == '\n';
            }));
        }
    } catch (...) {
        return 0; // out of memory: the transfer fails rather than the callback throwing
    }
    return bytes;
}

template <class T>
void SetOption(CURL* curl, CURLoption option, T value)
{
    CURLcode code = curl_easy_setopt(curl, option, value);
    if (code != CURLE_OK)
        throw TStartFailure(TTransferFailure::Other,
                            std::string("curl option refused: ") + curl_easy_strerror(code));
}

// The present rules of every fetch; the time limits of our own are checked by Advance.
void ConfigureRules(CURL* curl, const std::string& url, const TTransferLimits& limits)
{
    SetOption(curl, CURLOPT_URL, url.c_str());
    // A file: address is read by the transfer itself (BeginFile), never by curl.
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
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
    SetOption(curl, CURLOPT_FAILONERROR, 1L);
    // Fails early when the length is announced; the write callback covers the rest.
    SetOption(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.MaxBodyBytes));
    // Time-outs by signal are unsafe in a process with threads.
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
}

void ConfigureCallbacks(CURL* curl, curl_write_callback writeBody, TTransferCore& body,
                        TWireProgress& progress, THeaderSink& headers, char* errorBuffer)
{
    SetOption(curl, CURLOPT_HEADERFUNCTION, &NoteHeader);
    SetOption(curl, CURLOPT_HEADERDATA, static_cast<void*>(&headers));
    SetOption(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    SetOption(curl, CURLOPT_WRITEFUNCTION, writeBody);
    SetOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(&body));
    SetOption(curl, CURLOPT_NOPROGRESS, 0L);
    SetOption(curl, CURLOPT_XFERINFOFUNCTION, &NoteProgress);
    SetOption(curl, CURLOPT_XFERINFODATA, static_cast<void*>(&progress));
}

// A refused port is told apart from other connection failures by the system's own error.
TTransferFailure ConnectFailure(CURL* curl)
{
    long osError = 0;
    if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError) == CURLE_OK
        && osError == ECONNREFUSED)
        return TTransferFailure::ConnectionRefused;
    return TTransferFailure::Unreachable;
}

// A scheme refused after a redirect is the redirect's fault, not the address's.
TTransferFailure UnsupportedFailure(CURL* curl)
{
    long redirects = 0;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK
        && redirects > 0)
        return TTransferFailure::RedirectRefused;
    return TTransferFailure::UnsupportedAddress;
}

// The kind of failure behind a transfer's result code; CURLE_HTTP_RETURNED_ERROR is the
// caller's, which knows the status.
TTransferFailure CurlFailure(CURLcode code, CURL* curl)
{
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        return TTransferFailure::HttpStatus;
    case CURLE_COULDNT_RESOLVE_HOST:
        return TTransferFailure::HostNotFound;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TTransferFailure::ProxyNotFound;
    case CURLE_COULDNT_CONNECT:
        return ConnectFailure(curl);
    // Only the connect limit is curl's; the total limit is checked by Advance.
    case CURLE_OPERATION_TIMEDOUT:
        return TTransferFailure::ConnectTimedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return TTransferFailure::ConnectionLost;
    case CURLE_GOT_NOTHING:
        return TTransferFailure::NoResponse;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return TTransferFailure::BadResponse;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return TTransferFailure::CertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
        return TTransferFailure::SecureChannelFailed;
    case CURLE_FILESIZE_EXCEEDED:
        return TTransferFailure::TooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
        return TTransferFailure::TooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return UnsupportedFailure(curl);
    case CURLE_URL_MALFORMAT:
        return TTransferFailure::UnsupportedAddress;
    case CURLE_FILE_COULDNT_READ_FILE:
        return TTransferFailure::FileNotFound;
    default:
        return TTransferFailure::Other;
    }
}

std::string DescribeCurlFailure(CURLcode code, const char* errorBuffer)
{
    if (errorBuffer[0] != '\0')
        return errorBuffer;
    return curl_easy_strerror(code);
}

} // namespace

struct TCurlTransfer final : TTransferCore {
    // Released in one place (Release), so the easy handle leaves the multi handle first.
    std::unique_ptr<CURLM, TMultiDeleter> Multi;
    std::unique_ptr<CURL, TEasyDeleter> Easy;
    bool Attached = false;
    TWireProgress Wire;
    THeaderSink Headers;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    ~TCurlTransfer() override { Release(); }

    void Begin() override;
    void Step(int timeoutMs) override;
    void BeginFile();
    void Complete(CURLcode code);
    bool FlushBody() override;
    void NoteSource();
    void CheckLimits();
    void NoteHttpStatus();
    void Fail(TTransferFailure kind, std::string why) override;
    void Release() override;
    static size_t WriteBody(char* data, size_t size, size_t count, void* userData);
};

// Returning anything but size makes curl end the transfer with CURLE_WRITE_ERROR.
size_t TCurlTransfer::WriteBody(char* data, size_t size, size_t count, void* userData)
{
    const size_t bytes = size * count;
    return static_cast<TCurlTransfer*>(userData)->AppendBody(data, bytes) ? bytes : 0;
}

void TCurlTransfer::Begin()
{
    EnsureCurlInitialised();
    // Private: the feed may be fetched with credentials in its address.
    OpenBody(mode_t(0600));
    if (IsFileAddress(Url)) {
        BeginFile();
        return;
    }
    Easy.reset(curl_easy_init());
    Multi.reset(curl_multi_init());
    if (!Easy || !Multi)
        throw TStartFailure(TTransferFailure::Other, "curl handles could not be made");
    Wire.Curl = Easy.get();
    Wire.Now = &Progress;
    ConfigureCallbacks(Easy.get(), &WriteBody, *this, Wire, Headers, ErrorBuffer);
    ConfigureRules(Easy.get(), Url, Limits);
    CURLMcode added = curl_multi_add_handle(Multi.get(), Easy.get());
    if (added != CURLM_OK)
        throw TStartFailure(TTransferFailure::Other,
                            std::string("curl_multi_add_handle: ") + curl_multi_strerror(added));
    Attached = true;
    StartRunning();
}

// Only a regular file is read, and its size is checked before a byte of it is.
void TCurlTransfer::BeginFile()
{
    const std::optional<std::string> path = FileAddressPath(Url);
    if (!path)
        throw TStartFailure(TTransferFailure::UnsupportedAddress, "no local file: " + Url);
    OpenSource(*path);
    StartRunning();
}

void TCurlTransfer::Step(int timeoutMs)
{
    if (Source >= 0) {
        StepSource();
        return;
    }
    // Never sleep past the total limit; curl shortens the wait further for its own timers.
    CURLMcode code = curl_multi_poll(Multi.get(), nullptr, 0, WaitMs(timeoutMs), nullptr);
    int running = 0;
    if (code == CURLM_OK)
        code = curl_multi_perform(Multi.get(), &running);
    if (code != CURLM_OK) {
        Fail(TTransferFailure::Other, std::string("curl: ") + curl_multi_strerror(code));
        return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == Easy.get()) {
            Complete(message->data.result);
            return;
        }
    }
    CheckLimits();
}

void TCurlTransfer::CheckLimits()
{
    const TTransferClock::time_point now = TTransferClock::now();
    if (!FailIfTimeIsUp(now))
        FailIfTooSlow(now);
}

void TCurlTransfer::Complete(CURLcode code)
{
    NoteHttpStatus();
    if (code == CURLE_FILESIZE_EXCEEDED)
        BodyTooLarge = true;
    if (FailForBody())
        return;
    // Known whenever the server answered, also when curl failed the transfer for it.
    long status = 0;
    if (curl_easy_getinfo(Easy.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        HttpStatus = status;
    if (code != CURLE_OK) {
        Fail(CurlFailure(code, Easy.get()), DescribeCurlFailure(code, ErrorBuffer));
        return;
    }
    // CURLOPT_FAILONERROR lets some authentication answers through.
    if (HttpStatus >= 400) {
        Fail(TTransferFailure::HttpStatus, "HTTP status " + std::to_string(HttpStatus));
        return;
    }
    NoteSource();
    CommitBody();
}

void TCurlTransfer::NoteSource()
{
    char* effective = nullptr;
    const bool known = curl_easy_getinfo(Easy.get(), CURLINFO_EFFECTIVE_URL, &effective)
                       == CURLE_OK && effective;
    FinalUrl = known ? std::string(effective) : Url;
    char* type = nullptr;
    if (curl_easy_getinfo(Easy.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        ContentType = type;
    ContentLocation = Headers.ContentLocation;
}

// Flushed here first so that a full disk is told apart from other write failures.
bool TCurlTransfer::FlushBody()
{
    if (::fsync(Body->Handle()) == 0)
        return true;
    const int error = errno;
    Fail(WriteFailure(error),
         "cannot flush " + Body->TemporaryPath() + ": " + std::strerror(error));
    return false;
}

void TCurlTransfer::NoteHttpStatus()
{
    // Known whenever the server answered, also when the transfer fails for it or later.
    long status = 0;
    if (Easy && curl_easy_getinfo(Easy.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        HttpStatus = status;
}

void TCurlTransfer::Fail(TTransferFailure kind, std::string why)
{
    NoteHttpStatus();
    TTransferCore::Fail(kind, std::move(why));
}

void TCurlTransfer::Release()
{
    // Its result changes nothing here: both handles are cleaned up next either way.
    if (Attached)
        static_cast<void>(curl_multi_remove_handle(Multi.get(), Easy.get()));
    Attached = false;
    Easy.reset();
    Multi.reset();
    ReleaseBody();
}

std::unique_ptr<TTransferCore> MakeTransferCore()
{
    return std::make_unique<TCurlTransfer>();
}

} // namespace pelmora
