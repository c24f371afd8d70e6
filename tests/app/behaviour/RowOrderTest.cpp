// Sorting and finding the list's rows: the orders of each column, reversing, the document's
// order again, the channel's row on top, finding without case and diacritics, the find's
// status text, and a new fetch that shows the new feed whole.
#include "FakeReaderWindow.h"

#include "app/behaviour/FeedReader.h"
#include "app/behaviour/RowOrder.h"
#include "feed/StartLink.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
