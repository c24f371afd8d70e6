#include "feed/FeedDate.h"

#include "feed/AsciiText.h"
#include "feed/TextFold.h"

#include <array>
#include <string>

namespace pelmora {
namespace {

using namespace std::chrono;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80; }

// Each month's names, folded, in the four languages (Czech both as named and as dated).
constexpr std::array<std::array<std::string_view, 6>, 12> kMonthNames = {{
    {"january", "januar", "janvier", "leden", "ledna", ""},
    {"february", "februar", "fevrier", "unor", "unora", ""},
    {"march", "marz", "mars", "brezen", "brezna", "mrz"},
    {"april", "avril", "duben", "dubna", "", ""},
    {"may", "mai", "kveten", "kvetna", "", ""},
    {"june", "juni", "juin", "cerven", "cervna", ""},
    {"july", "juli", "juillet", "cervenec", "cervence", ""},
    {"august", "aout", "srpen", "srpna", "", ""},
    {"september", "septembre", "zari", "", "", ""},
    {"october", "oktober", "octobre", "rijen", "rijna", ""},
    {"november", "novembre", "listopad", "listopadu", "", ""},
    {"december", "dezember", "decembre", "prosinec", "prosince", ""},
}};

// The month a folded word names (1 to 12): a name itself, else at least three letters that
// begin one ("Sept", "janv.", "Mär"); 0 for none.
int MonthOf(std::string_view word)
{
    if (word.empty())
        return 0;
    // The first letter rules out most names before any comparison.
    const auto sameStart = [word](std::string_view name) {
        return !name.empty() && name[0] == word[0];
    };
    for (int month = 0; month < 12; ++month)
        for (std::string_view name : kMonthNames[size_t(month)])
            if (sameStart(name) && name == word)
                return month + 1;
    if (word.size() < 3)
        return 0;
    for (int month = 0; month < 12; ++month)
        for (std::string_view name : kMonthNames[size_t(month)])
            if (sameStart(name) && name.size() > word.size() &&
                name.substr(0, word.size()) == word)
                return month + 1;
    return 0;
}

// The offset in minutes of a zone RFC 822 names (its military letters as that RFC gives
// them), and of the Central European zones; nothing for another word.
std::optional<int> NamedZone(std::string_view word)
{
    struct TZone {
        std::string_view Name;
        int Hours;
    };
    static constexpr TZone kZones[] = {
        {"ut", 0},   {"utc", 0},  {"gmt", 0},  {"z", 0},    {"est", -5}, {"edt", -4},
        {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7},
        {"cet", 1},  {"cest", 2}, {"met", 1},  {"mest", 2},
    };
    for (const TZone& zone : kZones)
        if (zone.Name == word)
            return zone.Hours * 60;
    if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'y' && word[0] != 'j') {
        const char letter = word[0];
        if (letter <= 'i')
            return -(letter - 'a' + 1) * 60;
        if (letter <= 'm')
            return -(letter - 'k' + 10) * 60;
        return (letter - 'n' + 1) * 60;
    }
    return std::nullopt;
}

// Reads digits at text[i...] (at most maxDigits); -1 when there are fewer than minDigits.
int Digits(std::string_view text, size_t& i, size_t minDigits, size_t maxDigits)
{
    size_t count = 0;
    int value = 0;
    while (i < text.size() && count < maxDigits && IsAsciiDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        ++i;
        ++count;
    }
    return count >= minDigits ? value : -1;
}

// A numeric offset at text[i] after its sign: hh, hhmm or hh:mm; nothing when malformed.
std::optional<int> Offset(std::string_view text, size_t& i)
{
    if (i >= text.size() || (text[i] != '+' && text[i] != '-'))
        return std::nullopt;
    const int sign = text[i] == '-' ? -1 : 1;
    ++i;
    const int hours = Digits(text, i, 2, 2);
    if (hours < 0)
        return std::nullopt;
    int minutes = 0;
    if (i < text.size() && text[i] == ':')
        ++i;
    if (i < text.size() && IsAsciiDigit(text[i]))
        minutes = Digits(text, i, 2, 2);
    if (minutes < 0 || hours > 23 || minutes > 59)
        return std::nullopt;
    return sign * (hours * 60 + minutes);
}

// A time of day, as read.
struct TClockTime {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// Reads ":mm[:ss[.fraction]]" after the hour; false when malformed.
bool ClockAfterHour(std::string_view text, size_t& i, TClockTime& time)
{
    if (i >= text.size() || text[i] != ':')
        return false;
    ++i;
    time.Minute = Digits(text, i, 2, 2);
    if (time.Minute < 0)
        return false;
    if (i < text.size() && text[i] == ':') {
        ++i;
        time.Second = Digits(text, i, 2, 2);
        if (time.Second < 0)
            return false;
        if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
            ++i;
            int scale = 100;
            size_t start = i;
            while (i < text.size() && IsAsciiDigit(text[i])) {
                time.Millisecond += (text[i] - '0') * scale;
                scale /= 10;
                ++i;
            }
            if (i == start)
                return false;
        }
    }
    return true;
}

std::optional<TFeedInstant> Instant(int yearValue, int monthValue, int dayValue,
                                    const TClockTime& time, int offsetMinutes)
{
    const year_month_day date{year(yearValue), month(unsigned(monthValue)),
                              day(unsigned(dayValue))};
    if (!date.ok() || time.Hour > 23 || time.Minute > 59 || time.Second > 60)
        return std::nullopt;
    // A leap second is the last second of its minute.
    const int second = time.Second == 60 ? 59 : time.Second;
    return TFeedInstant(sys_days(date)) + hours(time.Hour) + minutes(time.Minute)
           + seconds(second) + milliseconds(time.Millisecond) - minutes(offsetMinutes);
}

// ISO 8601 and RFC 3339: YYYY-MM-DD, then a time after "T" or a blank, then a zone.
std::optional<TFeedInstant> IsoDate(std::string_view text)
{
    size_t i = 0;
    const int yearValue = Digits(text, i, 4, 4);
    if (yearValue < 0 || i >= text.size() || text[i] != '-')
        return std::nullopt;
    ++i;
    const int monthValue = Digits(text, i, 2, 2);
    if (monthValue < 0 || i >= text.size() || text[i] != '-')
        return std::nullopt;
    ++i;
    const int dayValue = Digits(text, i, 2, 2);
    if (dayValue < 0)
        return std::nullopt;
    TClockTime time;
    int offset = 0;
    if (i < text.size() && (text[i] == 'T' || text[i] == 't' || text[i] == ' ')) {
        ++i;
        time.Hour = Digits(text, i, 2, 2);
        if (time.Hour < 0 || !ClockAfterHour(text, i, time))
            return std::nullopt;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
            ++i;
        } else if (i < text.size()) {
            const std::optional<int> zone = Offset(text, i);
            if (!zone)
                return std::nullopt;
            offset = *zone;
        }
    }
    if (i != text.size())
        return std::nullopt;
    return Instant(yearValue, monthValue, dayValue, time, offset);
}

// A number as written: its value and how many digits it has.
struct TNumber {
    int Value = 0;
    size_t Length = 0;
};

int FullYear(const TNumber& number)
{
    // Two digits as RFC 2822 reads them; three as years since 1900.
    if (number.Length <= 2)
        return number.Value < 50 ? 2000 + number.Value : 1900 + number.Value;
    if (number.Length == 3)
        return 1900 + number.Value;
    return number.Value;
}

// Dates in words and in numbers: "Wed, 02 Apr 2014 20:48:30 +0200", "2. dubna 2014 10:00",
// "Montag, 7. April 2014", "12.10.2014".
std::optional<TFeedInstant> WordDate(std::string_view original)
{
    // Reused: a list sorted by date reads every row's.
    thread_local std::string text;
    text.clear();
    AppendFoldForFind(text, original);
    constexpr size_t kMostNumbers = 4;
    std::array<TNumber, kMostNumbers> numbers{};
    size_t numberCount = 0;
    std::array<int, 2> months{};
    size_t monthCount = 0;
    bool firstMonthIsMar = false;
    std::optional<TClockTime> time;
    std::optional<int> offset;
    bool afternoon = false;
    bool morning = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsAsciiDigit(c)) {
            const size_t start = i;
            const int value = Digits(text, i, 1, 9);
            if (!time && i < text.size() && text[i] == ':' && i - start <= 2) {
                TClockTime clock;
                clock.Hour = value;
                if (!ClockAfterHour(text, i, clock))
                    return std::nullopt;
                time = clock;
                continue;
            }
            if (numberCount == kMostNumbers)
                return std::nullopt;
            numbers[numberCount++] = {value, i - start};
            continue;
        }
        if ((c == '+' || c == '-') && time && !offset && i + 1 < text.size() &&
            IsAsciiDigit(text[i + 1])) {
            offset = Offset(text, i);
            if (!offset)
                return std::nullopt;
            continue;
        }
        if (IsLetter(c)) {
            const size_t start = i;
            while (i < text.size() && IsLetter(text[i]))
                ++i;
            const std::string_view word(text.data() + start, i - start);
            if (const int month = MonthOf(word)) {
                if (monthCount == months.size())
                    return std::nullopt;
                if (monthCount == 0)
                    firstMonthIsMar = word == "mar";
                months[monthCount++] = month;
            } else if (time && !offset && NamedZone(word)) {
                offset = NamedZone(word);
            } else if (time && word == "pm") {
                afternoon = true;
            } else if (time && word == "am") {
                morning = true;
            }
            // Other words (day names, "um", "le", "v") name nothing the instant needs.
            continue;
        }
        ++i;
    }
    // French "mar." is Tuesday as well as March: with another month named, it is the day.
    if (monthCount == 2 && firstMonthIsMar) {
        months[0] = months[1];
        monthCount = 1;
    }
    if (monthCount > 1)
        return std::nullopt;
    int yearValue = 0;
    int monthValue = 0;
    int dayValue = 0;
    if (monthCount == 1) {
        if (numberCount != 2)
            return std::nullopt;
        monthValue = months[0];
        // The year is the long number, else the second ("02 Apr 14").
        const bool yearFirst = numbers[0].Length >= 3 && numbers[1].Length <= 2;
        const TNumber& yearNumber = yearFirst ? numbers[0] : numbers[1];
        yearValue = FullYear(yearNumber);
        dayValue = (yearFirst ? numbers[1] : numbers[0]).Value;
    } else {
        // Numbers alone: year first when it has four digits (2006.1.12), else day first.
        if (numberCount != 3)
            return std::nullopt;
        const bool yearFirst = numbers[0].Length == 4;
        yearValue = yearFirst ? numbers[0].Value : FullYear(numbers[2]);
        monthValue = numbers[1].Value;
        dayValue = yearFirst ? numbers[2].Value : numbers[0].Value;
        if (!yearFirst && numbers[2].Length == 1)
            return std::nullopt;
    }
    TClockTime clock = time.value_or(TClockTime{});
    if (afternoon || morning) {
        if (clock.Hour < 1 || clock.Hour > 12)
            return std::nullopt;
        clock.Hour = clock.Hour % 12 + (afternoon ? 12 : 0);
    }
    if (monthValue < 1 || monthValue > 12 || dayValue < 1)
        return std::nullopt;
    return Instant(yearValue, monthValue, dayValue, clock, offset.value_or(0));
}

std::string_view Trimmed(std::string_view text)
{
    return TrimmedBy(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

} // namespace

std::optional<TFeedInstant> ParseFeedDate(std::string_view text)
{
    text = Trimmed(text);
    if (text.empty())
        return std::nullopt;
    if (text.size() >= 10 && IsAsciiDigit(text[0]) && text[4] == '-')
        return IsoDate(text);
    return WordDate(text);
}

} // namespace pelmora
