// Feed dates read as instants: every form feeds write, every zone, and what is no date.
#include "feed/FeedDate.h"
#include "feed/TextFold.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelmora {
namespace {

using namespace std::chrono;

TFeedInstant Utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return TFeedInstant(sys_days(year_month_day{year(y), month(mo), day(d)})) + hours(h)
           + minutes(mi) + seconds(s) + milliseconds(ms);
}

struct TDateCase {
    const char* Text;
    std::optional<TFeedInstant> Expected;
};

class FeedDate : public testing::TestWithParam<TDateCase> {};

TEST_P(FeedDate, NamesItsInstant)
{
    EXPECT_EQ(ParseFeedDate(GetParam().Text), GetParam().Expected) << GetParam().Text;
}

const TFeedInstant kNoon = Utc(2014, 4, 2, 12, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Rfc822, FeedDate,
    testing::Values(
        TDateCase{"Wed, 02 Apr 2014 20:48:30 +0200", Utc(2014, 4, 2, 18, 48, 30)},
        TDateCase{"Wed, 02 Apr 2014 20:48:30 -0130", Utc(2014, 4, 2, 22, 18, 30)},
        TDateCase{"02 Apr 2014 20:48:30 +0000", Utc(2014, 4, 2, 20, 48, 30)},
        TDateCase{"Wed, 2 Apr 2014 20:48 GMT", Utc(2014, 4, 2, 20, 48)},
        TDateCase{"Wed, 02 Apr 14 20:48:30 GMT", Utc(2014, 4, 2, 20, 48, 30)},
        TDateCase{"Thu, 02 Apr 98 20:48:30 GMT", Utc(1998, 4, 2, 20, 48, 30)},
        TDateCase{"Tue, 02 Sept 2014 10:00:00 GMT", Utc(2014, 9, 2, 10)},
        TDateCase{"Tue, 02 Sep 2014 10:00:00 GMT", Utc(2014, 9, 2, 10)},
        TDateCase{"  Wed, 02 Apr 2014 12:00:00 UT\n", kNoon},
        TDateCase{"Wed, 02 Apr 2014 12:00:00 UTC", kNoon},
        TDateCase{"Wed, 02 Apr 2014 12:00:00", kNoon},
        TDateCase{"Wed, 02 Apr 2014", Utc(2014, 4, 2)},
        TDateCase{"Apr 2, 2014 12:00 PM", kNoon},
        TDateCase{"Apr 2, 2014 1:30 pm", Utc(2014, 4, 2, 13, 30)},
        TDateCase{"Sat, 31 Dec 2016 23:59:60 GMT", Utc(2016, 12, 31, 23, 59, 59)}));

INSTANTIATE_TEST_SUITE_P(
    Rfc822Zones, FeedDate,
    testing::Values(TDateCase{"02 Apr 2014 07:00:00 EST", kNoon},
                    TDateCase{"02 Apr 2014 08:00:00 EDT", kNoon},
                    TDateCase{"02 Apr 2014 06:00:00 CST", kNoon},
                    TDateCase{"02 Apr 2014 07:00:00 CDT", kNoon},
                    TDateCase{"02 Apr 2014 05:00:00 MST", kNoon},
                    TDateCase{"02 Apr 2014 06:00:00 MDT", kNoon},
                    TDateCase{"02 Apr 2014 04:00:00 PST", kNoon},
                    TDateCase{"02 Apr 2014 05:00:00 PDT", kNoon},
                    TDateCase{"02 Apr 2014 12:00:00 Z", kNoon},
                    TDateCase{"02 Apr 2014 11:00:00 A", kNoon},
                    TDateCase{"02 Apr 2014 03:00:00 I", kNoon},
                    TDateCase{"02 Apr 2014 02:00:00 K", kNoon},
                    TDateCase{"02 Apr 2014 00:00:00 M", kNoon},
                    TDateCase{"02 Apr 2014 13:00:00 N", kNoon},
                    TDateCase{"03 Apr 2014 00:00:00 Y", kNoon},
                    TDateCase{"02 Apr 2014 14:00:00 CEST", kNoon},
                    TDateCase{"02 Apr 2014 13:00:00 CET", kNoon}));

INSTANTIATE_TEST_SUITE_P(
    Iso8601, FeedDate,
    testing::Values(TDateCase{"2014-04-02T12:00:00Z", kNoon},
                    TDateCase{"2014-04-02t12:00:00z", kNoon},
                    TDateCase{"2014-04-02T14:00:00+02:00", kNoon},
                    TDateCase{"2014-04-02T07:30:00-0430", kNoon},
                    TDateCase{"2014-04-02T14:00:00+02", kNoon},
                    TDateCase{"2014-04-02T12:00:00.250Z", Utc(2014, 4, 2, 12, 0, 0, 250)},
                    TDateCase{"2014-04-02T12:00:00.123456789+00:00",
                              Utc(2014, 4, 2, 12, 0, 0, 123)},
                    TDateCase{"2014-04-02T12:00:00", kNoon},
                    TDateCase{"2014-04-02 12:00", kNoon},
                    TDateCase{"2014-04-02", Utc(2014, 4, 2)}));

INSTANTIATE_TEST_SUITE_P(
    Words, FeedDate,
    testing::Values(TDateCase{"středa 2. dubna 2014 12:00", kNoon},
                    TDateCase{"2. duben 2014 14:00 +0200", kNoon},
                    TDateCase{"St, 2. října 2014", Utc(2014, 10, 2)},
                    TDateCase{"1. července 2015", Utc(2015, 7, 1)},
                    TDateCase{"1. červen 2015", Utc(2015, 6, 1)},
                    TDateCase{"24. prosince 2013 18:00", Utc(2013, 12, 24, 18)},
                    TDateCase{"Mittwoch, 2. April 2014 12:00 Uhr", kNoon},
                    TDateCase{"Mo, 3. März 2014", Utc(2014, 3, 3)},
                    TDateCase{"3. Mär 2014", Utc(2014, 3, 3)},
                    TDateCase{"3 Dez 2014", Utc(2014, 12, 3)},
                    TDateCase{"mercredi 2 avril 2014 12:00", kNoon},
                    TDateCase{"mar. 4 mars 2014", Utc(2014, 3, 4)},
                    TDateCase{"1er août 2014", Utc(2014, 8, 1)},
                    TDateCase{"12 févr. 2014", Utc(2014, 2, 12)},
                    TDateCase{"Wednesday, April 2, 2014 12:00", kNoon},
                    TDateCase{"2. 4. 2014 12:00", kNoon},
                    TDateCase{"12.10.2014", Utc(2014, 10, 12)},
                    TDateCase{"2006.1.12", Utc(2006, 1, 12)}));

INSTANTIATE_TEST_SUITE_P(
    Unparsed, FeedDate,
    testing::Values(TDateCase{"", std::nullopt}, TDateCase{"   ", std::nullopt},
                    TDateCase{"yesterday", std::nullopt},
                    TDateCase{"Wed, 31 Apr 2014 12:00:00 GMT", std::nullopt},
                    TDateCase{"Wed, 02 Foo 2014 12:00:00 GMT", std::nullopt},
                    TDateCase{"02 Apr 2014 25:00:00 GMT", std::nullopt},
                    TDateCase{"02 Apr 2014 12:61:00 GMT", std::nullopt},
                    TDateCase{"02 Apr 2014 12:00:00 +2500", std::nullopt},
                    TDateCase{"2014-13-02T12:00:00Z", std::nullopt},
                    TDateCase{"2014-04-02T12:00:00 garbage", std::nullopt},
                    TDateCase{"2014-04-02T12Z", std::nullopt},
                    TDateCase{"April 2014", std::nullopt},
                    TDateCase{"12 Jan Feb 2014", std::nullopt},
                    TDateCase{"2014", std::nullopt}));

struct TFoldCase {
    const char* Text;
    const char* Folded;
};

class TextFold : public testing::TestWithParam<TFoldCase> {};

TEST_P(TextFold, DropsCaseAndDiacritics)
{
    EXPECT_EQ(FoldForFind(GetParam().Text), GetParam().Folded);
}

INSTANTIATE_TEST_SUITE_P(
    Latin, TextFold,
    testing::Values(TFoldCase{"Žluťoučký KŮŇ úpěl ďábelské ódy", "zlutoucky kun upel dabelske ody"},
                    TFoldCase{"ÀÉÎÕÜ àéîõü Çç Ññ Ÿÿ", "aeiou aeiou cc nn yy"},
                    TFoldCase{"Straße Æther Œuvre Ĳssel", "strasse aether oeuvre ijssel"},
                    TFoldCase{"Łódź Ślęża Őrség", "lodz sleza orseg"},
                    TFoldCase{"ПРИВЕТ Ёж ΑΒΓ", "привет ёж αβγ"},
                    TFoldCase{"2×3÷4 € 日本", "2×3÷4 € 日本"},
                    TFoldCase{"bad \xff\xc3 byte", "bad \xff\xc3 byte"},
                    // Ill-formed sequences stay as they are, whatever they would decode to.
                    TFoldCase{"overlong \xE0\x80\x80 surrogate \xED\xA0\x80 cut \xE2\x82",
                              "overlong \xE0\x80\x80 surrogate \xED\xA0\x80 cut \xE2\x82"},
                    TFoldCase{"\xEF\xBF\xBD \xF0\x9F\x98\x80 A", "\xEF\xBF\xBD \xF0\x9F\x98\x80 a"}));

} // namespace
} // namespace pelmora
