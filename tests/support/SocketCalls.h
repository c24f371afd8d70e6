// The few socket calls the loopback servers make, in one form for POSIX and Winsock: handles
// are ints on both, and a wake pair stands in for a pipe where Winsock polls only sockets.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace pelmora::testsupport::sockets {

// What a wait on two handles saw: how many are ready, and each one's events.
struct TPollResult {
    int Ready = 0;
    short FirstEvents = 0;
    short SecondEvents = 0;
};

#ifdef _WIN32
inline void Started()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
inline int OpenStream(bool nonBlocking = false)
{
    Started();
    const SOCKET handle = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (handle == INVALID_SOCKET)
        return -1;
    u_long on = nonBlocking ? 1 : 0;
    ::ioctlsocket(handle, FIONBIO, &on);
    return int(handle);
}
inline void Close(int handle) { ::closesocket(SOCKET(handle)); }
inline int Accept(int listener) { const SOCKET c = ::accept(SOCKET(listener), nullptr, nullptr);
    return c == INVALID_SOCKET ? -1 : int(c); }
inline long Send(int handle, const char* bytes, size_t size)
{
    return ::send(SOCKET(handle), bytes, int(size), 0);
}
inline long Receive(int handle, char* buffer, size_t size)
{
    return ::recv(SOCKET(handle), buffer, int(size), 0);
}
inline void SetSendTimeout(int handle, int milliseconds)
{
    const DWORD timeout = DWORD(milliseconds);
    ::setsockopt(SOCKET(handle), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
                 sizeof timeout);
}
inline TPollResult PollTwo(int first, int second, int timeoutMs)
{
    WSAPOLLFD fds[2] = {};
    fds[0].fd = SOCKET(first);
    fds[0].events = POLLRDNORM;
    fds[1].fd = SOCKET(second);
    fds[1].events = POLLRDNORM;
    const int ready = ::WSAPoll(fds, 2, timeoutMs);
    return {ready, fds[0].revents, fds[1].revents};
}
// A connected pair of loopback sockets: what is written to wake[1] makes wake[0] readable.
inline bool OpenWakePair(int wake[2])
{
    const int listener = OpenStream();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bool made = ::bind(SOCKET(listener), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::getsockname(SOCKET(listener), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                ::listen(SOCKET(listener), 1) == 0;
    wake[1] = made ? OpenStream() : -1;
    made = made && ::connect(SOCKET(wake[1]), reinterpret_cast<sockaddr*>(&address),
                             sizeof address) == 0;
    wake[0] = made ? Accept(listener) : -1;
    Close(listener);
    return made && wake[0] >= 0;
}
inline bool Interrupted() { return false; }
inline constexpr short kHangUp = POLLHUP | POLLERR;
#else
inline int OpenStream(bool nonBlocking = false)
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
}
inline void Close(int handle) { ::close(handle); }
inline int Accept(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
inline long Send(int handle, const char* bytes, size_t size)
{
    return long(::send(handle, bytes, size, MSG_NOSIGNAL));
}
inline long Receive(int handle, char* buffer, size_t size)
{
    return long(::recv(handle, buffer, size, 0));
}
inline void SetSendTimeout(int handle, int milliseconds)
{
    timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}
inline TPollResult PollTwo(int first, int second, int timeoutMs)
{
    pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    return {ready, fds[0].revents, fds[1].revents};
}
inline bool OpenWakePair(int wake[2]) { return ::pipe2(wake, O_CLOEXEC) == 0; }
inline bool Interrupted() { return errno == EINTR; }
inline constexpr short kHangUp = POLLHUP | POLLERR;
#endif

// Makes the wake pair's reading end readable.
inline void Wake(int writeEnd)
{
    const char stop = 's';
#ifdef _WIN32
    ::send(SOCKET(writeEnd), &stop, 1, 0);
#else
    while (::write(writeEnd, &stop, 1) < 0 && errno == EINTR) {
    }
#endif
}

} // namespace pelmora::testsupport::sockets
