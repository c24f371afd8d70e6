// The two listing passes over loaded trees: which entries become rows, what the cells hold,
// and how the lookups change the tree.
#include "feed/FeedListing.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/support/SampleFeeds.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelmora {
namespace {

std::unique_ptr<TLumXMLParser> LoadDocument(const std::string& xml)
{
    auto parser = std::make_unique<TLumXMLParser>(nullptr);
    TMemoryStream stream(xml);
    parser->LoadFromStream(stream);
    return parser;
}

std::vector<std::string> ChildNames(const TXMLItem& item)
{
    std::vector<std::string> names;
    for (int i = 0; i < item.Count(); ++i)
        names.emplace_back(item.Items(i)->Name());
    return names;
}

struct TListingCase {
    const char* Name;
    const char* Xml;
    std::vector<TFeedRow> Rows;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TListingCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class ListFeedTest : public ::testing::TestWithParam<TListingCase> {};

TEST_P(ListFeedTest, GivesTheRowsOfBothPasses)
{
    auto parser = LoadDocument(GetParam().Xml);
    EXPECT_EQ(ListFeed(*parser->Root()), GetParam().Rows);
}

const TListingCase kListingCases[] = {
    {"Rss2ThreeItems",
     "<rss><channel><title>C</title><link>cl</link><description>cd</description>"
     "<item><title>A</title><link>al</link><description>ad</description>"
     "<pubDate>d1</pubDate></item>"
     "<item><title>B</title><link>bl</link><description>bd</description>"
     "<pubDate>d2</pubDate></item>"
     "<item><title>C3</title><pubDate>d3</pubDate></item></channel></rss>",
     {{"C", "cd", "cl", ""}, {"A", "ad", "al", "d1"}, {"B", "bd", "bl", "d2"},
      {"C3", "", "", "d3"}}},
    {"Rss1ChannelAndFiveItems",
     "<rdf:RDF><channel><title>ch</title><items><rdf:Seq/></items></channel>"
     "<item><title>1</title></item><item><title>2</title></item>"
     "<item><title>3</title></item><item><title>4</title></item>"
     "<item><title>5</title></item></rdf:RDF>",
     {{"ch", "", "", ""}, {"1", "", "", ""}, {"2", "", "", ""}, {"3", "", "", ""},
      {"4", "", "", ""}, {"5", "", "", ""}}},
    {"Rss1ItemsDatedByDublinCore",
     "<rdf:RDF\nxmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><channel>"
     "<title>ch</title><dc:date>2026-03-01</dc:date></channel>"
     "<item><title>1</title><dc:date>2026-03-02T10:00Z</dc:date></item>"
     "<item><title>2</title><pubDate>Tue, 03 Mar 2026</pubDate><dc:date>no</dc:date></item>"
     "<item><title>3</title></item></rdf:RDF>",
     {{"ch", "", "", "2026-03-01"}, {"1", "", "", "2026-03-02T10:00Z"},
      {"2", "", "", "Tue, 03 Mar 2026"}, {"3", "", "", ""}}},
    {"Rss2ItemsDatedByDublinCore",
     "<rss><channel><title>c</title><pubDate>cd</pubDate>"
     "<item><title>a</title><dc:date>2026-03-02</dc:date></item>"
     "<item><title>b</title><pubDate>p</pubDate><dc:date>not read</dc:date></item>"
     "<item><title>e</title><pubDate></pubDate><DC:DATE>2026-03-04</DC:DATE></item>"
     "</channel></rss>",
     {{"c", "", "", "cd"}, {"a", "", "", "2026-03-02"}, {"b", "", "", "p"},
      {"e", "", "", "2026-03-04"}}},
    {"DoctypeIsLookedThrough",
     "<!DOCTYPE rss><rss><channel><title>T</title><item><title>I</title>"
     "<pubDate>d</pubDate></item></channel></rss>",
     {{"T", "", "", ""}, {"I", "", "", "d"}}},
    {"LowerCaseDoctypeIsLookedThrough",
     "<!doctype rss SYSTEM \"x.dtd\"><rss><channel><title>T</title><item><title>I</title>"
     "</item></channel></rss>",
     {{"T", "", "", ""}, {"I", "", "", ""}}},
    {"DoctypeBeforeAtom",
     "<!DOCTYPE feed><feed><title>F</title><entry><title>E</title></entry></feed>",
     {{"F", "", "", "", TTextKind::Plain, TTextKind::Plain},
      {"E", "", "", "", TTextKind::Plain, TTextKind::Plain}}},
    {"ChannelFoundByNameBehindAnotherElement",
     "<rss><sx:sharing version=\"0.93\"><title>sharing</title></sx:sharing>"
     "<channel><title>c</title><item><title>one</title></item><item><title>two</title>"
     "</item></channel></rss>",
     {{"sharing", "", "", ""}, {"c", "", "", ""}, {"one", "", "", ""}, {"two", "", "", ""}}},
    {"FirstChannelByNameInAnyCase",
     "<rss><x/><CHANNEL><item><title>first</title></item></CHANNEL>"
     "<channel><item><title>second</title></item></channel></rss>",
     {{"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"first", "", "", ""}}},
    {"ItemInOtherCaseIsNotListed",
     "<rss><channel><ITEM><title>upper</title></ITEM><Item><title>mixed</title></Item>"
     "<item><title>exact</title></item><items><title>longer</title></items></channel></rss>",
     {{"", "", "", ""}, {"exact", "", "", ""}}},
    {"ChildNamesInOtherCaseAreFound",
     "<rss><channel><TITLE>ct</TITLE><item><Title>t</Title><DESCRIPTION>d</DESCRIPTION>"
     "<LiNk>l</LiNk><PUBDATE>p</PUBDATE></item></channel></rss>",
     {{"ct", "", "", ""}, {"t", "d", "l", "p"}}},
    {"FirstOfTwoTitles",
     "<rss><channel><title>first</title><title>second</title>"
     "<item><title>one</title><title>two</title></item></channel></rss>",
     {{"first", "", "", ""}, {"one", "", "", ""}}},
    {"AnyOtherDocument",
     "<doc><a><title>a</title><pubDate>not read</pubDate><item><title>in a</title></item></a>"
     "<b><title>b</title></b><item><title>top</title><dc:date>not read</dc:date></item></doc>",
     {{"a", "", "", ""}, {"b", "", "", ""}, {"top", "", "", ""}, {"in a", "", "", ""}}},
    {"OnlyTheFirstChildIsSearchedForItems",
     "<rss><channel><title>c1</title></channel>"
     "<channel><title>c2</title><item><title>hidden</title></item></channel></rss>",
     {{"c1", "", "", ""}, {"c2", "", "", ""}}},
    {"TextIsTakenAsLoaded",
     "<rss><channel><title>decoded &amp;lt; once more<!-- c -->x</title>"
     "<item><description>one<!-- c -->two</description></item></channel></rss>",
     {{"decoded < once more\r\nx", "", "", ""}, {"", "one\r\ntwo", "", ""}}},
};

INSTANTIATE_TEST_SUITE_P(Documents, ListFeedTest, ::testing::ValuesIn(kListingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

constexpr TTextKind kPlain = TTextKind::Plain;
constexpr TTextKind kHtml = TTextKind::Html;

const TListingCase kAtomCases[] = {
    {"FeedRowThenOneRowPerEntry",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>F</title><subtitle>S</subtitle>"
     "<link rel=\"self\" href=\"https://x/feed\"/><link href=\"https://x/\"/>"
     "<updated>U</updated><entry><title>A</title><summary>sa</summary>"
     "<link href=\"https://x/a\"/><updated>ua</updated><published>pa</published></entry>"
     "<entry><title>B</title><content>cb</content><link rel=\"alternate\" href=\"https://x/b\"/>"
     "<published>pb</published></entry></feed>",
     {{"F", "S", "https://x/", "U", kPlain, kPlain}, {"A", "sa", "https://x/a", "ua", kPlain, kPlain},
      {"B", "cb", "https://x/b", "pb", kPlain, kPlain}}},
    {"AlternateLinkWinsOverEarlierOthers",
     "<feed><entry><link rel=\"enclosure\" href=\"e.mp3\"/><link rel=\"related\" href=\"r\"/>"
     "<link rel=\"ALTERNATE\" href=\"alt\"/><link href=\"later\"/></entry></feed>",
     {{"", "", "", "", kPlain, kPlain}, {"", "", "alt", "", kPlain, kPlain}}},
    {"FirstLinkWhenNoneIsAlternate",
     "<feed><entry><link rel=\"related\" href=\"first\"/><link rel=\"via\" href=\"second\"/>"
     "</entry><entry><title>no link</title></entry></feed>",
     {{"", "", "", "", kPlain, kPlain}, {"", "", "first", "", kPlain, kPlain},
      {"no link", "", "", "", kPlain, kPlain}}},
    {"SingleQuotedAttributes",
     "<feed><entry><link rel='alternate' href='https://x/q'/></entry></feed>",
     {{"", "", "", "", kPlain, kPlain}, {"", "", "https://x/q", "", kPlain, kPlain}}},
    {"SummaryWinsOverContent",
     "<feed><entry><content>c</content><summary>s</summary></entry></feed>",
     {{"", "", "", "", kPlain, kPlain}, {"", "s", "", "", kPlain, kPlain}}},
    {"HtmlTextsKeepTheirMarkupWithTheirKind",
     "<feed><title type=\"html\">&lt;b&gt;F&lt;/b&gt;</title>"
     "<entry><title type=\"text\">a &lt; b</title>"
     "<content type=\"html\">&lt;p&gt;x&lt;/p&gt;</content></entry></feed>",
     {{"<b>F</b>", "", "", "", kHtml, kPlain}, {"a < b", "<p>x</p>", "", "", kPlain, kHtml}}},
    {"XhtmlWrittenBackAsMarkup",
     "<feed><entry><summary type=\"xhtml\"><div><p>one</p></div></summary></entry></feed>",
     {{"", "", "", "", kPlain, kPlain},
      {"", "<div>\r\n  <p>\r\n    one\r\n  </p>\r\n</div>\r\n", "", "", kPlain, kHtml}}},
    {"NoEntries", "<feed><title>only the feed</title><id>x</id></feed>",
     {{"only the feed", "", "", "", kPlain, kPlain}}},
    {"EmptyFeedElement", "<feed></feed>", {{"", "", "", "", kPlain, kPlain}}},
    {"EntryNamesAreExact",
     "<feed><Entry><title>no</title></Entry><entry\nxml:base=\"x\"><title>yes</title></entry>"
     "<entries/></feed>",
     {{"", "", "", "", kPlain, kPlain}, {"yes", "", "", "", kPlain, kPlain}}},
    {"PrefixBoundToAtom",
     "<atom:feed xmlns:atom='http://www.w3.org/2005/Atom'><atom:title>P</atom:title>"
     "<atom:link href=\"https://x/\"/><title>unprefixed</title>"
     "<atom:entry><atom:title>E</atom:title></atom:entry></atom:feed>",
     {{"P", "", "https://x/", "", kPlain, kPlain}, {"E", "", "", "", kPlain, kPlain}}},
    {"OtherPrefixedFeedIsNoAtom",
     "<x:feed xmlns:x=\"urn:other\"><x:entry><title>t</title></x:entry></x:feed>",
     {{"t", "", "", ""}}},
};

INSTANTIATE_TEST_SUITE_P(Atom, ListFeedTest, ::testing::ValuesIn(kAtomCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ListFeed, SamplesInMemoryGiveTheirRows)
{
    const std::pair<const char*, const std::vector<TFeedRow>*> samples[] = {
        {"rss2-utf8.xml", &testsupport::kRss2Rows},
        {"rss1.xml", &testsupport::kRss1Rows},
        {"doctype.xml", &testsupport::kDoctypeRows},
        {"atom.xml", &testsupport::kAtomRows},
        {"rss2-windows-1250.xml", &testsupport::kWindows1250Rows},
    };
    for (const auto& [file, rows] : samples) {
        auto parser = LoadDocument(ReadFileBytes(testsupport::SamplePath(file)));
        EXPECT_EQ(ListFeed(*parser->Root()), *rows) << file;
    }
}

TEST(ListFeed, LookupsAppendTheMissingChildrenInLookupOrder)
{
    auto parser = LoadDocument("<rss><channel><title>c</title>"
                               "<item><guid/></item><item><pubDate>p</pubDate><link>l</link>"
                               "</item></channel></rss>");
    TXMLItem& channel = *parser->Root()->Items(0);

    ListFeed(*parser->Root());

    // The channel's own lookups happen in the first pass; the second pass skips what they add.
    EXPECT_EQ(ChildNames(channel),
              (std::vector<std::string>{"title", "item", "item", "description", "link"}));
    EXPECT_EQ(ChildNames(*channel.Items(1)),
              (std::vector<std::string>{"guid", "title", "description", "link", "pubDate"}));
    EXPECT_EQ(ChildNames(*channel.Items(2)),
              (std::vector<std::string>{"pubDate", "link", "title", "description"}));
    EXPECT_EQ(channel.Items(1)->Items(2)->Text(), "");
    EXPECT_EQ(channel.Items(1)->Items(2)->Parser(), parser.get());
    // The document element itself is never looked up.
    EXPECT_EQ(ChildNames(*parser->Root()), (std::vector<std::string>{"channel"}));
}

TEST(ListFeed, NewLookupsAddNothingToTheTree)
{
    auto parser = LoadDocument("<!DOCTYPE rss><rss><sx:sharing/><channel><dc:date>d</dc:date>"
                               "<item><title>t</title></item></channel></rss>");
    TXMLItem& rss = *parser->Root()->Items(0);

    ListFeed(*parser->Root());

    // The first pass reads dates without adding pubDate; dc:date is only looked for.
    EXPECT_EQ(ChildNames(*parser->Root()), (std::vector<std::string>{"rss"}));
    EXPECT_EQ(ChildNames(rss), (std::vector<std::string>{"sx:sharing", "channel"}));
    EXPECT_EQ(ChildNames(*rss.Items(1)),
              (std::vector<std::string>{"dc:date", "item", "title", "description", "link"}));
    EXPECT_EQ(ChildNames(*rss.Items(1)->Items(1)),
              (std::vector<std::string>{"title", "description", "link", "pubDate"}));
}

TEST(ListFeed, AtomListingLeavesTheTreeAsLoaded)
{
    auto parser = LoadDocument("<feed><entry><id>1</id></entry></feed>");

    ListFeed(*parser->Root());

    EXPECT_EQ(ChildNames(*parser->Root()), (std::vector<std::string>{"entry"}));
    EXPECT_EQ(ChildNames(*parser->Root()->Items(0)), (std::vector<std::string>{"id"}));
}

TEST(ListFeed, FirstPassEntriesGetNoDateChild)
{
    auto parser = LoadDocument("<rdf><channel/><item><title>t</title></item></rdf>");

    ListFeed(*parser->Root());

    EXPECT_EQ(ChildNames(*parser->Root()->Items(1)),
              (std::vector<std::string>{"title", "description", "link"}));
}

TEST(ListFeed, AddedChildrenAreReportedAsItemByNameReportsThem)
{
    auto parser = LoadDocument("<rss><channel><title>t</title><description>d</description>"
                               "<link>l</link><item><title>i</title><description>d</description>"
                               "<link>l</link></item></channel></rss>");
    std::vector<TXMLItem*> changed;
    parser->SetXMLItemChanged([&](TObject*, TXMLItem* item) { changed.push_back(item); });
    TXMLItem* item = parser->Root()->Items(0)->Items(3);

    ListFeed(*parser->Root());

    // Only the missing pubDate is created: the item reports the new child, then the child
    // reports its name.
    ASSERT_EQ(item->Count(), 4);
    EXPECT_EQ(changed, (std::vector<TXMLItem*>{item, item->Items(3)}));
}

struct TEmptyCase {
    const char* Name;
    const char* Xml;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TEmptyCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class ListFeedOfChildlessRoot : public ::testing::TestWithParam<TEmptyCase> {};

TEST_P(ListFeedOfChildlessRoot, RaisesTheListIndexErrorForZero)
{
    auto parser = LoadDocument(GetParam().Xml);
    try {
        ListFeed(*parser->Root());
        FAIL() << "no error raised";
    } catch (const EListError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (0)");
    }
}

const TEmptyCase kEmptyCases[] = {
    {"EmptyDocument", ""},
    {"ElementWithoutChildren", "<rss></rss>"},
    {"ElementWithTextOnly", "<rss>just text</rss>"},
    {"OnlyDeclarationAndComment", "<?xml version=\"1.0\"?><!-- nothing -->"},
};

INSTANTIATE_TEST_SUITE_P(Documents, ListFeedOfChildlessRoot, ::testing::ValuesIn(kEmptyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TFeedKindCase {
    const char* Name;
    const char* Xml;
    bool IsFeed;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TFeedKindCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class IsFeedDocumentTest : public ::testing::TestWithParam<TFeedKindCase> {};

TEST_P(IsFeedDocumentTest, TellsFeedsFromOtherDocuments)
{
    auto parser = LoadDocument(GetParam().Xml);
    EXPECT_EQ(IsFeedDocument(*parser->Root()), GetParam().IsFeed);
    // As the window asks it: after the listing's lookups.
    try {
        ListFeed(*parser->Root());
    } catch (const EListError&) {
    }
    EXPECT_EQ(IsFeedDocument(*parser->Root()), GetParam().IsFeed);
}

const TFeedKindCase kFeedKindCases[] = {
    {"Rss2", "<rss><channel><title>t</title></channel></rss>", true},
    {"Rss2BehindDoctype", "<!DOCTYPE rss><rss><channel/></rss>", true},
    {"Rss1", "<rdf:RDF><channel/><item/></rdf:RDF>", true},
    {"ItemsWithoutChannel", "<doc><list><item/></list></doc>", true},
    {"Atom", "<feed></feed>", true},
    {"AtomBehindDoctype", "<!DOCTYPE feed><feed><entry/></feed>", true},
    {"HtmlPage",
     "<!DOCTYPE html><html><head><title>Sorry</title></head><body><p>Gone</p></body></html>",
     false},
    {"Opml", "<opml version=\"1.0\"><head><title>t</title></head><body><outline/></body></opml>",
     false},
    {"ItemInOtherCaseOnly", "<doc><list><ITEM/></list></doc>", false},
    {"Empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(Documents, IsFeedDocumentTest, ::testing::ValuesIn(kFeedKindCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
