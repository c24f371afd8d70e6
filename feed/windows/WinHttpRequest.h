// One WinHTTP request as the transfer drives it: what its callbacks report, handed from
// WinHTTP's threads to the caller's, the address split for its calls, its answer's headers and
// what its errors mean.
#pragma once

#include "feed/TransferFailure.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <windows.h>
#include <winhttp.h>

namespace pelmora {

// Wine reports a time-out with the socket's own code, Windows with WinHTTP's.
constexpr DWORD kSocketTimedOut = 10060;
constexpr size_t kReadBytes = 64 * 1024;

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

// Queues what WinHTTP reports of a request in its box (the context value) and wakes the owner.
void CALLBACK NoteStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);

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

// The parts of url that WinHTTP's calls take; none when it is no http or https address.
std::optional<TAddress> CrackAddress(const std::wstring& url);

// A response header's value as UTF-8; empty when the answer has none.
std::string QueryHeader(HINTERNET request, DWORD what);

// The kind of failure behind WinHTTP's error code of a request.
TTransferFailure WinHttpFailure(DWORD error, DWORD secureFlags, bool connected, bool answered);

// What call failed with, and the system's text for error, for logs.
std::string DescribeError(const char* call, DWORD error);

} // namespace pelmora
