// Sorting and finding the list's rows: the orders of each column, reversing, the document's
// order again, the channel's row on top, finding without case and diacritics, the find's
// status text, and a new fetch that shows the new feed whole.
#include "FakeReaderWindow.h"

#include "app/behaviour/FeedReader.h"
#include "app/behaviour/RowOrder.h"
#include "feed/StartLink.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>
#endif

namespace pelmora {
namespace {

using testapp::TFakeReaderWindow;
using testsupport::TScratchDirectory;
using TOrder = std::vector<int>;

// A channel's row, then entries whose titles, dates and texts order differently.
const std::vector<TFeedRow> kRows = {
    {"Kanál", "Zprávy", "https://example.org/", ""},
    {"hrad", "Žluťoučký kůň", "https://example.org/hrad", "Wed, 02 Apr 2014 10:00:00 GMT"},
    {"chata", "pod lesem", "https://example.org/chata", "2014-04-01T00:00:00Z"},
    {"Auto", "Rychlé", "https://example.org/AUTO", "brzy"},
    {"cibule", "zelenina", "https://example.org/x", "Tue, 01 Apr 2014 23:00:00 -0200"},
    {"Žába", "", "https://example.org/zaba", ""},
};

TRowOrder Ordered(bool pinFirst = true)
{
    TRowOrder order;
    for (const TFeedRow& row : kRows)
        order.Append(row);
    order.PinFirst(pinFirst);
    order.Update();
    return order;
}

struct TSortCase {
    const char* Name;
    std::vector<int> Clicks; // column headers clicked in turn; -1 is Ctrl+0
    TOrder Shown;
    int Column;
    TSortDirection Direction;
};

void PrintTo(const TSortCase& sort, std::ostream* out)
{
    *out << sort.Name;
}

class RowOrderSort : public testing::TestWithParam<TSortCase> {};

TEST_P(RowOrderSort, ShowsTheRowsInTheColumnsOrder)
{
    TRowOrder order = Ordered();
    for (const int click : GetParam().Clicks) {
        if (click < 0)
            order.DocumentOrder();
        else
            order.ClickColumn(click);
    }
    EXPECT_EQ(order.Shown(), GetParam().Shown);
    EXPECT_EQ(order.SortColumn(), GetParam().Column);
    EXPECT_EQ(order.Direction(), GetParam().Direction);
}

using enum TSortDirection;

INSTANTIATE_TEST_SUITE_P(
    Clicks, RowOrderSort,
    testing::Values(
        TSortCase{"Document", {}, {0, 1, 2, 3, 4, 5}, -1, None},
        // Unparsed dates last both ways, in the document's order.
        TSortCase{"DateAscending", {3}, {0, 2, 4, 1, 3, 5}, 3, Ascending},
        TSortCase{"DateDescending", {3, 3}, {0, 1, 4, 2, 3, 5}, 3, Descending},
        TSortCase{"DateThirdClick", {3, 3, 3}, {0, 1, 2, 3, 4, 5}, -1, None},
        TSortCase{"CtrlZero", {3, -1}, {0, 1, 2, 3, 4, 5}, -1, None},
        TSortCase{"OtherColumnAscending", {3, 3, 2}, {0, 3, 2, 1, 4, 5}, 2, Ascending}));

TEST(RowOrder, KeepsTheChannelRowOnTopOnlyWhenPinned)
{
    TRowOrder pinned = Ordered(true);
    pinned.ClickColumn(3);
    pinned.ClickColumn(3);
    EXPECT_EQ(pinned.Shown(), (TOrder{0, 1, 4, 2, 3, 5}));
    TRowOrder loose = Ordered(false);
    loose.ClickColumn(3);
    EXPECT_EQ(loose.Shown(), (TOrder{2, 4, 1, 0, 3, 5}));
}

// The user's collation: under Czech, "ch" is a letter of its own after "h"; under the C
// locale the bytes decide. Run by the test that sets LC_ALL=cs_CZ.UTF-8.
TEST(RowOrder, SortsTitlesByTheUsersLocale)
{
    const char* const locale = std::getenv("LC_ALL");
    TRowOrder order = Ordered();
    order.ClickColumn(0);
    if (locale && std::string(locale).rfind("cs_CZ", 0) == 0)
        EXPECT_EQ(order.Shown(), (TOrder{0, 3, 4, 1, 2, 5}));
    else
        EXPECT_EQ(order.Shown(), (TOrder{0, 3, 2, 4, 1, 5}));
}

TEST(RowOrder, TellsApartTitlesThatBeginAlikePastTheKeysLength)
{
    const std::string start(40, 'a');
    TRowOrder order;
    for (const char* end : {"z", "b", "m", "b"})
        order.Append({start + end, "", "", ""});
    order.Update();
    order.ClickColumn(0);
    EXPECT_EQ(order.Shown(), (TOrder{1, 3, 2, 0}));
    order.ClickColumn(0);
    EXPECT_EQ(order.Shown(), (TOrder{0, 2, 1, 3}));
}

// The user's locale's own order of two whole texts: negative, 0 or positive.
int CollateOrder(const std::string& a, const std::string& b)
{
#ifdef _WIN32
    const auto wide = [](const std::string& text) {
        std::wstring out(text.size(), L'\0');
        out.resize(size_t(::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()),
                                                 out.data(), int(out.size()))));
        return out;
    };
    const std::wstring x = wide(a), y = wide(b);
    return ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, 0, x.data(), int(x.size()), y.data(),
                             int(y.size()), nullptr, nullptr, 0) - CSTR_EQUAL;
#else
    // The whole texts' keys: glibc's strcoll_l disagrees with its own strxfrm_l on some texts
    // with punctuation ("9chch", "9.CH.cH"), and the list has always shown the keys' order.
    static const locale_t locale = newlocale(LC_ALL_MASK, "", locale_t(nullptr));
    const auto key = [](const std::string& text) {
        std::string out(strxfrm_l(nullptr, text.c_str(), 0, locale) + 1, '\0');
        out.resize(strxfrm_l(out.data(), text.c_str(), out.size(), locale));
        return out;
    };
    return key(a).compare(key(b));
#endif
}

// Two titles whose order the characters just past the sort heads' length decide: the cut
// falls in a "ch", or before a base letter that outweighs an accent or letter case before it.
struct TCutCase {
    const char* Name;
    std::string Before;
    std::string After;
};

void PrintTo(const TCutCase& cut, std::ostream* out)
{
    *out << cut.Name;
}

class RowOrderCzech : public testing::TestWithParam<TCutCase> {};

TEST_P(RowOrderCzech, OrdersTitlesAlikeUpToTheHeadsLengthAsWholeTexts)
{
    const char* const locale = std::getenv("LC_ALL");
    if (!locale || std::string(locale).rfind("cs_CZ", 0) != 0)
        GTEST_SKIP() << "run by the test that sets LC_ALL=cs_CZ.UTF-8";
    const TCutCase& cut = GetParam();
    // The table itself holds the locale's own order.
    ASSERT_LT(CollateOrder(cut.Before, cut.After), 0);
    TRowOrder order;
    order.Append({cut.After, "", "", ""});
    order.Append({cut.Before, "", "", ""});
    order.Update();
    order.ClickColumn(0);
    EXPECT_EQ(order.Shown(), (TOrder{1, 0}));
    order.ClickColumn(0);
    EXPECT_EQ(order.Shown(), (TOrder{0, 1}));
}

// 31 characters: the 32nd is the one the heads' length falls after.
const std::string kStart = "Zpráva o stavu silnic na Moravě";

INSTANTIATE_TEST_SUITE_P(
    Cut, RowOrderCzech,
    testing::Values(
        TCutCase{"ChAfterH", kStart + "hrad", kStart + "chata"},
        TCutCase{"CapitalChAfterH", kStart + "Hrad", kStart + "CHATA"},
        TCutCase{"BaseLetterOverAccent", kStart + "éa", kStart + "ez"},
        TCutCase{"BaseLetterOverCase", kStart + "Ab", kStart + "az"},
        TCutCase{"ShorterFirstWhateverItsAccent", kStart + "é", kStart + "ea"},
        TCutCase{"CaronLetterAfterPlain", kStart + "cz", kStart + "č"},
        TCutCase{"AccentAfterTheHeadsLength", kStart + " kun", kStart + " kůň"},
        // A start of hyphens weighs nothing at the first level: the rest decides.
        TCutCase{"HyphensStart", "a", std::string(33, '-') + "zz"}));

// Titles that the collation has work with: "ch" in each case, diacritics, letter case,
// punctuation and digits; a few long ones begin alike for 31 or 33 characters.
std::vector<std::string> GeneratedTitles()
{
    const char* const pieces[] = {"ch", "CH", "Ch", "cH", "c", "h", "H", "i", "hr", "chata",
                                  "Chata", "cibule", "č", "Č", "ď", "é", "ě", "Ř", "ř", "š",
                                  "ů", "ú", "z", "Ž", "ž", "a", "A", "á", "Á", "ß", " ", "-",
                                  ",", ".", "'", "(", "0", "1", "9", "10", "x", "Y", "_", "!"};
    std::mt19937 random(4242);
    std::vector<std::string> titles;
    for (int i = 0; i < 3000; ++i) {
        // Some begin with 33 characters alike, some with 31, so that pieces cross the heads'
        // length.
        std::string title = i % 10 == 0   ? std::string("Zpráva o stavu, díl číslo jedna: ")
                            : i % 10 == 5 ? std::string("Zpráva o stavu silnic na Moravě")
                                          : "";
        const int count = 1 + int(random() % 8);
        for (int piece = 0; piece < count; ++piece)
            title += pieces[random() % std::size(pieces)];
        titles.push_back(i % 97 == 0 && i > 0 ? titles[size_t(i) / 2] : title);
    }
    return titles;
}

// The keys only start the comparison: the sort must give exactly the order the locale's
// own comparison gives, equal texts in the document's order, both ways.
TEST(RowOrder, SortsTitlesAsTheLocalesOwnComparison)
{
    const std::vector<std::string> titles = GeneratedTitles();
    TRowOrder order;
    for (const std::string& title : titles)
        order.Append({title, "", "", ""});
    order.Update();
    for (const bool descending : {false, true}) {
        order.ClickColumn(0);
        TOrder expected(titles.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = int(i);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int by = CollateOrder(titles[size_t(a)], titles[size_t(b)]);
            return descending ? by > 0 : by < 0;
        });
        ASSERT_EQ(order.Shown().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(order.Shown()[i], expected[i])
                << (descending ? "descending" : "ascending") << " at " << i << ": \""
                << titles[size_t(order.Shown()[i])] << "\" for \""
                << titles[size_t(expected[i])] << "\"";
    }
}

struct TFindCase {
    const char* Words;
    TOrder Shown;
};

class RowOrderFind : public testing::TestWithParam<TFindCase> {};

TEST_P(RowOrderFind, KeepsTheRowsHoldingEveryWord)
{
    TRowOrder order = Ordered();
    order.Find(GetParam().Words);
    EXPECT_EQ(order.Shown(), GetParam().Shown) << GetParam().Words;
}

INSTANTIATE_TEST_SUITE_P(
    Words, RowOrderFind,
    testing::Values(TFindCase{"", {0, 1, 2, 3, 4, 5}}, TFindCase{"   ", {0, 1, 2, 3, 4, 5}},
                    TFindCase{"zlutoucky", {1}}, TFindCase{"ŽLUŤOUČKÝ", {1}},
                    TFindCase{"zaba", {5}}, TFindCase{"CHATA", {2}},
                    TFindCase{"auto", {3}}, TFindCase{"kun hrad", {1}},
                    TFindCase{"kun chata", {}}, TFindCase{"example.org", {0, 1, 2, 3, 4, 5}},
                    TFindCase{"zpravy", {0}}, TFindCase{"pod LESEM", {2}},
                    TFindCase{"brzy", {}}));

TEST(RowOrder, FindsInTheSortedOrderAndNarrowsAsLettersAreTyped)
{
    TRowOrder order = Ordered();
    order.ClickColumn(3);
    order.Find("u");
    EXPECT_EQ(order.Shown(), (TOrder{4, 1, 3}));
    order.Find("ul");
    EXPECT_EQ(order.Shown(), (TOrder{4}));
    // Fewer letters widen it again.
    order.Find("u");
    EXPECT_EQ(order.Shown(), (TOrder{4, 1, 3}));
    order.ClickColumn(3);
    EXPECT_EQ(order.Shown(), (TOrder{1, 4, 3}));
}

TEST(RowOrder, DateToolTipAddsTheLocalTimeOnlyToADate)
{
    const std::string tip = DateToolTip("Wed, 02 Apr 2014 10:00:00 GMT");
    EXPECT_EQ(tip.rfind("Wed, 02 Apr 2014 10:00:00 GMT\nMístní čas: 2. 4. 2014 ", 0), 0u)
        << tip;
    EXPECT_EQ(DateToolTip("brzy"), "brzy");
    EXPECT_EQ(DateToolTip(""), "");
    EXPECT_EQ(FoundText(3, 120), "Nalezeno 3 z 120");
}

const std::string kFeed =
    "<rss version=\"2.0\"><channel><title>Kanál</title><link>https://example.org/</link>"
    "<item><title>hrad</title><description>Žluťoučký kůň</description>"
    "<pubDate>Wed, 02 Apr 2014 10:00:00 GMT</pubDate></item>"
    "<item><title>chata</title><pubDate>2014-04-01T00:00:00Z</pubDate></item>"
    "<item><title>Auto</title><pubDate>brzy</pubDate></item>"
    "</channel></rss>";

class SortAndFindWindow : public testing::Test {
protected:
    SortAndFindWindow() : Reader(Window, Work.Path())
    {
        Reader.Start();
        Window.Address = AddressFromLink(Feeds.Write("feed.xml", kFeed), WorkingFolder());
        Reader.FetchAndList();
    }

    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const TFeedRow& row : Window.Rows)
            titles.push_back(row.Title);
        return titles;
    }

    TScratchDirectory Work;
    TScratchDirectory Feeds;
    TFakeReaderWindow Window;
    TFeedReader Reader;
};

using TTitles = std::vector<std::string>;

TEST_F(SortAndFindWindow, HeaderClicksSortReverseAndReturn)
{
    ASSERT_EQ(Titles(), (TTitles{"Kanál", "hrad", "chata", "Auto"}));
    Reader.ColumnClicked(3);
    EXPECT_EQ(Titles(), (TTitles{"Kanál", "chata", "hrad", "Auto"}));
    EXPECT_EQ(Window.SortColumn, 3);
    EXPECT_EQ(Window.SortDirection, TSortDirection::Ascending);
    EXPECT_EQ(Window.Tips[1][3], DateToolTip("2014-04-01T00:00:00Z"));
    Reader.ColumnClicked(3);
    EXPECT_EQ(Titles(), (TTitles{"Kanál", "hrad", "chata", "Auto"}));
    EXPECT_EQ(Window.SortDirection, TSortDirection::Descending);
    // The link opened is the shown row's.
    Window.Selected = Window.Focused = 2;
    Reader.OpenChosenLink();
    Reader.DocumentOrder();
    EXPECT_EQ(Titles(), (TTitles{"Kanál", "hrad", "chata", "Auto"}));
    EXPECT_EQ(Window.SortColumn, -1);
    EXPECT_EQ(Window.SortDirection, TSortDirection::None);
    EXPECT_TRUE(Window.Errors.empty());
}

TEST_F(SortAndFindWindow, FindShowsTheMatchesAndTheirCountUntilClosed)
{
    Reader.OpenFind();
    EXPECT_TRUE(Window.FindLineOpen);
    Reader.FindChanged("zlutoucky");
    EXPECT_EQ(Titles(), (TTitles{"hrad"}));
    EXPECT_EQ(Window.Status, "Nalezeno 1 z 4");
    Reader.FindChanged("");
    EXPECT_EQ(Titles().size(), 4u);
    EXPECT_EQ(Window.Status, "");
    Reader.FindChanged("a");
    EXPECT_EQ(Window.Status, "Nalezeno 4 z 4");
    Reader.FindChanged("ch");
    EXPECT_EQ(Titles(), (TTitles{"chata"}));
    Reader.CloseFind();
    EXPECT_FALSE(Window.FindLineOpen);
    EXPECT_EQ(Titles(), (TTitles{"Kanál", "hrad", "chata", "Auto"}));
    EXPECT_EQ(Window.Status, "");
}

TEST_F(SortAndFindWindow, ANewFetchClosesTheFindAndKeepsTheSort)
{
    Reader.ColumnClicked(0);
    Reader.OpenFind();
    Reader.FindChanged("hrad");
    ASSERT_EQ(Titles(), (TTitles{"hrad"}));
    Reader.FetchAndList();
    EXPECT_FALSE(Window.FindLineOpen);
    EXPECT_EQ(Titles().size(), 4u);
    EXPECT_EQ(Titles().front(), "Kanál");
    EXPECT_EQ(Window.SortColumn, 0);
    EXPECT_EQ(Window.Status, "");
    // Typing on in the closed line's place finds nothing stale.
    Reader.FindChanged("");
    EXPECT_EQ(Titles().size(), 4u);
}

} // namespace
} // namespace pelmora
