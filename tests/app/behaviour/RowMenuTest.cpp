// A row's context menu and its enclosures against the fake window: the entries for rows with
// none, one and two enclosures, what each entry does, the enclosures' texts in the status bar
// and the title's tooltip, and the status bar following the selection.
#include "FakeReaderWindow.h"
#include "app/behaviour/FeedReader.h"
#include "app/behaviour/RowMenu.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

using testapp::TFakeReaderWindow;
using TEntries = std::vector<TRowMenuEntry>;

const TEnclosure kAudio = {"https://cdn.example/e1.mp3", "audio/mpeg", "15309312"};
const TEnclosure kBare = {"https://cdn.example/files/notes.pdf?x=1", "", ""};

TFeedRow Row(std::string link, std::vector<TEnclosure> enclosures = {})
{
    TFeedRow row{"Title", "Words", std::move(link), "Mon, 04 Jan 2027 10:00:00 +0100"};
    row.Enclosures = std::move(enclosures);
    return row;
}

struct TLabelCase {
    const char* Name;
    TEnclosure Enclosure;
    std::string Label;
};

void PrintTo(const TLabelCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class EnclosureLabelTest : public ::testing::TestWithParam<TLabelCase> {};

TEST_P(EnclosureLabelTest, TypeAndSizeElseWhatIsKnown)
{
    EXPECT_EQ(EnclosureLabel(GetParam().Enclosure), GetParam().Label);
}

INSTANTIATE_TEST_SUITE_P(
    Enclosures, EnclosureLabelTest,
    ::testing::Values(
        TLabelCase{"TypeAndMegabytes", kAudio, "audio/mpeg, 14,6 MB"},
        TLabelCase{"Kilobytes", {"https://c.example/a.jpg", "image/jpeg", "120000"},
                   "image/jpeg, 118 kB"},
        TLabelCase{"TypeOnly", {"https://c.example/a.ogg", "audio/ogg", ""}, "audio/ogg"},
        TLabelCase{"ZeroLengthIsUnknown", {"https://c.example/a.ogg", "audio/ogg", "0"},
                   "audio/ogg"},
        TLabelCase{"SizeOnly", {"https://c.example/a.ogg", "", "2048"}, "2 kB"},
        TLabelCase{"NeitherGivesTheFileName", kBare, "notes.pdf"},
        TLabelCase{"NeitherAndNoFileNameGivesTheAddress", {"https://c.example/dir/", "", ""},
                   "https://c.example/dir/"},
        TLabelCase{"FormatCharactersShown",
                   {"https://c.example/a", "audio/\xE2\x80\xAEmpeg", ""}, "audio/<U+202E>mpeg"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EnclosureStatusText, NoneOneAndSeveral)
{
    EXPECT_EQ(EnclosureStatusText({}), "");
    EXPECT_EQ(EnclosureStatusText({kAudio}), "Příloha: audio/mpeg, 14,6 MB");
    EXPECT_EQ(EnclosureStatusText({kAudio, kBare}),
              "Přílohy: audio/mpeg, 14,6 MB; notes.pdf");
}

TEST(TitleToolTip, TheTitleThenALinePerEnclosure)
{
    EXPECT_EQ(TitleToolTip(Row("https://x.example/")), "Title");
    EXPECT_EQ(TitleToolTip(Row("https://x.example/", {kAudio, kBare})),
              "Title\nPříloha: audio/mpeg, 14,6 MB – https://cdn.example/e1.mp3\n"
              "Příloha: notes.pdf – https://cdn.example/files/notes.pdf?x=1");
    EXPECT_EQ(CellToolTips(Row("l", {kAudio}))[0],
              "Title\nPříloha: audio/mpeg, 14,6 MB – https://cdn.example/e1.mp3");
}

struct TEntriesCase {
    const char* Name;
    TFeedRow Row;
    TEntries Entries;
};

void PrintTo(const TEntriesCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class RowMenuEntriesTest : public ::testing::TestWithParam<TEntriesCase> {};

TEST_P(RowMenuEntriesTest, LinkEntriesThenAPairPerEnclosure)
{
    EXPECT_EQ(RowMenuEntries(GetParam().Row), GetParam().Entries);
}

const TRowMenuEntry kOpenLink{TRowAction::OpenLink, "Otevřít odkaz", -1, true};
const TRowMenuEntry kCopyLink{TRowAction::CopyLink, "Kopírovat odkaz", -1, true};
const TRowMenuEntry kCopyText{TRowAction::CopyRowText, "Kopírovat text řádku", -1, true};
const TRowMenuEntry kSeparator{TRowAction::Separator, "", -1, true};

INSTANTIATE_TEST_SUITE_P(
    Rows, RowMenuEntriesTest,
    ::testing::Values(
        TEntriesCase{"NoEnclosure", Row("https://x.example/"), {kOpenLink, kCopyLink, kCopyText}},
        TEntriesCase{"NoLink",
                     Row(""),
                     {{TRowAction::OpenLink, "Otevřít odkaz", -1, false},
                      {TRowAction::CopyLink, "Kopírovat odkaz", -1, false},
                      kCopyText}},
        TEntriesCase{"OneEnclosure",
                     Row("https://x.example/", {kAudio}),
                     {kOpenLink, kCopyLink, kCopyText, kSeparator,
                      {TRowAction::OpenEnclosure, "Otevřít přílohu (audio/mpeg, 14,6 MB)", 0},
                      {TRowAction::CopyEnclosureAddress, "Kopírovat adresu přílohy", 0}}},
        TEntriesCase{"TwoEnclosures",
                     Row("https://x.example/", {kAudio, kBare}),
                     {kOpenLink, kCopyLink, kCopyText, kSeparator,
                      {TRowAction::OpenEnclosure, "Otevřít přílohu (audio/mpeg, 14,6 MB)", 0},
                      {TRowAction::CopyEnclosureAddress, "Kopírovat adresu přílohy", 0},
                      kSeparator,
                      {TRowAction::OpenEnclosure, "Otevřít přílohu (notes.pdf)", 1},
                      {TRowAction::CopyEnclosureAddress, "Kopírovat adresu přílohy", 1}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// What one entry did to the window.
struct TActionCase {
    const char* Name;
    TFeedRow Row;
    TRowMenuEntry Entry;
    std::vector<std::string> Opened;
    std::vector<std::string> Copied;
    std::string Status;
};

void PrintTo(const TActionCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class RowMenuActionTest : public ::testing::TestWithParam<TActionCase> {};

TEST_P(RowMenuActionTest, OpensByTheLinkRuleOrCopies)
{
    TFakeReaderWindow window;
    TFeedReader reader(window);
    window.AppendRow(Row("https://first.example/"), {});
    window.AppendRow(GetParam().Row, {});
    window.SetStatus("before");
    reader.RunRowMenuEntry(1, GetParam().Entry);
    EXPECT_EQ(window.Opened, GetParam().Opened);
    EXPECT_EQ(window.Copied, GetParam().Copied);
    EXPECT_EQ(window.Status, GetParam().Status);
    EXPECT_TRUE(window.Errors.empty());
}

const TEnclosure kRelative = {"media/e.mp3", "audio/mpeg", ""};
const TEnclosure kScript = {"javascript:alert(1)", "", ""};

INSTANTIATE_TEST_SUITE_P(
    Entries, RowMenuActionTest,
    ::testing::Values(
        TActionCase{"OpenLink", Row("https://x.example/a"), kOpenLink, {"https://x.example/a"},
                    {}, "https://x.example/a"},
        TActionCase{"OpenLinkRefused", Row("javascript:void(0)"), kOpenLink, {}, {},
                    "Odkaz nelze otevřít: nepovolený druh adresy (javascript)"},
        TActionCase{"OpenLinkShowsFormatCharacters", Row("https://x.example/\xE2\x80\x8B"),
                    kOpenLink, {"https://x.example/\xE2\x80\x8B"}, {},
                    "https://x.example/<U+200B>"},
        TActionCase{"CopyLink", Row("https://x.example/a"), kCopyLink, {},
                    {"https://x.example/a"}, "before"},
        TActionCase{"CopyRowText", Row("https://x.example/a"), kCopyText, {},
                    {"Title\tWords\thttps://x.example/a\tMon, 04 Jan 2027 10:00:00 +0100"},
                    "before"},
        TActionCase{"OpenEnclosure", Row("https://x.example/a", {kBare, kAudio}),
                    {TRowAction::OpenEnclosure, "", 1}, {"https://cdn.example/e1.mp3"}, {},
                    "https://cdn.example/e1.mp3"},
        TActionCase{"OpenRelativeEnclosureRefused", Row("https://x.example/a", {kRelative}),
                    {TRowAction::OpenEnclosure, "", 0}, {}, {},
                    "Odkaz nelze otevřít: relativní adresa"},
        TActionCase{"OpenScriptEnclosureRefused", Row("https://x.example/a", {kScript}),
                    {TRowAction::OpenEnclosure, "", 0}, {}, {},
                    "Odkaz nelze otevřít: nepovolený druh adresy (javascript)"},
        TActionCase{"CopyEnclosureAddress", Row("https://x.example/a", {kAudio, kBare}),
                    {TRowAction::CopyEnclosureAddress, "", 1}, {},
                    {"https://cdn.example/files/notes.pdf?x=1"}, "before"},
        TActionCase{"EnclosureThatIsGoneDoesNothing", Row("https://x.example/a", {kAudio}),
                    {TRowAction::OpenEnclosure, "", 1}, {}, {}, "before"},
        TActionCase{"DisabledDoesNothing", Row("https://x.example/a"),
                    {TRowAction::OpenLink, "", -1, false}, {}, {}, "before"},
        TActionCase{"SeparatorDoesNothing", Row("https://x.example/a"), kSeparator, {}, {},
                    "before"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RowMenu, ARowThatIsGoneHasNoEntriesAndDoesNothing)
{
    TFakeReaderWindow window;
    TFeedReader reader(window);
    window.AppendRow(Row("https://x.example/a"), {});
    EXPECT_TRUE(reader.RowMenu(1).empty());
    EXPECT_TRUE(reader.RowMenu(-1).empty());
    EXPECT_EQ(reader.RowMenu(0), (TEntries{kOpenLink, kCopyLink, kCopyText}));
    reader.RunRowMenuEntry(1, kOpenLink);
    reader.RunRowMenuEntry(-1, kCopyLink);
    EXPECT_TRUE(window.Opened.empty());
    EXPECT_TRUE(window.Copied.empty());
}

TEST(RowMenu, KeysOpenTheMenuOfTheRowEnterOpens)
{
    TFakeReaderWindow window;
    TFeedReader reader(window);
    EXPECT_EQ(reader.KeyMenuRow(), -1);
    for (int i = 0; i < 3; ++i)
        window.AppendRow(Row("https://x.example/"), {});
    EXPECT_EQ(reader.KeyMenuRow(), 0);
    window.Selected = 2;
    EXPECT_EQ(reader.KeyMenuRow(), 2);
    window.Focused = 1;
    EXPECT_EQ(reader.KeyMenuRow(), 1);
}

TEST(RowSelection, StatusBarNamesTheSelectedRowsEnclosures)
{
    TFakeReaderWindow window;
    TFeedReader reader(window);
    window.AppendRow(Row("https://x.example/"), {});
    window.AppendRow(Row("https://x.example/", {kAudio}), {});
    window.AppendRow(Row("https://x.example/", {kAudio, kBare}), {});
    window.SetStatus("Kept");
    window.Selected = 0;
    reader.RowSelectionChanged();
    EXPECT_EQ(window.Status, "Kept") << "a row without enclosures leaves another text alone";
    window.Selected = 1;
    reader.RowSelectionChanged();
    EXPECT_EQ(window.Status, "Příloha: audio/mpeg, 14,6 MB");
    window.Selected = 2;
    reader.RowSelectionChanged();
    EXPECT_EQ(window.Status, "Přílohy: audio/mpeg, 14,6 MB; notes.pdf");
    window.Selected = 0;
    reader.RowSelectionChanged();
    EXPECT_EQ(window.Status, "") << "the enclosures of the row left are no longer shown";
    window.Selected = 1;
    reader.RowSelectionChanged();
    window.Selected = -1;
    reader.RowSelectionChanged();
    EXPECT_EQ(window.Status, "");
}

TEST(RowSelection, AnOpenedLinkIsNotClearedByTheNextSelection)
{
    TFakeReaderWindow window;
    TFeedReader reader(window);
    window.AppendRow(Row("https://x.example/plain"), {});
    window.AppendRow(Row("https://x.example/a", {kAudio}), {});
    window.Selected = window.Focused = 1;
    reader.RowSelectionChanged();
    reader.OpenChosenLink();
    EXPECT_EQ(window.Status, "https://x.example/a");
    window.Selected = window.Focused = 0;
    reader.RowSelectionChanged();
    EXPECT_EQ(window.Status, "https://x.example/a");
}

// A listed feed whose last item has an enclosure: the rows hold the enclosures absolute, the
// title's tooltip names them, and the selected last row's are in the status bar.
TEST(RowSelection, AfterAListingTheLastRowsEnclosuresShow)
{
    testsupport::TTestHttpServer server;
    server.ServeBody("/feeds/podcast.xml",
                     "<rss><channel><title>c</title><item><title>e</title>"
                     "<enclosure url=\"media/e1.mp3\" length=\"15309312\" type=\"audio/mpeg\"/>"
                     "</item></channel></rss>");
    testsupport::TScratchDirectory work;
    TFakeReaderWindow window;
    TFeedReader reader(window, work.Path());
    reader.Start();
    window.Address = server.Url("/feeds/podcast.xml");
    reader.FetchAndList();
    ASSERT_TRUE(window.Errors.empty()) << window.Errors.front().Text;
    ASSERT_EQ(window.Rows.size(), 2u);
    const std::vector<TEnclosure> expected = {
        {server.Url("/feeds/media/e1.mp3"), "audio/mpeg", "15309312"}};
    EXPECT_EQ(window.Rows[1].Enclosures, expected);
    EXPECT_EQ(window.Tips[1][0],
              "e\nPříloha: audio/mpeg, 14,6 MB – " + server.Url("/feeds/media/e1.mp3"));
    EXPECT_EQ(window.Status, "Příloha: audio/mpeg, 14,6 MB");
}

} // namespace
} // namespace pelmora
