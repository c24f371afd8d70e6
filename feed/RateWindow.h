// What every system's transfer measures alike: the rate over the last window of time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace pelmora {

using TTransferClock = std::chrono::steady_clock;

// Bytes received over the last window of time, from samples taken as the transfer goes on.
class TRateWindow {
public:
    TRateWindow(TTransferClock::time_point start, std::chrono::seconds window)
        : FWindow(window), FStart(start)
    {
        FSamples.push_back({start, 0});
    }

    // True once the transfer has run a whole window and received fewer than minBytes in the
    // last one. The oldest sample kept is the last one at or before the window's start, so
    // the span measured is never shorter than the window.
    bool TooSlow(TTransferClock::time_point now, int64_t received, int64_t minBytes)
    {
        FSamples.push_back({now, received});
        const TTransferClock::time_point windowStart = now - FWindow;
        while (FSamples.size() > 1 && FSamples[1].Time <= windowStart)
            FSamples.pop_front();
        if (now - FStart < FWindow)
            return false;
        return received - FSamples.front().Received < minBytes;
    }

private:
    struct TSample {
        TTransferClock::time_point Time;
        int64_t Received;
    };
    std::chrono::seconds FWindow;
    TTransferClock::time_point FStart;
    std::deque<TSample> FSamples;
};

} // namespace pelmora
