#include "feed/TransferCore.h"

#include "feed/AddressCredentials.h"
#include "feed/LocalSource.h"
#include "feed/Url.h"
#include "feed/windows/BodyDecoder.h"
#include "feed/windows/WinHttpRequest.h"
#include "platform/AsciiText.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <windows.h>
#include <winhttp.h>

namespace pelmora {

namespace {

std::string LowerTrimmed(const std::string& text)
{
    return AsciiLowered(TrimmedBy(text, [](char c) { return c == ' ' || c == '\t'; }));
}

bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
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

} // namespace

struct TWinHttpTransfer final : TTransferCore {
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

    ~TWinHttpTransfer() override { Release(); }

    void Begin() override;
    void OpenRequest();
    void Step(int timeoutMs) override;
    void Handle(const TEvent& event);
    void OnHeaders();
    void ReadNext();
    void OnAvailable(DWORD bytes);
    bool WriteDecoded(const char* data, size_t size);
    void OnRead(DWORD bytes);
    void CheckLimits();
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
        path = DriveFileAddressPath(Url);
        if (!path)
            throw TStartFailure(TTransferFailure::UnsupportedAddress, "no local file: " + Url);
    }
    OpenBody();
    StartRunning();
    if (path) {
        // Only a regular file is read, and its size is checked before a byte of it is.
        OpenSource(*path);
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
        StepSource();
        return;
    }
    ::WaitForSingleObject(Box->Wake, DWORD(WaitMs(timeoutMs)));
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
        BodyTooLarge = true;
        FailForBody();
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
    if (AppendBody(data, size))
        return true;
    FailForBody();
    return false;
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
        FinalUrl = Current;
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

void TWinHttpTransfer::CheckLimits()
{
    const TTransferClock::time_point now = TTransferClock::now();
    if (FailIfTimeIsUp(now))
        return;
    // Our own watch as well as the system's: a connect never reported within the limit fails.
    if (!Connected && now - Started >= std::chrono::seconds(Limits.ConnectTimeoutSeconds)
        && Redirects == 0) {
        Fail(TTransferFailure::ConnectTimedOut,
             "no connection within " + std::to_string(Limits.ConnectTimeoutSeconds) + " s");
        return;
    }
    FailIfTooSlow(now);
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
    ReleaseBody();
}

std::unique_ptr<TTransferCore> MakeTransferCore()
{
    return std::make_unique<TWinHttpTransfer>();
}

} // namespace pelmora
