// Why a transfer failed, in kinds that no download library or system defines, and the Czech
// status texts that tell the user; shared by every window and tool that fetches a feed.
#pragma once

#include <string>

namespace pelmora {

enum class TTransferFailure {
    None,
    HttpStatus,           // the server answered with a status of 400 or more
    LoginRequired,        // the server asks for a login (401): none was given, or it failed
    HostNotFound,         // the server's name resolves to no address
    ProxyNotFound,        // the proxy's name resolves to no address
    ConnectionRefused,    // nothing listens on the server's port
    Unreachable,          // no route to the server, or no connection for another reason
    ConnectTimedOut,      // no connection within the connect limit
    TimedOut,             // still running after the total limit
    TooSlow,              // under the average rate over the averaging window
    ConnectionLost,       // the connection broke before the whole answer came
    NoResponse,           // the server closed the connection without an answer
    BadResponse,          // an answer that is no valid HTTP, or a body that does not decode
    CertificateUntrusted, // the server's certificate is not trusted or names another host
    SecureChannelFailed,  // the TLS handshake failed for another reason
    TooLarge,             // the decoded body exceeds the size cap
    TooManyRedirects,     // more redirects than the limit
    RedirectRefused,      // a redirect to a scheme other than http or https
    UnsupportedAddress,   // a scheme never fetched, or an address that is no valid URL
    FileNotFound,         // a file: address names no readable file
    NotRegularFile,       // a local source that is a folder, a FIFO, a socket or a device
    CannotWrite,          // the temporary file could not be made or written
    DiskFull,             // no room left while writing (ENOSPC, EDQUOT)
    Other,                // anything else
};

// The standard reason phrase of an HTTP status ("Not Found" for 404); empty when the code has
// none. HTTP/2 sends no phrase at all, so the phrase shown is never the server's own.
const char* HttpReasonPhrase(long status);

// What the status bar says about a failed transfer, UTF-8: for HttpStatus with its code
// "Server odpověděl: 404 Not Found", for the other kinds a fixed sentence; empty for None.
std::string FailureStatusText(TTransferFailure failure, long httpStatus = 0);

} // namespace pelmora
