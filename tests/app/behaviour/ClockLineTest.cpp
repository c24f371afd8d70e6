// The clock lines at chosen instants: both sides of every summer-time change in Central Europe
// and the eastern United States, midnight crossings and one-digit numbers, under whatever zone
// the computer is set to.
#include "app/behaviour/ClockLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace pelmora {
namespace {

using namespace std::chrono;

struct TClockCase {
    const char* Name;
    sys_seconds Utc;
    const char* Date;
    const char* Clock;
};

void PrintTo(const TClockCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

constexpr sys_seconds At(year_month_day date, hours h, minutes m, seconds s)
{
    return sys_days(date) + h + m + s;
}

// The expected lines were read from the system's zone database (Europe/Prague,
// America/New_York) for the same instants.
const TClockCase kClockCases[] = {
    {"WinterAfternoon", At(2025y / 12 / 21, 13h, 5min, 9s), "Datum: 21-12-2025",
     "CET: 14:5:9. - GMT: 13:5:9. - ET: 8:5:9."},
    {"BeforeEuropeSpringsForward", At(2026y / 3 / 29, 0h, 59min, 59s), "Datum: 29-3-2026",
     "CET: 1:59:59. - GMT: 0:59:59. - ET: 20:59:59."},
    {"EuropeSpringsForward", At(2026y / 3 / 29, 1h, 0min, 0s), "Datum: 29-3-2026",
     "CET: 3:0:0. - GMT: 1:0:0. - ET: 21:0:0."},
    {"BeforeEuropeFallsBack", At(2026y / 10 / 25, 0h, 59min, 59s), "Datum: 25-10-2026",
     "CET: 2:59:59. - GMT: 0:59:59. - ET: 20:59:59."},
    {"EuropeFallsBack", At(2026y / 10 / 25, 1h, 0min, 0s), "Datum: 25-10-2026",
     "CET: 2:0:0. - GMT: 1:0:0. - ET: 21:0:0."},
    {"BeforeUsSpringsForward", At(2026y / 3 / 8, 6h, 59min, 59s), "Datum: 8-3-2026",
     "CET: 7:59:59. - GMT: 6:59:59. - ET: 1:59:59."},
    {"UsSpringsForward", At(2026y / 3 / 8, 7h, 0min, 0s), "Datum: 8-3-2026",
     "CET: 8:0:0. - GMT: 7:0:0. - ET: 3:0:0."},
    {"BeforeUsFallsBack", At(2026y / 11 / 1, 5h, 59min, 59s), "Datum: 1-11-2026",
     "CET: 6:59:59. - GMT: 5:59:59. - ET: 1:59:59."},
    {"UsFallsBack", At(2026y / 11 / 1, 6h, 0min, 0s), "Datum: 1-11-2026",
     "CET: 7:0:0. - GMT: 6:0:0. - ET: 1:0:0."},
    // Other years, where the Sundays fall on other dates.
    {"UsSpringsForward2027", At(2027y / 3 / 14, 7h, 0min, 0s), "Datum: 14-3-2027",
     "CET: 8:0:0. - GMT: 7:0:0. - ET: 3:0:0."},
    {"EuropeSpringsForward2027", At(2027y / 3 / 28, 1h, 0min, 0s), "Datum: 28-3-2027",
     "CET: 3:0:0. - GMT: 1:0:0. - ET: 21:0:0."},
    {"BeforeEuropeFallsBack2030", At(2030y / 10 / 27, 0h, 59min, 59s), "Datum: 27-10-2030",
     "CET: 2:59:59. - GMT: 0:59:59. - ET: 20:59:59."},
    {"EuropeFallsBack2030", At(2030y / 10 / 27, 1h, 0min, 0s), "Datum: 27-10-2030",
     "CET: 2:0:0. - GMT: 1:0:0. - ET: 21:0:0."},
    // The date line is Central Europe's day, also where UTC and New York still have the old one.
    {"NewYearInPragueFirst", At(2025y / 12 / 31, 23h, 30min, 5s), "Datum: 1-1-2026",
     "CET: 0:30:5. - GMT: 23:30:5. - ET: 18:30:5."},
    {"SummerMidnightInPrague", At(2026y / 7 / 1, 22h, 5min, 9s), "Datum: 2-7-2026",
     "CET: 0:5:9. - GMT: 22:5:9. - ET: 18:5:9."},
    {"LeapDayEndsInPrague", At(2024y / 2 / 29, 23h, 0min, 0s), "Datum: 1-3-2024",
     "CET: 0:0:0. - GMT: 23:0:0. - ET: 18:0:0."},
    {"NewYorkStillYesterday", At(2026y / 7 / 15, 3h, 59min, 59s), "Datum: 15-7-2026",
     "CET: 5:59:59. - GMT: 3:59:59. - ET: 23:59:59."},
    {"SingleDigits", At(2026y / 1 / 2, 3h, 4min, 5s), "Datum: 2-1-2026",
     "CET: 4:4:5. - GMT: 3:4:5. - ET: 22:4:5."},
};

// TZ set (or, for nullptr, removed) and the C library told; Windows has no setenv.
void SetZoneVariable(const char* zone)
{
#ifdef _WIN32
    _putenv_s("TZ", zone ? zone : "");
    _tzset();
#else
    if (zone)
        setenv("TZ", zone, 1);
    else
        unsetenv("TZ");
    tzset();
#endif
}

// Sets TZ for its lifetime and puts the previous value back.
class TZoneSetting {
public:
    explicit TZoneSetting(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            FPrevious = previous;
        SetZoneVariable(zone);
    }
    ~TZoneSetting() { SetZoneVariable(FPrevious ? FPrevious->c_str() : nullptr); }
    TZoneSetting(const TZoneSetting&) = delete;
    TZoneSetting& operator=(const TZoneSetting&) = delete;

private:
    std::optional<std::string> FPrevious;
};

// Zones by name and as rules that need no database, far apart, with and without summer time.
const char* const kZones[] = {
    "UTC0",          "Europe/Prague",          "America/New_York",
    "Asia/Kolkata",  "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
    "NZST-12NZDT,M9.5.0,M4.1.0/3",
};

class ClockLine : public ::testing::TestWithParam<TClockCase> {};

TEST_P(ClockLine, ShowsEachZonesTimeWhateverTheComputersZone)
{
    for (const char* zone : kZones) {
        const TZoneSetting setting(zone);
        const TClockLines lines = ClockLines(GetParam().Utc);
        EXPECT_EQ(lines.Date, GetParam().Date) << "TZ=" << zone;
        EXPECT_EQ(lines.Clock, GetParam().Clock) << "TZ=" << zone;
    }
}

TEST_P(ClockLine, IgnoresTheFractionOfASecond)
{
    const TClockLines lines = ClockLines(GetParam().Utc + milliseconds(999));
    EXPECT_EQ(lines.Clock, GetParam().Clock);
}

INSTANTIATE_TEST_SUITE_P(Instants, ClockLine, ::testing::ValuesIn(kClockCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
