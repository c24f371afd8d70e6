#include "tests/support/TestHttpServer.h"

#include "tests/support/SocketCalls.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pelmora::testsupport {

namespace {

using namespace sockets;

// Bounds that keep a misbehaving client from holding the server thread for long.
constexpr int kReadTimeoutMs = 5000;
// Longer than the program's own 30-second averaging window, so that a client's rule ends a stall.
constexpr int kStallLimitMs = 60000;
constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr size_t kStallShortfall = 1000;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("test HTTP server: " + what + ": " + std::strerror(errno));
}

// Closes a descriptor when it goes out of scope.
class TDescriptor {
public:
    explicit TDescriptor(int handle) : FHandle(handle) {}
    ~TDescriptor()
    {
        if (FHandle >= 0)
            Close(FHandle);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FHandle; }

private:
    int FHandle;
};

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A TCP socket bound to an ephemeral port of 127.0.0.1; returns the port through port.
int BindLoopbackSocket(uint16_t& port)
{
    int handle = OpenStream();
    if (handle < 0)
        Fail("socket");
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Close(handle);
        Fail("bind");
    }
    port = ntohs(address.sin_port);
    return handle;
}

bool SendAll(int client, std::string_view bytes)
{
    while (!bytes.empty()) {
        const long sent = Send(client, bytes.data(), bytes.size());
        if (sent < 0 && Interrupted())
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(size_t(sent));
    }
    return true;
}

// Waits until client or wake is readable; false on time-out or when the server is stopping.
bool WaitForClient(int client, int wake, int timeoutMs)
{
    const TPollResult polled = PollTwo(client, wake, timeoutMs);
    return polled.Ready > 0 && polled.SecondEvents == 0;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(),
                         [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string_view ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

std::string TrimBlanks(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The request line and header fields of a head ending in an empty line.
THttpRequest ParseRequestHead(const std::string& head)
{
    THttpRequest request;
    size_t lineEnd = head.find("\r\n");
    std::string_view requestLine(head.data(), lineEnd);
    size_t firstBlank = requestLine.find(' ');
    size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    if (firstBlank != std::string_view::npos && secondBlank != std::string_view::npos) {
        request.Method = std::string(requestLine.substr(0, firstBlank));
        request.Target =
            std::string(requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1));
    }
    size_t lineStart = lineEnd + 2;
    while (lineStart < head.size()) {
        lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos || lineEnd == lineStart)
            break;
        std::string_view line(head.data() + lineStart, lineEnd - lineStart);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            request.Headers.emplace_back(std::string(line.substr(0, colon)),
                                         TrimBlanks(line.substr(colon + 1)));
        lineStart = lineEnd + 2;
    }
    return request;
}

// The Base64 of bytes (RFC 4648), as a Basic login sends its credentials.
std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int held = 0;
    for (const char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        held += 8;
        while (held >= 6) {
            held -= 6;
            out.push_back(kDigits[(bits >> held) & 63]);
        }
    }
    if (held > 0)
        out.push_back(kDigits[(bits << (6 - held)) & 63]);
    while (out.size() % 4 != 0)
        out.push_back('=');
    return out;
}

std::string FormatResponseHead(const THttpResponse& response)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.Status) + " ";
    head += ReasonPhrase(response.Status);
    head += "\r\n";
    if (response.SendLength) {
        const size_t length = response.Body.size() + (response.Stall ? kStallShortfall : 0);
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    // One request per connection keeps the server a simple loop.
    head += "Connection: close\r\n";
    for (const auto& [name, value] : response.Headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

} // namespace

std::string THttpRequest::Header(std::string_view name) const
{
    for (const auto& [field, value] : Headers)
        if (EqualIgnoringCase(field, name))
            return value;
    return {};
}

std::string Compress(std::string_view bytes, TContentCoding coding)
{
    z_stream stream{};
    const int windowBits = coding == TContentCoding::Gzip ? 15 + 16 : 15; // +16: gzip wrapper
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

TTestHttpServer::TTestHttpServer()
{
    FListener = BindLoopbackSocket(FPort);
    int wake[2];
    if (listen(FListener, 16) != 0 || !OpenWakePair(wake)) {
        Close(FListener);
        Fail("listen");
    }
    FWakeRead = wake[0];
    FWakeWrite = wake[1];
    FThread = std::thread([this] { Run(); });
}

TTestHttpServer::~TTestHttpServer()
{
    Wake(FWakeWrite);
    FThread.join();
    // The listener has stopped, so no connection thread is added any more.
    for (std::thread& connection : FConnections)
        connection.join();
    Close(FListener);
    Close(FWakeRead);
    Close(FWakeWrite);
}

std::string TTestHttpServer::Url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(FPort) + std::string(path);
}

void TTestHttpServer::Serve(const std::string& path, THttpResponse response)
{
    std::lock_guard lock(FMutex);
    FRoutes[path] = std::move(response);
}

void TTestHttpServer::ServeBody(const std::string& path, std::string body, int status)
{
    THttpResponse response;
    response.Status = status;
    response.Headers = {{"Content-Type", "application/rss+xml"}};
    response.Body = std::move(body);
    Serve(path, std::move(response));
}

void TTestHttpServer::ServeRedirect(const std::string& path, const std::string& location,
                                    int status)
{
    THttpResponse response;
    response.Status = status;
    response.Headers = {{"Location", location}};
    Serve(path, std::move(response));
}

void TTestHttpServer::ServeCompressed(const std::string& path, std::string_view body,
                                      TContentCoding coding)
{
    THttpResponse response;
    response.Headers = {{"Content-Type", "application/rss+xml"},
                        {"Content-Encoding", coding == TContentCoding::Gzip ? "gzip" : "deflate"}};
    response.Body = Compress(body, coding);
    Serve(path, std::move(response));
}

void TTestHttpServer::ServePaced(const std::string& path, std::string body, TPacing pacing,
                                 bool announceLength)
{
    THttpResponse response;
    response.Headers = {{"Content-Type", "application/rss+xml"}};
    response.Body = std::move(body);
    response.SendLength = announceLength;
    response.Pacing = pacing;
    Serve(path, std::move(response));
}

void TTestHttpServer::ServeWithLogin(const std::string& path, std::string body,
                                     std::string_view user, std::string_view password)
{
    THttpResponse response;
    response.Body = std::move(body);
    response.Authorization = "Basic " + Base64(std::string(user) + ":" + std::string(password));
    Serve(path, std::move(response));
}

void TTestHttpServer::ServeEndless(const std::string& path, std::string body, size_t chunkBytes,
                                   int intervalMs)
{
    ServePaced(path, body.empty() ? std::string("x") : std::move(body),
               {chunkBytes, intervalMs, true}, false);
}

void TTestHttpServer::ServeStall(const std::string& path, std::string prefix,
                                 bool announceLength)
{
    THttpResponse response;
    response.Body = std::move(prefix);
    response.SendLength = announceLength;
    response.Stall = true;
    Serve(path, std::move(response));
}

std::vector<THttpRequest> TTestHttpServer::Requests() const
{
    std::lock_guard lock(FMutex);
    return FRequests;
}

void TTestHttpServer::Run()
{
    for (;;) {
        const TPollResult polled = PollTwo(FListener, FWakeRead, -1);
        if (polled.Ready < 0 && Interrupted())
            continue;
        if (polled.Ready < 0 || polled.SecondEvents != 0)
            return;
        int client = Accept(FListener);
        if (client >= 0) {
            // Paced answers take their time; the others are not kept waiting for them.
            std::lock_guard lock(FMutex);
            FConnections.emplace_back([this, client] { HandleConnection(client); });
        } else if (!Interrupted() && errno != ECONNABORTED)
            return; // out of descriptors or worse: stop rather than spin
    }
}

void TTestHttpServer::HandleConnection(int client)
{
    TDescriptor guard(client);
    // A client that stops reading must not hold the server in send().
    SetSendTimeout(client, kReadTimeoutMs);
    std::string head;
    if (!ReadRequestHead(client, head))
        return;
    THttpRequest request = ParseRequestHead(head);
    {
        std::lock_guard lock(FMutex);
        FRequests.push_back(request);
    }
    THttpResponse response = ResponseFor(request);
    if (!SendAll(client, FormatResponseHead(response)) || !SendPaced(client, response))
        return;
    if (response.Stall)
        WaitUntilClosed(client);
}

// The body as its pacing says; false when the client left or the server is stopping.
bool TTestHttpServer::SendPaced(int client, const THttpResponse& response)
{
    const TPacing& pacing = response.Pacing;
    if (pacing.ChunkBytes == 0 && !pacing.Endless)
        return SendAll(client, response.Body);
    const size_t chunk = std::max<size_t>(pacing.ChunkBytes, 1);
    const std::string_view body = response.Body;
    for (size_t at = 0; pacing.Endless || at < body.size(); at += chunk) {
        if (!PauseUnlessStopped(client, pacing.IntervalMs))
            return false;
        std::string piece;
        while (piece.size() < chunk && (pacing.Endless || at + piece.size() < body.size()))
            piece += body[(at + piece.size()) % body.size()];
        if (!SendAll(client, piece))
            return false;
    }
    return true;
}

// Waits intervalMs; false when the server is stopping or the client hung up meanwhile.
bool TTestHttpServer::PauseUnlessStopped(int client, int intervalMs)
{
    TPollResult polled = PollTwo(client, FWakeRead, intervalMs);
    while (polled.Ready < 0 && Interrupted())
        polled = PollTwo(client, FWakeRead, intervalMs);
    if (polled.Ready == 0)
        return true;
    if (polled.SecondEvents != 0 || polled.FirstEvents & kHangUp)
        return false;
    char buffer[256]; // a client sends nothing after its request but may close; readable now
    return Receive(client, buffer, sizeof buffer) > 0;
}

// Reads up to the empty line that ends the head; false when the client fails to send one.
bool TTestHttpServer::ReadRequestHead(int client, std::string& head)
{
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > kMaxRequestHead || !WaitForClient(client, FWakeRead, kReadTimeoutMs))
            return false;
        char buffer[4096];
        const long received = Receive(client, buffer, sizeof buffer);
        if (received < 0 && Interrupted())
            continue;
        if (received <= 0)
            return false;
        head.append(buffer, size_t(received));
    }
    return true;
}

// Holds a stalled connection open until the client hangs up, the server stops, or the bound.
void TTestHttpServer::WaitUntilClosed(int client)
{
    char buffer[256];
    while (WaitForClient(client, FWakeRead, kStallLimitMs)) {
        const long received = Receive(client, buffer, sizeof buffer);
        if (received == 0 || (received < 0 && !Interrupted()))
            return;
    }
}

THttpResponse TTestHttpServer::ResponseFor(const THttpRequest& request) const
{
    std::lock_guard lock(FMutex);
    auto route = FRoutes.find(request.Target);
    if (route != FRoutes.end()) {
        if (route->second.Authorization.empty()
            || request.Header("Authorization") == route->second.Authorization)
            return route->second;
        THttpResponse challenge;
        challenge.Status = 401;
        challenge.Headers = {{"WWW-Authenticate", "Basic realm=\"Pelmora test\""}};
        challenge.Body = "login required\n";
        return challenge;
    }
    THttpResponse notFound;
    notFound.Status = 404;
    notFound.Body = "not found\n";
    return notFound;
}

// In the body: a member initialiser would run before FPort's own and lose the port.
TRefusingPort::TRefusingPort()
{
    FSocket = BindLoopbackSocket(FPort);
}

TRefusingPort::~TRefusingPort()
{
    Close(FSocket);
}

TSilentPort::TSilentPort()
{
    FSocket = BindLoopbackSocket(FPort);
    // A backlog of 0 holds one connection; the kernel drops the SYNs of the rest unanswered.
    if (listen(FSocket, 0) != 0) {
        Close(FSocket);
        Fail("listen");
    }
    const sockaddr_in address = LoopbackAddress(FPort);
    for (int filler = 0; filler < 4; ++filler) {
        int handle = OpenStream(true);
        if (handle < 0)
            break;
        // EINPROGRESS is the point: the queue is full once a connect stays in progress.
        static_cast<void>(
            connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address));
        FFillers.push_back(handle);
    }
}

TSilentPort::~TSilentPort()
{
    for (int handle : FFillers)
        Close(handle);
    Close(FSocket);
}

THangUpPort::THangUpPort()
{
    FListener = BindLoopbackSocket(FPort);
    int wake[2];
    if (listen(FListener, 16) != 0 || !OpenWakePair(wake)) {
        Close(FListener);
        Fail("listen");
    }
    FWakeRead = wake[0];
    FWakeWrite = wake[1];
    FThread = std::thread([this] {
        while (WaitForClient(FListener, FWakeRead, -1)) {
            int client = Accept(FListener);
            if (client < 0)
                continue;
            // Read first: closing with the request unread would reset the connection instead.
            char buffer[16384];
            if (WaitForClient(client, FWakeRead, kReadTimeoutMs))
                static_cast<void>(Receive(client, buffer, sizeof buffer));
            Close(client);
        }
    });
}

THangUpPort::~THangUpPort()
{
    Wake(FWakeWrite);
    FThread.join();
    Close(FListener);
    Close(FWakeRead);
    Close(FWakeWrite);
}

} // namespace pelmora::testsupport
