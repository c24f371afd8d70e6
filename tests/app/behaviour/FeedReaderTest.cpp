// The window's behaviour against a fake window: the start state, OK's steps and messages with
// file:// feeds and the loopback server, cancel and close while a fetch runs, the double-click's
// row and link, the clock lines and the error box's text.
#include "FakeReaderWindow.h"

#include "app/behaviour/FeedReader.h"
#include "feed/StartLink.h"
#include "platform/Exceptions.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pelmora {
namespace {

using testapp::TFakeReaderWindow;
using testsupport::SamplePath;
using testsupport::TPacing;
using testsupport::TRefusingPort;
using testsupport::TScratchDirectory;
using testsupport::TTestHttpServer;
using TRows = std::vector<TFeedRow>;

const TRows kAuthorRows = {
    {"Autor:", "T\xC3\xBDm Pelmora", "mailto:pelmora@example.org", "2006.1.12"}};

// rss2-windows-1250.xml as a reader sees it, in UTF-8.
const TRows kWindows1250ShownRows = {
    {"Zprávy z Pelmory", "Ukázkový kanál v kódování windows-1250", "https://example.org/zpravy/",
     ""},
    {"Příliš žluťoučký kůň úpěl ďábelské ódy",
     "Věta, která obsahuje všechna česká písmena s háčky a čárkami.",
     "https://example.org/zpravy/kun", "Čt, 05 Bře 2026 09:15:00 +0100"},
    {"Šťastné řešení čtečky", "Čeština se čte správně: ě š č ř ž ý á í é ú ů ť ď ň.",
     "https://example.org/zpravy/ctecka", "Pá, 06 Bře 2026 18:00:00 +0100"},
};

const std::string kHtmlPage =
    "<!DOCTYPE html>\n<html><head><title>We're sorry</title></head>\n"
    "<body><p>The page is gone.</p></body></html>\n";

// A blog's home page naming three feeds: relative (the port kept), absolute-path, and a JSON
// feed passed over.
const std::string kBlogPage =
    "<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>Blog</title>\n"
    "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Články\" href=\"feed.xml\">\n"
    "<link rel=\"alternate\" type=\"application/feed+json\" href=\"feed.json\">\n"
    "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/atom.xml?a=1&amp;b=2\">\n"
    "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Komentáře\" "
    "href=\"comments/\">\n</head><body><p>Hello</p></body></html>\n";

const std::string kNoFeed(kNoFeedText);
const std::string kEmptyFeed(kEmptyFeedText);
const std::string kEmptyDocument(kEmptyDocumentText);

// The loopback server every case shares; slow answers so that the fetch runs the pump.
TTestHttpServer& Server()
{
    static TTestHttpServer* server = [] {
        auto* s = new TTestHttpServer;
        const std::string rss2 = testsupport::SampleBytes("rss2-utf8.xml");
        s->ServePaced("/rss2.xml", rss2, TPacing{rss2.size() / 4 + 1, 60, false});
        s->ServeBody("/page.html", kHtmlPage);
        s->ServeBody("/empty.xml", "");
        s->ServeBody("/broken.xml", "<rss><![CDATA[x");
        s->ServeBody("/no-entries.xml", "<rss version=\"2.0\"></rss>");
        s->ServeBody("/channel-only.xml", "<rss><channel><title>quiet</title></channel></rss>");
        s->ServeBody("/atom-no-entries.xml", "<feed xmlns=\"http://www.w3.org/2005/Atom\"/>");
        s->ServeBody("/gone.xml", "<rss/>", 404);
        s->ServeBody("/blog/", kBlogPage);
        s->ServeBody("/gone-page.html", "<html><head><link rel=alternate "
                                        "type=application/rss+xml href=gone.xml></head>");
        s->ServeBody("/blog/feed.xml", rss2);
        s->ServeBody("/one.html", "<html><head><link rel=alternate type=application/rss+xml "
                                  "href=/channel-only.xml></head></html>");
        s->ServeWithLogin("/private.xml", rss2, "reader", "s3cret");
        // Never ends, at 640 bytes a second: a cancel that failed ends in an error after 30 s.
        s->ServeEndless("/endless.xml", "<rss><channel>", 64, 100);
        s->ServeRedirect("/moved.xml", "/feeds/relative.xml", 301);
        s->ServeBody("/feeds/relative.xml",
                     "<rss><channel><link>./</link><item><link>item.html</link></item>"
                     "</channel></rss>");
        return s;
    }();
    return *server;
}

// The sample's file:// address, made as the program makes one from a path.
std::string FileAddress(const std::string& sample)
{
    return AddressFromLink(SamplePath(sample), WorkingFolder());
}

class FeedReaderFixture : public ::testing::Test {
protected:
    FeedReaderFixture() : Reader(Window, Folder.Path()) { Reader.Start(); }

    void PressOk(const std::string& address)
    {
        Window.Address = address;
        Reader.FetchAndList();
    }

    // What the fetches left in the work folder.
    std::set<std::string> Left() const { return Folder.Entries(); }

    TScratchDirectory Folder;
    TFakeReaderWindow Window;
    TFeedReader Reader;
};

TEST_F(FeedReaderFixture, StartsWithDefaultsAndAuthorRow)
{
    ASSERT_EQ(Window.Addresses.size(), 2u);
    EXPECT_EQ(Window.Addresses[0], "http://www.novinky.cz/index2.php?option=com_rss");
    EXPECT_EQ(Window.Addresses[1], "http://www.idnes.cz/XML/macro/rss20.xml");
    EXPECT_EQ(Window.ShownAddress, 0);
    EXPECT_EQ(Window.Address, Window.Addresses[0]);
    EXPECT_EQ(Window.Rows, kAuthorRows);
    EXPECT_TRUE(Window.StatusTexts.empty());
    EXPECT_EQ(Window.ClockWrites, 0);
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(Reader.Parser().CrLfInAsString());
    EXPECT_EQ(Reader.Parser().Root()->Count(), 0);
    // Typing right after start goes into the address box; the columns are the form's.
    EXPECT_EQ(Window.AddressFocused, 1);
    EXPECT_EQ(Window.Widths, (TColumnWidths{250, 200, 50, 150}));
    EXPECT_EQ(Window.Tips, std::vector<TRowToolTips>{ShownToolTips(kAuthorRows[0])});
}

TEST_F(FeedReaderFixture, PageFeedsGoAboveTheDefaultsWithTheFirstShown)
{
    PressOk(Server().Url("/blog/"));
    ASSERT_TRUE(Window.Errors.empty()) << Window.Errors.front().Text;

    const std::vector<std::string> addresses = {
        Server().Url("/blog/feed.xml"), Server().Url("/atom.xml?a=1&b=2"),
        Server().Url("/blog/comments/"), kDefaultAddresses[0], kDefaultAddresses[1]};
    EXPECT_EQ(Window.Addresses, addresses);
    EXPECT_EQ(Window.AddressTitles,
              (std::vector<std::string>{"Články", "", "Komentáře", "", ""}));
    EXPECT_EQ(Window.ShownAddress, 0);
    EXPECT_EQ(Window.Address, Server().Url("/blog/feed.xml"));

    // A feed of its own leaves the list as the page made it.
    PressOk(Server().Url("/rss2.xml"));
    EXPECT_EQ(Window.Addresses, addresses);
    EXPECT_EQ(Window.Status, "");
}

TEST_F(FeedReaderFixture, FocusAddressPutsTheFocusInTheBoxEachTime)
{
    Reader.FocusAddress();
    Reader.FocusAddress();
    EXPECT_EQ(Window.AddressFocused, 3);
    EXPECT_TRUE(Window.Errors.empty());
}

struct TListingCase {
    const char* Name;
    std::string Address;
    TRows Rows;
    std::string Status; // what the status bar says afterwards
};

void PrintTo(const TListingCase& listing, std::ostream* out)
{
    *out << listing.Name;
}

class FeedReaderListing : public FeedReaderFixture,
                          public ::testing::WithParamInterface<TListingCase> {};

TEST_P(FeedReaderListing, ListsTheRowsSelectsTheLastAndCleansUp)
{
    const TListingCase& listing = GetParam();
    PressOk(listing.Address);
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front().Text;
    EXPECT_EQ(Window.Rows, listing.Rows);
    // Every cell's tooltip holds its whole text, the date's its local time too.
    ASSERT_EQ(Window.Tips.size(), listing.Rows.size());
    for (size_t row = 0; row < listing.Rows.size(); ++row)
        EXPECT_EQ(Window.Tips[row], ShownToolTips(listing.Rows[row])) << "row " << row;
    EXPECT_EQ(Window.Status, listing.Status);
    // The last row ends selected, and no row holds the focus.
    EXPECT_EQ(Window.Selected, int(listing.Rows.size()) - 1);
    EXPECT_EQ(Window.Focused, -1);
    EXPECT_FALSE(Window.Busy);
    EXPECT_FALSE(Window.Blocked);
    EXPECT_EQ(Left(), std::set<std::string>{});
    EXPECT_FALSE(Reader.FetchRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, FeedReaderListing,
    ::testing::Values(
        TListingCase{"Rss2OverHttp", Server().Url("/rss2.xml"), testsupport::kRss2Rows, ""},
        TListingCase{"Rss1File", FileAddress("rss1.xml"), testsupport::kRss1Rows, ""},
        TListingCase{"DoctypeFile", FileAddress("doctype.xml"), testsupport::kDoctypeRows, ""},
        TListingCase{"AtomFile", FileAddress("atom.xml"), testsupport::kAtomShownRows, ""},
        TListingCase{"Windows1250File", FileAddress("rss2-windows-1250.xml"),
                     kWindows1250ShownRows, ""},
        // A page is no feed: its head and body are no entries, and no error either.
        TListingCase{"PageThatIsNoFeed", Server().Url("/page.html"), {}, kNoFeed},
        TListingCase{"EmptyBody", Server().Url("/empty.xml"), {}, kEmptyDocument},
        // A feed without entries is no error: the rows it has, and a word in the status bar.
        TListingCase{"FeedWithoutChildren", Server().Url("/no-entries.xml"), {}, kEmptyFeed},
        TListingCase{"ChannelWithoutItems", Server().Url("/channel-only.xml"),
                     {{"quiet", "", "", ""}}, kEmptyFeed},
        TListingCase{"AtomWithoutEntries", Server().Url("/atom-no-entries.xml"),
                     {{"", "", "", ""}}, kEmptyFeed},
        // A page that names feeds stands for the first; the status says how many there were.
        TListingCase{"PageWithThreeFeeds", Server().Url("/blog/"), testsupport::kRss2Rows,
                     "Na stránce nalezeny 3 kanály; zobrazen první."},
        TListingCase{"PageWithOneFeedWithoutItems", Server().Url("/one.html"),
                     {{"quiet", "", "", ""}},
                     "Na stránce nalezen 1 kanál; zobrazen. " + kEmptyFeed},
        TListingCase{"LoginInTheAddress",
                     "http://reader:s3cret@127.0.0.1:" + std::to_string(Server().Port())
                         + "/private.xml",
                     testsupport::kRss2Rows, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FeedReaderFixture, FetchRunsTheEventsBusyAndBlockedAndCountsTheBytes)
{
    PressOk(Server().Url("/rss2.xml"));
    ASSERT_FALSE(Window.BusyWhilePumping.empty());
    EXPECT_EQ(Window.BusyWhilePumping, std::vector<bool>(Window.BusyWhilePumping.size(), true));
    EXPECT_EQ(Window.BlockedWhilePumping,
              std::vector<bool>(Window.BlockedWhilePumping.size(), true));
    ASSERT_GE(Window.StatusTexts.size(), 2u);
    EXPECT_EQ(Window.StatusTexts.front().rfind("Stahuji: ", 0), 0u) << Window.StatusTexts[0];
    // A completed fetch leaves no count behind.
    EXPECT_EQ(Window.StatusTexts.back(), "");
}

// What the user types into the box, and the address fetched (and put back into the box).
struct TTypedCase {
    const char* Name;
    std::string Typed;
    std::string Address;
    TRows Rows;
};

void PrintTo(const TTypedCase& typed, std::ostream* out)
{
    *out << typed.Name;
}

class FeedReaderTyped : public FeedReaderFixture,
                        public ::testing::WithParamInterface<TTypedCase> {};

TEST_P(FeedReaderTyped, TheTypedAddressIsReadAsTheCommandLineReadsIt)
{
    const TTypedCase& typed = GetParam();
    PressOk(typed.Typed);
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front().Text;
    EXPECT_EQ(Window.Rows, typed.Rows);
    EXPECT_EQ(Window.Address, typed.Address);
}

// The sample's path as a user types it: absolute, on Windows with its drive.
std::string TypedPath(const std::string& sample)
{
    return std::filesystem::absolute(SamplePath(sample)).string();
}

// The server's address without its "http://".
std::string HostAndPath(const std::string& path)
{
    return Server().Url(path).substr(std::string("http://").size());
}

INSTANTIATE_TEST_SUITE_P(
    Typed, FeedReaderTyped,
    ::testing::Values(
        TTypedCase{"AsTyped", Server().Url("/rss2.xml"), Server().Url("/rss2.xml"),
                   testsupport::kRss2Rows},
        TTypedCase{"BlanksAround", " \t" + Server().Url("/rss2.xml") + "  \n",
                   Server().Url("/rss2.xml"), testsupport::kRss2Rows},
        TTypedCase{"FeedLink", "feed://" + HostAndPath("/rss2.xml"), Server().Url("/rss2.xml"),
                   testsupport::kRss2Rows},
        TTypedCase{"FeedThenHost", "feed:" + HostAndPath("/rss2.xml"),
                   Server().Url("/rss2.xml"), testsupport::kRss2Rows},
        TTypedCase{"LocalPath", TypedPath("rss1.xml"), FileAddress("rss1.xml"),
                   testsupport::kRss1Rows},
        TTypedCase{"LocalPathWithBlanksAround", "  " + TypedPath("atom.xml") + " ",
                   FileAddress("atom.xml"), testsupport::kAtomShownRows}),
    [](const auto& info) { return std::string(info.param.Name); });

#ifndef _WIN32
// "~/" is the user's home, as a shell would expand it on the command line.
TEST_F(FeedReaderFixture, TypedHomePathIsTheFileInTheHomeFolder)
{
    const TScratchDirectory home;
    home.Write("rss1.xml", testsupport::SampleBytes("rss1.xml"));
    const char* const previous = std::getenv("HOME");
    const std::string saved = previous ? previous : "";
    setenv("HOME", home.Path().c_str(), 1);
    PressOk("~/rss1.xml");
    if (previous)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front().Text;
    EXPECT_EQ(Window.Rows, testsupport::kRss1Rows);
    EXPECT_EQ(Window.Address, AddressFromLink(home.Path() + "/rss1.xml", "/"));
}
#endif

struct TFailureCase {
    const char* Name;
    std::string Address;
    std::string Shown;  // the error box's text
    std::string Status; // the status bar's, while the box shows and afterwards
    bool ListCleared;
    bool WorkFileLeft;
};

void PrintTo(const TFailureCase& failure, std::ostream* out)
{
    *out << failure.Name;
}

class FeedReaderFailure : public FeedReaderFixture,
                          public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(FeedReaderFailure, ShowsTheMessageWithTheCursorBackAndTheReasonInTheStatus)
{
    const TFailureCase& failure = GetParam();
    PressOk(failure.Address);
    ASSERT_EQ(Window.Errors.size(), 1u);
    EXPECT_EQ(Window.Errors[0].Text, failure.Shown);
    EXPECT_FALSE(Window.Errors[0].Busy);
    EXPECT_FALSE(Window.Errors[0].Blocked);
    EXPECT_EQ(Window.Errors[0].Status, failure.Status);
    EXPECT_EQ(Window.Status, failure.Status);
    EXPECT_EQ(Window.Rows, failure.ListCleared ? TRows{} : kAuthorRows);
    EXPECT_EQ(Left(), failure.WorkFileLeft ? std::set<std::string>{"local.xml"}
                                           : std::set<std::string>{});
    EXPECT_FALSE(Window.Busy);
    EXPECT_FALSE(Window.Blocked);

    // The window goes on: the next fetch that completes lists, clears the reason and removes
    // what the failed one left.
    Window.Errors.clear();
    PressOk(FileAddress("rss1.xml"));
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_EQ(Window.Rows, testsupport::kRss1Rows);
    EXPECT_EQ(Window.Status, "");
    EXPECT_EQ(Left(), std::set<std::string>{});
}

const TRefusingPort& Refusing()
{
    static const TRefusingPort* port = new TRefusingPort;
    return *port;
}

INSTANTIATE_TEST_SUITE_P(
    Fetches, FeedReaderFailure,
    ::testing::Values(
        TFailureCase{"NotFound", Server().Url("/gone.xml"), "Chyba připojení!!",
                     "Server odpověděl: 404 Not Found", false, false},
        TFailureCase{"RefusedPort",
                     "http://127.0.0.1:" + std::to_string(Refusing().Port()) + "/feed.xml",
                     "Chyba připojení!!", "Server odmítl spojení", false, false},
        TFailureCase{"LoginMissing", Server().Url("/private.xml"), "Chyba připojení!!",
                     "Server vyžaduje přihlášení", false, false},
        TFailureCase{"LoginWrong",
                     "http://reader:wrong@127.0.0.1:" + std::to_string(Server().Port())
                         + "/private.xml",
                     "Chyba připojení!!", "Server vyžaduje přihlášení", false, false},
        // The page's feed cannot be fetched: the page itself is not left behind.
        TFailureCase{"PageFeedGone",
                     Server().Url("/gone-page.html"), "Chyba připojení!!",
                     "Server odpověděl: 404 Not Found", false, false},
        TFailureCase{"SchemeNotFetched", "gopher://127.0.0.1/feed.xml", "Chyba připojení!!",
                     "Nepodporovaná adresa", false, false},
        TFailureCase{"NoSuchFile", FileAddress("no-such-feed.xml"), "Chyba připojení!!",
                     "Soubor nenalezen", false, false},
        TFailureCase{"FolderAsSource", FileAddress(""), "Chyba připojení!!",
                     "Zdroj není obyčejný soubor", false, false},
        // The load's error: the list is cleared and the work file stays for the next run.
        TFailureCase{"UnterminatedCdata", Server().Url("/broken.xml"),
                     "Unterminated CDATA section on line 1.", "", true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FeedReaderFixture, EscapeCancelsTheRunningFetch)
{
    int pumps = 0;
    Window.OnPump = [&] {
        if (++pumps == 5)
            Reader.CancelFetch();
    };
    PressOk(Server().Url("/endless.xml"));
    EXPECT_EQ(pumps, 5);
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_EQ(Window.Status, "Zrušeno");
    EXPECT_EQ(Window.Rows, kAuthorRows);
    EXPECT_FALSE(Window.Busy);
    EXPECT_FALSE(Window.Blocked);
    // No partial download, no work file, no lock.
    EXPECT_EQ(Left(), std::set<std::string>{});
    EXPECT_TRUE(Window.Posted.empty());
    EXPECT_EQ(Window.Closes, 0);

    // The cancel was that fetch's: the next one lists.
    Window.OnPump = nullptr;
    PressOk(Server().Url("/rss2.xml"));
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_EQ(Window.Rows, testsupport::kRss2Rows);
}

TEST_F(FeedReaderFixture, CloseWhileFetchingCancelsAndClosesOnceUnwound)
{
    std::optional<bool> closeAtOnce;
    int pumps = 0;
    Window.OnPump = [&] {
        if (++pumps == 3)
            closeAtOnce = Reader.AskClose();
    };
    PressOk(Server().Url("/endless.xml"));
    ASSERT_TRUE(closeAtOnce.has_value());
    EXPECT_FALSE(*closeAtOnce);
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(Window.Status, "Zrušeno");
    EXPECT_TRUE(Window.Errors.empty());
    // Never closed under the running handler: once the loop is back.
    EXPECT_EQ(Window.Closes, 0);
    Window.RunPosted();
    EXPECT_EQ(Window.Closes, 1);
    EXPECT_TRUE(Reader.AskClose());
}

TEST_F(FeedReaderFixture, OkWhileFetchingStartsNothing)
{
    const size_t before = Server().Requests().size();
    bool nested = false;
    Window.OnPump = [&] {
        if (nested)
            return;
        nested = true;
        Window.Address = FileAddress("rss1.xml");
        Reader.FetchAndList();
    };
    PressOk(Server().Url("/rss2.xml"));
    EXPECT_TRUE(nested);
    EXPECT_EQ(Server().Requests().size(), before + 1);
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_EQ(Window.Rows, testsupport::kRss2Rows);
    EXPECT_TRUE(Window.Posted.empty());
}

TEST_F(FeedReaderFixture, OpenAtStartFetchesOnceTheLoopRuns)
{
    const std::string address = FileAddress("atom.xml");
    Reader.OpenAtStart(address);
    // In the box at once; fetched once the event loop runs.
    EXPECT_EQ(Window.Address, address);
    EXPECT_EQ(Window.Rows, kAuthorRows);
    Window.RunPosted();
    EXPECT_EQ(Window.Rows, testsupport::kAtomShownRows);
    EXPECT_EQ(Window.Addresses.size(), 2u);
    EXPECT_TRUE(Window.Errors.empty());
}

struct TLinkRowCase {
    const char* Name;
    int Rows;
    int Selected;
    int Focused;
    int Opened; // the row whose link opens, -1 none
};

void PrintTo(const TLinkRowCase& link, std::ostream* out)
{
    *out << link.Name;
}

class FeedReaderLinkRow : public FeedReaderFixture,
                          public ::testing::WithParamInterface<TLinkRowCase> {};

TEST_P(FeedReaderLinkRow, DoubleClickShowsAndOpensTheChosenRowsLink)
{
    const TLinkRowCase& link = GetParam();
    Window.ClearRows();
    for (int row = 0; row < link.Rows; ++row)
        Window.Rows.push_back({"", "", "https://example.org/" + std::to_string(row), ""});
    Window.Selected = link.Selected;
    Window.Focused = link.Focused;
    Reader.OpenChosenLink();
    if (link.Opened < 0) {
        EXPECT_TRUE(Window.Opened.empty());
        EXPECT_TRUE(Window.StatusTexts.empty());
        return;
    }
    const std::string expected = "https://example.org/" + std::to_string(link.Opened);
    EXPECT_EQ(Window.Status, expected);
    EXPECT_EQ(Window.Opened, std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FeedReaderLinkRow,
    ::testing::Values(TLinkRowCase{"EmptyList", 0, -1, -1, -1},
                      TLinkRowCase{"NoneSelected", 3, -1, -1, 0},
                      TLinkRowCase{"FocusWithoutSelection", 3, -1, 2, 0},
                      TLinkRowCase{"SelectedAndFocused", 3, 1, 1, 1},
                      // The list's selection and focus apart: the focused row decides.
                      TLinkRowCase{"FocusElsewhere", 3, 1, 2, 2},
                      // Right after a listing: the last row selected, none focused.
                      TLinkRowCase{"SelectedWithoutFocus", 3, 2, -1, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FeedReaderFixture, RelativeLinksAreListedAndOpenedAbsolute)
{
    PressOk(Server().Url("/moved.xml"));
    ASSERT_TRUE(Window.Errors.empty()) << Window.Errors.front().Text;
    ASSERT_EQ(Window.Rows.size(), 2u);
    EXPECT_EQ(Window.Rows[0].Link, Server().Url("/feeds/"));
    EXPECT_EQ(Window.Rows[1].Link, Server().Url("/feeds/item.html"));

    Reader.OpenChosenLink();

    EXPECT_EQ(Window.Opened, std::vector<std::string>{Server().Url("/feeds/item.html")});
}

TEST_F(FeedReaderFixture, LinksPasswordIsHiddenInTheStatusAndTheLinkOpenedWhole)
{
    Window.ClearRows();
    Window.Rows.push_back({"", "", "https://reader:s3cret@example.org/a", ""});
    Reader.OpenChosenLink();
    EXPECT_EQ(Window.Status, "https://reader:***@example.org/a");
    EXPECT_EQ(Window.Opened, std::vector<std::string>{"https://reader:s3cret@example.org/a"});
}

TEST_F(FeedReaderFixture, AuthorRowsMailLinkIsShownAndOpened)
{
    Reader.OpenChosenLink();
    EXPECT_EQ(Window.Status, "mailto:pelmora@example.org");
    EXPECT_EQ(Window.Opened, std::vector<std::string>{"mailto:pelmora@example.org"});
}

struct TLinkStatusCase {
    const char* Name;
    std::string Link;
    std::string Status; // the status bar's text after the double-click
    bool Opened;
};

void PrintTo(const TLinkStatusCase& link, std::ostream* out)
{
    *out << link.Name;
}

class FeedReaderLinkStatus : public FeedReaderFixture,
                             public ::testing::WithParamInterface<TLinkStatusCase> {};

TEST_P(FeedReaderLinkStatus, TheStatusShowsTheOpenedLinkOrWhyItIsNotOpened)
{
    const TLinkStatusCase& link = GetParam();
    Window.Rows = {{"", "", link.Link, ""}};
    Reader.OpenChosenLink();
    EXPECT_EQ(Window.StatusTexts, std::vector<std::string>{link.Status});
    EXPECT_EQ(Window.Opened, link.Opened ? std::vector<std::string>{link.Link}
                                         : std::vector<std::string>{});
}

const std::string kRefused = "Odkaz nelze otevřít: ";

INSTANTIATE_TEST_SUITE_P(
    Links, FeedReaderLinkStatus,
    ::testing::Values(
        TLinkStatusCase{"Web", "https://example.org/a", "https://example.org/a", true},
        TLinkStatusCase{"Mail", "mailto:a@example.org?subject=x", "mailto:a@example.org?subject=x",
                        true},
        // What opens is the link itself; what is shown names its invisible characters.
        TLinkStatusCase{"OverrideShown", "https://example.org/\xE2\x80\xAEtxt.exe",
                        "https://example.org/<U+202E>txt.exe", true},
        TLinkStatusCase{"HangulFillerShown", "https://example.org/\xE3\x85\xA4",
                        "https://example.org/<U+3164>", true},
        TLinkStatusCase{"Relative", "/news/1.html", kRefused + "relativní adresa", false},
        TLinkStatusCase{"RelativeName", "news.html", kRefused + "relativní adresa", false},
        TLinkStatusCase{"Javascript", "javascript:alert(1)",
                        kRefused + "nepovolený druh adresy (javascript)", false},
        TLinkStatusCase{"FileWithAnOverride", "file:///tmp/\xE2\x80\xAEtxt.exe",
                        kRefused + "nepovolený druh adresy (file)", false},
        TLinkStatusCase{"SchemeInCapitals", "DATA:text/html,x",
                        kRefused + "nepovolený druh adresy (data)", false},
        TLinkStatusCase{"MailWithAttachment", "mailto:a@example.org?attach=/etc/passwd",
                        kRefused + "e-mail s přílohou", false},
        TLinkStatusCase{"MailWithInsertEncoded", "mailto:a@example.org?%69nsert=/etc/passwd",
                        kRefused + "e-mail s přílohou", false},
        TLinkStatusCase{"Empty", "", kRefused + "prázdná adresa", false},
        TLinkStatusCase{"Blank", "https://example.org/a b",
                        kRefused + "adresa obsahuje mezery nebo řídicí znaky", false},
        TLinkStatusCase{"LineBreak", "https://example.org/\r\nfile:///etc",
                        kRefused + "adresa obsahuje mezery nebo řídicí znaky", false},
        TLinkStatusCase{"TooLong", "https://example.org/" + std::string(8192, 'a'),
                        kRefused + "příliš dlouhá adresa", false}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TErrorTextCase {
    const char* Name;
    const char* Message;
    const char* Shown;
};

void PrintTo(const TErrorTextCase& error, std::ostream* out)
{
    *out << error.Name;
}

class FeedReaderErrorText : public FeedReaderFixture,
                            public ::testing::WithParamInterface<TErrorTextCase> {};

TEST_P(FeedReaderErrorText, ExceptionFromAHandlerReachesTheErrorBox)
{
    const TErrorTextCase& error = GetParam();
    Window.OnOpen = [&] { throw Exception(error.Message); };
    Reader.OpenChosenLink();
    ASSERT_EQ(Window.Errors.size(), 1u);
    EXPECT_EQ(Window.Errors[0].Text, error.Shown);
    // The window goes on with the next event.
    Window.OnOpen = nullptr;
    Reader.OpenChosenLink();
    EXPECT_EQ(Window.Opened.size(), 2u);
    EXPECT_EQ(Window.Errors.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FeedReaderErrorText,
    ::testing::Values(
        TErrorTextCase{"LetterGetsAFullStop", "Opener failed", "Opener failed."},
        TErrorTextCase{"DigitGetsAFullStop", "Error 42", "Error 42."},
        TErrorTextCase{"SlashSortsAfterTheStop", "Cannot open /tmp/", "Cannot open /tmp/."},
        TErrorTextCase{"CzechLetterAtTheEnd", "Soubor chybně uložen", "Soubor chybně uložen."},
        TErrorTextCase{"LetterBeyondAsciiLast", "Chyba: ž", "Chyba: ž."},
        TErrorTextCase{"FullStopStaysSingle", "Done.", "Done."},
        TErrorTextCase{"ExclamationKept", "Chyba připojení!!", "Chyba připojení!!"},
        TErrorTextCase{"BracketKept", "List index out of bounds (0)",
                       "List index out of bounds (0)"},
        TErrorTextCase{"CommaKept", "One, two,", "One, two,"},
        TErrorTextCase{"HyphenKept", "Stahuji -", "Stahuji -"},
        TErrorTextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FeedReaderFixture, ClockLinesComeFromOneReadingOfTheInjectedClock)
{
    using namespace std::chrono;
    int readings = 0;
    Reader.SetClock([&readings] {
        ++readings;
        return sys_days(2025y / December / 21) + 13h + 5min + 9s + seconds(readings - 1);
    });
    Reader.ShowTime();
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(Window.Lines.Date, "Datum: 21-12-2025");
    EXPECT_EQ(Window.Lines.Clock, "CET: 14:5:9. - GMT: 13:5:9. - ET: 8:5:9.");
    Reader.ShowTime();
    EXPECT_EQ(readings, 2);
    EXPECT_EQ(Window.Lines.Clock, "CET: 14:5:10. - GMT: 13:5:10. - ET: 8:5:10.");
    EXPECT_EQ(Window.ClockWrites, 2);
}

struct TStartCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::optional<std::string> Address;
};

void PrintTo(const TStartCase& start, std::ostream* out)
{
    *out << start.Name;
}

class StartAddressTest : public ::testing::TestWithParam<TStartCase> {};

TEST_P(StartAddressTest, TheFirstLinkIsTheAddressFetchedAtStart)
{
    EXPECT_EQ(StartAddress(GetParam().Arguments, "/srv/feeds"), GetParam().Address);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, StartAddressTest,
    ::testing::Values(
        TStartCase{"None", {}, std::nullopt},
        TStartCase{"OnlyOptions", {"--verbose"}, std::nullopt},
        TStartCase{"HttpAddress", {"http://example.org/a.xml"}, "http://example.org/a.xml"},
        TStartCase{"FeedLink", {"feed://example.org/b.xml"}, "http://example.org/b.xml"},
        TStartCase{"RelativePath", {"news/c.xml"}, "file:///srv/feeds/news/c.xml"},
        TStartCase{"SecondLinkIgnored", {"feed:https://example.org/d", "http://other.example/"},
                   "https://example.org/d"},
        TStartCase{"DashNameAfterTheEnd", {"--", "-e.xml"}, "file:///srv/feeds/-e.xml"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
