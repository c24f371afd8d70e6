// A tiny HTTP/1.1 server on 127.0.0.1 for tests: canned answers, sent at once or paced, each
// connection served by a thread of its own; it stops by itself when destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pelmora::testsupport {

using THeaders = std::vector<std::pair<std::string, std::string>>;

// How a body goes out: all at once, or ChunkBytes at a time with IntervalMs before each chunk.
struct TPacing {
    size_t ChunkBytes = 0; // 0: all at once
    int IntervalMs = 0;
    // Sends Body over and over, paced, until the client hangs up or the server stops.
    bool Endless = false;
};

// One canned answer.
struct THttpResponse {
    int Status = 200;
    THeaders Headers;
    std::string Body;
    // Without a length the body ends when the server closes the connection.
    bool SendLength = true;
    // Sends Body, then nothing until the client gives up; a length announced is more than Body.
    bool Stall = false;
    TPacing Pacing;
    // When set, a request whose Authorization header differs gets 401 and a Basic challenge.
    std::string Authorization;
};

// One byte every 0.9 s: slower than any reader waits for, yet never silent for a second.
inline constexpr TPacing kTrickle{1, 900, false};

// What a client asked for, as the server read it.
struct THttpRequest {
    std::string Method;
    std::string Target;
    THeaders Headers;
    // The value of the first header of that name (ignoring case); empty when none.
    std::string Header(std::string_view name) const;
};

enum class TContentCoding { Gzip, Deflate };

// The bytes compressed with zlib, in the gzip or the zlib ("deflate") format.
std::string Compress(std::string_view bytes, TContentCoding coding);

class TTestHttpServer {
public:
    // Listens on an ephemeral port of 127.0.0.1; unknown paths get 404.
    TTestHttpServer();
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    uint16_t Port() const { return FPort; }
    // "http://127.0.0.1:<port>" followed by path, which starts with "/".
    std::string Url(std::string_view path) const;

    void Serve(const std::string& path, THttpResponse response);
    void ServeBody(const std::string& path, std::string body, int status = 200);
    void ServeRedirect(const std::string& path, const std::string& location, int status = 302);
    // The body compressed, with the matching Content-Encoding.
    void ServeCompressed(const std::string& path, std::string_view body, TContentCoding coding);
    // Sends the headers and prefix, then stalls.
    void ServeStall(const std::string& path, std::string prefix, bool announceLength = true);
    // The body sent as pacing says, with or without its length announced.
    void ServePaced(const std::string& path, std::string body, TPacing pacing,
                    bool announceLength = true);
    // The body only to a Basic login of user and password; 401 and a challenge to any other.
    void ServeWithLogin(const std::string& path, std::string body, std::string_view user,
                        std::string_view password);
    // The body's bytes repeated without end, chunkBytes every intervalMs, no length announced.
    void ServeEndless(const std::string& path, std::string body, size_t chunkBytes,
                      int intervalMs);

    // Every request read so far, in order.
    std::vector<THttpRequest> Requests() const;

private:
    void Run();
    void HandleConnection(int client);
    bool ReadRequestHead(int client, std::string& head);
    void WaitUntilClosed(int client);
    bool SendPaced(int client, const THttpResponse& response);
    bool PauseUnlessStopped(int client, int intervalMs);
    THttpResponse ResponseFor(const THttpRequest& request) const;

    int FListener = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    uint16_t FPort = 0;
    mutable std::mutex FMutex;
    std::map<std::string, THttpResponse> FRoutes;
    std::vector<THttpRequest> FRequests;
    std::vector<std::thread> FConnections; // guarded by FMutex; joined on destruction
    std::thread FThread;
};

// A port of 127.0.0.1 that refuses connections: bound but never listening, held while alive.
class TRefusingPort {
public:
    TRefusingPort();
    ~TRefusingPort();
    TRefusingPort(const TRefusingPort&) = delete;
    TRefusingPort& operator=(const TRefusingPort&) = delete;

    uint16_t Port() const { return FPort; }

private:
    int FSocket = -1;
    uint16_t FPort = 0;
};

// A port of 127.0.0.1 whose accept queue is full and never served: a connect to it waits for
// ever, so only a connect time-out ends it.
class TSilentPort {
public:
    TSilentPort();
    ~TSilentPort();
    TSilentPort(const TSilentPort&) = delete;
    TSilentPort& operator=(const TSilentPort&) = delete;

    uint16_t Port() const { return FPort; }

private:
    int FSocket = -1;
    uint16_t FPort = 0;
    std::vector<int> FFillers; // the connections that fill the queue
};

// A port of 127.0.0.1 that accepts each connection and closes it at once, unanswered.
class THangUpPort {
public:
    THangUpPort();
    ~THangUpPort();
    THangUpPort(const THangUpPort&) = delete;
    THangUpPort& operator=(const THangUpPort&) = delete;

    uint16_t Port() const { return FPort; }

private:
    int FListener = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    uint16_t FPort = 0;
    std::thread FThread;
};

} // namespace pelmora::testsupport
