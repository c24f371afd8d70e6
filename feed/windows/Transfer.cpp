#include "feed/TransferCore.h"

#include "feed/AddressCredentials.h"
#include "feed/LocalSource.h"
#include "feed/RateWindow.h"
#include "feed/Url.h"
#include "platform/Exceptions.h"
#include "platform/ReplacingFile.h"
#include "platform/Streams.h"
#include "platform/windows/WideText.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include <windows.h>
#include <winhttp.h>

namespace pelmora {

namespace {

using TClock = TTransferClock;

// Wine reports a time-out with the socket's own code, Windows with WinHTTP's.
constexpr DWORD kSocketTimedOut = 10060;
constexpr size_t kReadBytes = 64 * 1024;

bool IsDiskFull(int error)
{
    return error == ENOSPC;
}

TTransferFailure WriteFailure(int error)
{
    return IsDiskFull(error) ? TTransferFailure::DiskFull : TTransferFailure::CannotWrite;
}

bool WriteAll(int handle, const char* data, size_t size)
{
    while (size > 0) {
        const unsigned piece = unsigned(std::min<size_t>(size, 1u << 30));
        const int written = ::_write(handle, data, piece);
        if (written < 0)
            return false;
        if (written == 0) {
            errno = ENOSPC; // a write that makes no progress has run out of room
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// What one WinHTTP callback reported; handed from its thread to the caller's.
struct TEvent {
    DWORD Status = 0;
    DWORD Value = 0;  // bytes read, or the error of a failed request
    DWORD Flags = 0;  // the reasons of a secure failure
};

// Shared by a request's callbacks and its owner: the callbacks only queue what happened and
// wake the owner. Held twice, by the owner and by WinHTTP until it says the request handle is
// gone, since a callback (and a read into Buffer) may still come after the owner closed it; the
// last to let go frees it.
struct TRequestBox {
    std::mutex Mutex;
    std::deque<TEvent> Events;
    HANDLE Wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> Holders{2};
    char Buffer[kReadBytes];

    ~TRequestBox() { ::CloseHandle(Wake); }

    void Push(const TEvent& event)
    {
        {
            std::lock_guard lock(Mutex);
            Events.push_back(event);
        }
        ::SetEvent(Wake);
    }

    std::optional<TEvent> Pop()
    {
        std::lock_guard lock(Mutex);
        if (Events.empty())
            return std::nullopt;
        TEvent event = Events.front();
        Events.pop_front();
        return event;
    }

    static void LetGo(TRequestBox* box)
    {
        if (box->Holders.fetch_sub(1) == 1)
            delete box;
    }
};

void CALLBACK NoteStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length)
{
    auto* box = reinterpret_cast<TRequestBox*>(context);
    if (!box)
        return; // the session's and the connection's own notices
    TEvent event;
    event.Status = status;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        event.Value = length;
        break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        event.Value = info ? *static_cast<DWORD*>(info) : 0;
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        event.Value = DWORD(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError);
        break;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
        event.Flags = info ? *static_cast<DWORD*>(info) : 0;
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        TRequestBox::LetGo(box); // the last notice of this request
        return;
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        break;
    default:
        return;
    }
    box->Push(event);
}

struct THandleCloser {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using TInternetHandle = std::unique_ptr<void, THandleCloser>;

// An address split into what WinHTTP's calls take.
struct TAddress {
    bool Secure = false;
    std::wstring Host;
    INTERNET_PORT Port = 0;
    std::wstring PathAndQuery;
};

std::optional<TAddress> CrackAddress(const std::wstring& url)
{
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = DWORD(-1);
    parts.dwHostNameLength = DWORD(-1);
    parts.dwUrlPathLength = DWORD(-1);
    parts.dwExtraInfoLength = DWORD(-1);
    if (!::WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts)
        || parts.dwHostNameLength == 0)
        return std::nullopt;
    TAddress address;
    address.Secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    address.Host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address.Port = parts.nPort;
    address.PathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    address.PathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (address.PathAndQuery.empty() || address.PathAndQuery[0] != L'/')
        address.PathAndQuery.insert(0, 1, L'/');
    // A fragment is the reader's, never sent.
    if (const size_t hash = address.PathAndQuery.find(L'#'); hash != std::wstring::npos)
        address.PathAndQuery.resize(hash);
    return address;
}

// A file: address as a path: "file:///C:/x" and "file://localhost/x" as C:/x and /x.
std::optional<std::string> FilePath(const std::string& url)
{
    std::string rest = url.substr(5);
    if (rest.starts_with("//")) {
        rest.erase(0, 2);
        const size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost")
            return std::nullopt;
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    // Percent escapes, as the address spells what a path cannot hold.
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        const auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0
            && hex(rest[i + 2]) >= 0) {
            path.push_back(char(hex(rest[i + 1]) * 16 + hex(rest[i + 2])));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':')
        path.erase(0, 1);
    if (const size_t query = path.find_first_of("?#"); query != std::string::npos)
        path.resize(query);
    if (path.empty())
        return std::nullopt;
    return path;
}

// A response header's value as UTF-8; empty when the answer has none.
std::string QueryHeader(HINTERNET request, DWORD what)
{
    DWORD bytes = 0;
    ::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                          &bytes, WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0)
        return {};
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                               WINHTTP_NO_HEADER_INDEX))
        return {};
    value.resize(bytes / sizeof(wchar_t));
    return windows::Utf8FromWide(value);
}

std::string LowerTrimmed(std::string text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The gzip or zlib decoding of a body as it arrives; nothing for a plain one.
class TBodyDecoder {
public:
    // gzip, x-gzip and deflate are decoded, everything else passes through as sent.
    explicit TBodyDecoder(const std::string& coding)
    {
        int windowBits = 0;
        if (coding == "gzip" || coding == "x-gzip")
            windowBits = 16 + MAX_WBITS;
        else if (coding == "deflate")
            windowBits = MAX_WBITS;
        if (windowBits != 0 && ::inflateInit2(&FStream, windowBits) == Z_OK)
            FActive = true;
    }
    ~TBodyDecoder()
    {
        if (FActive)
            ::inflateEnd(&FStream);
    }
    TBodyDecoder(const TBodyDecoder&) = delete;
    TBodyDecoder& operator=(const TBodyDecoder&) = delete;

    // Hands the decoded bytes to sink in pieces; false when the bytes do not decode or sink
    // refused.
    template <class TSink>
    bool Feed(const char* data, size_t size, TSink&& sink)
    {
        if (!FActive)
            return sink(data, size);
        if (FEnded)
            return true; // what follows a complete stream is ignored
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        FStream.avail_in = uInt(size);
        char out[64 * 1024];
        while (FStream.avail_in > 0) {
            FStream.next_out = reinterpret_cast<Bytef*>(out);
            FStream.avail_out = sizeof out;
            const int result = ::inflate(&FStream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                FBroken = true;
                return false;
            }
            const size_t made = sizeof out - FStream.avail_out;
            if (made > 0 && !sink(out, made))
                return false;
            if (result == Z_STREAM_END) {
                FEnded = true;
                return true;
            }
            if (result == Z_BUF_ERROR && made == 0)
                break;
        }
        return true;
    }

    bool Broken() const { return FBroken; }
    // A coded body must end with its stream's end.
    bool Complete() const { return !FActive || FEnded; }

private:
    z_stream FStream{};
    bool FActive = false;
    bool FEnded = false;
    bool FBroken = false;
};

// The kind of failure behind WinHTTP's error code of a request.
TTransferFailure WinHttpFailure(DWORD error, DWORD secureFlags, bool connected, bool answered)
{
    switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return TTransferFailure::HostNotFound;
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return TTransferFailure::ConnectionRefused;
    case ERROR_WINHTTP_TIMEOUT:
    case kSocketTimedOut:
        return connected ? TTransferFailure::ConnectionLost : TTransferFailure::ConnectTimedOut;
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return answered ? TTransferFailure::ConnectionLost : TTransferFailure::NoResponse;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        return answered || !connected ? TTransferFailure::BadResponse
                                      : TTransferFailure::NoResponse;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return TTransferFailure::CertificateUntrusted;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: {
        constexpr DWORD kUntrusted = WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA
                                     | WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID
                                     | WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID
                                     | WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED
                                     | WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT
                                     | WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE;
        return secureFlags & kUntrusted ? TTransferFailure::CertificateUntrusted
                                        : TTransferFailure::SecureChannelFailed;
    }
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
        return TTransferFailure::UnsupportedAddress;
    default:
        return TTransferFailure::Other;
    }
}

// The request's extra headers: the codings taken, and a Basic login for the address asked for
// at first while the request goes to its server (a redirect elsewhere carries none, as libcurl
// does), or for the credentials the asked address carries itself.
std::wstring RequestHeaders(const std::string& first, const std::string& current)
{
    std::wstring headers = L"Accept-Encoding: gzip, deflate\r\n";
    std::optional<TAddressCredentials> login = AddressCredentials(current);
    if (!login && SameServer(first, current))
        login = AddressCredentials(first);
    if (login) {
        const std::optional<std::wstring> value =
            windows::WideFromUtf8("Authorization: " + BasicAuthorization(*login) + "\r\n");
        if (value)
            headers += *value;
    }
    return headers;
}

std::string DescribeError(const char* call, DWORD error)
{
    std::string why = std::string(call) + " failed with " + std::to_string(error);
    const std::string text = windows::SystemErrorText(error);
    return text.empty() ? why : why + ": " + text;
}

} // namespace

struct TWinHttpTransfer final : TTransferCore {
    TTransferProgress Progress;

    std::optional<TReplacingFile> Body;
    int64_t Written = 0;
    TClock::time_point Started;
    std::optional<TRateWindow> Rate;

    // The address now asked for, and how many redirects led there.
    std::string Current;
    long Redirects = 0;
    TInternetHandle Session;
    TInternetHandle Connection;
    HINTERNET Request = nullptr;
    TRequestBox* Box = nullptr;
    bool Connected = false;
    bool Answered = false;
    DWORD SecureFlags = 0;
    std::optional<TBodyDecoder> Decoder;

    // A file: address read directly, a piece each step.
    int Source = -1;

    ~TWinHttpTransfer() override { Release(); }

    TTransferProgress CurrentProgress() const override { return Progress; }

    void Begin() override;
    void OpenRequest();
    void Step(int timeoutMs) override;
    void Handle(const TEvent& event);
    void OnHeaders();
    void ReadNext();
    void OnAvailable(DWORD bytes);
    bool WriteDecoded(const char* data, size_t size);
    void OnRead(DWORD bytes);
    void StepFile();
    void CommitBody();
    void CheckLimits();
    void Fail(TTransferFailure kind, std::string why) override;
    void CloseRequest();
    void Release() override;
};

void TWinHttpTransfer::Begin()
{
    const std::string scheme = UrlScheme(Url);
    if (scheme != "http" && scheme != "https" && scheme != "file")
        throw TStartFailure(TTransferFailure::UnsupportedAddress,
                            "the scheme of " + Url + " is not fetched");
    std::optional<std::string> path;
    if (scheme == "file") {
        path = FilePath(Url);
        if (!path)
            throw TStartFailure(TTransferFailure::UnsupportedAddress, "no local file: " + Url);
    }
    try {
        Body.emplace(FileName);
    } catch (const EFCreateError& error) {
        const int code = errno;
        throw TStartFailure(WriteFailure(code), std::string(error.what()));
    }
    // A starting copy removes a leftover temporary file only when nobody holds it.
    if (!LockExclusively(Body->Handle()))
        throw TStartFailure(TTransferFailure::CannotWrite, "cannot lock " + Body->TemporaryPath());
    Started = TClock::now();
    Rate.emplace(Started, std::chrono::seconds(Limits.AverageWindowSeconds));
    State = TTransferState::Running;
    if (path) {
        // Only a regular file is read, and its size is checked before a byte of it is.
        const TLocalSource source = OpenLocalSource(*path, Limits.MaxBodyBytes);
        if (source.Handle < 0)
            throw TStartFailure(source.Failure, source.Why);
        Source = source.Handle;
        Progress.Total = source.Size;
        return;
    }
    const std::wstring agent = windows::WideFromUtf8("Pelmora/" PELMORA_VERSION).value_or(L"");
    Session.reset(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                WINHTTP_FLAG_ASYNC));
    if (!Session)
        throw TStartFailure(TTransferFailure::Other,
                            DescribeError("WinHttpOpen", ::GetLastError()));
    const DWORD notices = WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS
                          | WINHTTP_CALLBACK_FLAG_SECURE_FAILURE | WINHTTP_CALLBACK_FLAG_HANDLES
                          | WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER;
    if (::WinHttpSetStatusCallback(Session.get(), &NoteStatus, notices, 0)
        == WINHTTP_INVALID_STATUS_CALLBACK)
        throw TStartFailure(TTransferFailure::Other,
                            DescribeError("WinHttpSetStatusCallback", ::GetLastError()));
    Current = Url;
    OpenRequest();
}

// Asks for Current on a new request; the answer arrives through the callbacks.
void TWinHttpTransfer::OpenRequest()
{
    const std::optional<std::wstring> wide = windows::WideFromUtf8(Current);
    const std::optional<TAddress> address = wide ? CrackAddress(*wide) : std::nullopt;
    if (!address)
        throw TStartFailure(TTransferFailure::UnsupportedAddress,
                            "not a valid address: " + Current);
    Connection.reset(::WinHttpConnect(Session.get(), address->Host.c_str(), address->Port, 0));
    if (!Connection)
        throw TStartFailure(TTransferFailure::UnsupportedAddress,
                            DescribeError("WinHttpConnect", ::GetLastError()));
    Request = ::WinHttpOpenRequest(Connection.get(), L"GET", address->PathAndQuery.c_str(),
                                   nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   address->Secure ? WINHTTP_FLAG_SECURE : 0);
    if (!Request)
        throw TStartFailure(TTransferFailure::UnsupportedAddress,
                            DescribeError("WinHttpOpenRequest", ::GetLastError()));
    Box = new TRequestBox;
    // Set at once, so that even a request that fails to send says when it is gone.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(Box);
    ::WinHttpSetOption(Request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    Connected = false;
    Answered = false;
    SecureFlags = 0;
    // Redirects are followed here, so that each is counted and none leaves http and https.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(Request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    // Only connecting has a limit of the system's; the rest are the rate and total checks'.
    const int connectMs = int(std::min<long>(Limits.ConnectTimeoutSeconds, 86400) * 1000);
    const int lastingMs = int(std::min<long>(Limits.TotalSeconds + 60, 86400) * 1000);
    ::WinHttpSetTimeouts(Request, connectMs, connectMs, lastingMs, lastingMs);
    ::WinHttpSetOption(Request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, (void*)&lastingMs,
                       sizeof lastingMs);
    const std::wstring headers = RequestHeaders(Url, Current);
    if (!::WinHttpSendRequest(Request, headers.c_str(), DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0,
                              0, reinterpret_cast<DWORD_PTR>(Box))) {
        const DWORD error = ::GetLastError();
        throw TStartFailure(WinHttpFailure(error, 0, false, false),
                            DescribeError("WinHttpSendRequest", error));
    }
}

void TWinHttpTransfer::Step(int timeoutMs)
{
    if (Source >= 0) {
        StepFile();
        return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Started + std::chrono::seconds(Limits.TotalSeconds) - TClock::now());
    const int waitMs = int(std::clamp<int64_t>(left.count(), 0, std::max(timeoutMs, 0)));
    ::WaitForSingleObject(Box->Wake, DWORD(waitMs));
    while (State == TTransferState::Running && Box) {
        const std::optional<TEvent> event = Box->Pop();
        if (!event)
            break;
        Handle(*event);
    }
    if (State == TTransferState::Running)
        CheckLimits();
}

void TWinHttpTransfer::Handle(const TEvent& event)
{
    switch (event.Status) {
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
        Connected = true;
        break;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
        SecureFlags |= event.Flags;
        break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        Connected = true;
        if (!::WinHttpReceiveResponse(Request, nullptr)) {
            const DWORD error = ::GetLastError();
            Fail(WinHttpFailure(error, SecureFlags, Connected, Answered),
                 DescribeError("WinHttpReceiveResponse", error));
        }
        break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        Answered = true;
        OnHeaders();
        break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        OnAvailable(event.Value);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        OnRead(event.Value);
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        Fail(WinHttpFailure(event.Value, SecureFlags, Connected, Answered),
             DescribeError("the request", event.Value));
        break;
    default:
        break;
    }
}

void TWinHttpTransfer::OnHeaders()
{
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(Request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                               WINHTTP_NO_HEADER_INDEX)) {
        Fail(TTransferFailure::BadResponse, "no status in the answer");
        return;
    }
    HttpStatus = long(status);
    if (HttpStatus >= 400) {
        Fail(TTransferFailure::HttpStatus, "HTTP status " + std::to_string(HttpStatus));
        return;
    }
    const std::string location = QueryHeader(Request, WINHTTP_QUERY_LOCATION);
    if (IsRedirect(HttpStatus) && !location.empty()) {
        const std::string next = ResolveUrl(Current, location);
        const std::string scheme = UrlScheme(next);
        // A redirect must never reach a local file or another scheme.
        if (scheme != "http" && scheme != "https") {
            Fail(TTransferFailure::RedirectRefused, "a redirect to " + next + " is refused");
            return;
        }
        if (Redirects >= Limits.MaxRedirects) {
            Fail(TTransferFailure::TooManyRedirects,
                 "more than " + std::to_string(Limits.MaxRedirects) + " redirects");
            return;
        }
        ++Redirects;
        CloseRequest();
        Current = next;
        try {
            OpenRequest();
        } catch (const TStartFailure& failure) {
            Fail(failure.Kind, failure.what());
        }
        return;
    }
    const std::string length = QueryHeader(Request, WINHTTP_QUERY_CONTENT_LENGTH);
    Progress.Total = -1;
    if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos
        && length.size() < 19)
        Progress.Total = std::stoll(length);
    // Fails early when the length is announced; the decoded count covers the rest.
    if (Progress.Total > Limits.MaxBodyBytes) {
        Fail(TTransferFailure::TooLarge,
             "the body exceeds " + std::to_string(Limits.MaxBodyBytes) + " bytes");
        return;
    }
    ContentType = QueryHeader(Request, WINHTTP_QUERY_CONTENT_TYPE);
    ContentLocation = QueryHeader(Request, WINHTTP_QUERY_CONTENT_LOCATION);
    Decoder.emplace(LowerTrimmed(QueryHeader(Request, WINHTTP_QUERY_CONTENT_ENCODING)));
    ReadNext();
}

// Asks first what has arrived: Wine's read of a full buffer waits until the buffer is full,
// so a slow body would show no progress and fail its rate window.
void TWinHttpTransfer::ReadNext()
{
    if (!::WinHttpQueryDataAvailable(Request, nullptr)) {
        const DWORD error = ::GetLastError();
        Fail(WinHttpFailure(error, SecureFlags, Connected, Answered),
             DescribeError("WinHttpQueryDataAvailable", error));
    }
}

void TWinHttpTransfer::OnAvailable(DWORD bytes)
{
    if (bytes == 0) {
        OnRead(0); // the end of the body
        return;
    }
    const DWORD wanted = std::min<DWORD>(bytes, DWORD(sizeof Box->Buffer));
    if (!::WinHttpReadData(Request, Box->Buffer, wanted, nullptr)) {
        const DWORD error = ::GetLastError();
        Fail(WinHttpFailure(error, SecureFlags, Connected, Answered),
             DescribeError("WinHttpReadData", error));
    }
}

bool TWinHttpTransfer::WriteDecoded(const char* data, size_t size)
{
    // Counted here, after decoding: neither a missing length nor a compressed body slips by.
    if (int64_t(size) > Limits.MaxBodyBytes - Written) {
        Fail(TTransferFailure::TooLarge,
             "the body exceeds " + std::to_string(Limits.MaxBodyBytes) + " bytes");
        return false;
    }
    if (!WriteAll(Body->Handle(), data, size)) {
        const int error = errno;
        Fail(WriteFailure(error), std::string("cannot write the body: ") + std::strerror(error));
        return false;
    }
    Written += int64_t(size);
    return true;
}

void TWinHttpTransfer::OnRead(DWORD bytes)
{
    if (bytes == 0) {
        if (Progress.Total >= 0 && Progress.Received < Progress.Total) {
            Fail(TTransferFailure::ConnectionLost, "the answer ended early");
            return;
        }
        if (!Decoder->Complete()) {
            Fail(TTransferFailure::BadResponse, "the coded body ended early");
            return;
        }
        CommitBody();
        return;
    }
    Progress.Received += int64_t(bytes);
    const bool fed = Decoder->Feed(Box->Buffer, bytes, [this](const char* data, size_t size) {
        return WriteDecoded(data, size);
    });
    if (!fed) {
        if (State == TTransferState::Running)
            Fail(TTransferFailure::BadResponse, "the body does not decode");
        return;
    }
    ReadNext();
}

void TWinHttpTransfer::StepFile()
{
    char buffer[64 * 1024];
    // A piece a step, so that a huge file still lets the caller's window paint.
    for (int piece = 0; piece < 16; ++piece) {
        const int read = ::_read(Source, buffer, sizeof buffer);
        if (read < 0) {
            Fail(TTransferFailure::FileNotFound, "cannot read the file");
            return;
        }
        if (read == 0) {
            CommitBody();
            return;
        }
        Progress.Received += read;
        if (!WriteDecoded(buffer, size_t(read)))
            return;
    }
}

void TWinHttpTransfer::CheckLimits()
{
    const TClock::time_point now = TClock::now();
    if (now - Started >= std::chrono::seconds(Limits.TotalSeconds)) {
        Fail(TTransferFailure::TimedOut,
             "still running after " + std::to_string(Limits.TotalSeconds) + " s");
        return;
    }
    // Our own watch as well as the system's: a connect never reported within the limit fails.
    if (!Connected && now - Started >= std::chrono::seconds(Limits.ConnectTimeoutSeconds)
        && Redirects == 0) {
        Fail(TTransferFailure::ConnectTimedOut,
             "no connection within " + std::to_string(Limits.ConnectTimeoutSeconds) + " s");
        return;
    }
    const int64_t minBytes =
        int64_t(Limits.MinAverageBytesPerSecond) * Limits.AverageWindowSeconds;
    if (Rate->TooSlow(now, Progress.Received, minBytes))
        Fail(TTransferFailure::TooSlow,
             "fewer than " + std::to_string(Limits.MinAverageBytesPerSecond)
                 + " bytes a second over " + std::to_string(Limits.AverageWindowSeconds) + " s");
}

void TWinHttpTransfer::CommitBody()
{
    FinalUrl = Current.empty() ? Url : Current; // no Current for file:
    try {
        Body->Commit();
    } catch (const EStreamError& error) {
        const int code = errno;
        Fail(WriteFailure(code), std::string(error.what()));
        return;
    }
    Release();
    State = TTransferState::Done;
}

void TWinHttpTransfer::Fail(TTransferFailure kind, std::string why)
{
    Release();
    State = TTransferState::Failed;
    Failure = kind;
    Error = std::move(why);
}

// Closes the request without waiting for WinHTTP to finish with it: the box goes with the last
// of its two holders.
void TWinHttpTransfer::CloseRequest()
{
    if (!Request)
        return;
    ::WinHttpCloseHandle(std::exchange(Request, nullptr));
    TRequestBox::LetGo(std::exchange(Box, nullptr));
    Decoder.reset();
}

void TWinHttpTransfer::Release()
{
    CloseRequest();
    Connection.reset();
    Session.reset();
    if (Source >= 0)
        ::_close(std::exchange(Source, -1));
    Body.reset(); // removes the temporary file unless committed
}

std::unique_ptr<TTransferCore> MakeTransferCore()
{
    return std::make_unique<TWinHttpTransfer>();
}

} // namespace pelmora
