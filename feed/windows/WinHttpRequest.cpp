#include "feed/windows/WinHttpRequest.h"

#include "platform/windows/WideText.h"

namespace pelmora {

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

std::string DescribeError(const char* call, DWORD error)
{
    std::string why = std::string(call) + " failed with " + std::to_string(error);
    const std::string text = windows::SystemErrorText(error);
    return text.empty() ? why : why + ": " + text;
}

} // namespace pelmora
