#include "app/behaviour/ClockLine.h"

namespace pelmora {

namespace {

using namespace std::chrono;

sys_days LastSunday(year y, month m)
{
    return sys_days(year_month_weekday_last(y, m, weekday_last(Sunday)));
}

sys_days NthSunday(year y, month m, unsigned n)
{
    return sys_days(year_month_weekday(y, m, weekday_indexed(Sunday, n)));
}

year UtcYear(sys_seconds instant)
{
    return year_month_day(floor<days>(instant)).year();
}

// The wall clock of a zone at an instant, split into its date and time of day.
struct TWallClock {
    year_month_day Date;
    hh_mm_ss<seconds> Time;
};

TWallClock WallClock(sys_seconds instant, seconds offset)
{
    const sys_seconds local = instant + offset;
    const sys_days day = floor<days>(local);
    return {year_month_day(day), hh_mm_ss<seconds>(local - day)};
}

std::string TimeOfDay(const hh_mm_ss<seconds>& time)
{
    return std::to_string(time.hours().count()) + ":" + std::to_string(time.minutes().count())
           + ":" + std::to_string(time.seconds().count());
}

} // namespace

seconds CentralEuropeOffset(sys_seconds instant)
{
    const year y = UtcYear(instant);
    const sys_seconds summerStart = LastSunday(y, March) + 1h;
    const sys_seconds summerEnd = LastSunday(y, October) + 1h;
    return instant >= summerStart && instant < summerEnd ? 2h : 1h;
}

seconds EasternUsOffset(sys_seconds instant)
{
    const year y = UtcYear(instant);
    // 02:00 local standard time is 07:00 UTC; 02:00 local daylight time is 06:00 UTC.
    const sys_seconds daylightStart = NthSunday(y, March, 2) + 7h;
    const sys_seconds daylightEnd = NthSunday(y, November, 1) + 6h;
    return instant >= daylightStart && instant < daylightEnd ? -4h : -5h;
}

TClockLines ClockLines(system_clock::time_point now)
{
    const sys_seconds instant = floor<seconds>(now);
    const TWallClock central = WallClock(instant, CentralEuropeOffset(instant));
    const TWallClock utc = WallClock(instant, 0s);
    const TWallClock eastern = WallClock(instant, EasternUsOffset(instant));
    TClockLines lines;
    lines.Date = "Datum: " + std::to_string(unsigned(central.Date.day())) + "-"
                 + std::to_string(unsigned(central.Date.month())) + "-"
                 + std::to_string(int(central.Date.year()));
    lines.Clock = "CET: " + TimeOfDay(central.Time) + ". - GMT: " + TimeOfDay(utc.Time)
                  + ". - ET: " + TimeOfDay(eastern.Time) + ".";
    return lines;
}

} // namespace pelmora
