// The date line and the three-zone clock line of the window's top band: each label its own
// zone's time, from the system clock whatever the computer's zone. Free of any toolkit, so
// that every window shows the same lines.
#pragma once

#include <chrono>
#include <string>

namespace pelmora {

struct TClockLines {
    std::string Date;  // "Datum: d-m-yyyy", the day in Central Europe
    std::string Clock; // "CET: h:m:s. - GMT: h:m:s. - ET: h:m:s."
};

// Central Europe's offset from UTC at an instant: 1 hour, 2 in summer time, which runs from
// the last Sunday of March 01:00 UTC to the last Sunday of October 01:00 UTC.
std::chrono::seconds CentralEuropeOffset(std::chrono::sys_seconds instant);

// The eastern United States' offset from UTC at an instant: −5 hours, −4 in daylight time,
// which runs from the second Sunday of March 02:00 local to the first Sunday of November
// 02:00 local.
std::chrono::seconds EasternUsOffset(std::chrono::sys_seconds instant);

// Both lines for an instant, numbers without leading zeros: CET is Central Europe's time
// (summer time included), GMT is UTC and ET is the eastern United States' time. Reads no zone
// of the computer's.
TClockLines ClockLines(std::chrono::system_clock::time_point now);

} // namespace pelmora
