// The two listing passes over loaded trees: which entries become rows, what the cells hold
// (the engine's bytes, or what a reader reads with its fallbacks), what the document is, and
// that the tree stays as loaded.
#include "feed/DisplayText.h"
#include "feed/FeedListing.h"
#include "feed/FeedText.h"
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
     {{"", "", "", "", kPlain, kPlain},
      {"", "", "alt", "", kPlain, kPlain, {}, {{"e.mp3", "", ""}}}}},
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
    {"OtherPrefixedFeedIsNoFeed",
     "<x:feed xmlns:x=\"urn:other\"><x:entry><title>t</title></x:entry></x:feed>", {}},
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

// Reading must leave the tree as it was: no lookup adds the children a row lacks.
TEST(ListFeed, LeavesTheTreeAsItWas)
{
    for (const char* file : {"rss2-utf8.xml", "rss1.xml", "doctype.xml", "atom.xml"}) {
        auto parser = LoadDocument(ReadFileBytes(testsupport::SamplePath(file)));
        std::string before;
        parser->Root()->WriteTo(before, 0);
        for (const TRowCells cells : {TRowCells::Raw, TRowCells::Read})
            ListFeed(*parser->Root(), cells, [](const TFeedRow&) {});
        std::string after;
        parser->Root()->WriteTo(after, 0);
        EXPECT_EQ(after, before) << file;
    }
}

const TListingCase kDeclarationCases[] = {
    {"InternalSubsetWithOneDeclaration",
     "<!DOCTYPE rss [<!ENTITY a \"x\">]><rss><channel><title>T</title><item><title>I</title>"
     "</item></channel></rss>",
     {{"T", "", "", ""}, {"I", "", "", ""}}},
    {"InternalSubsetWithTwoDeclarations",
     "<!DOCTYPE rss [<!ENTITY a \"x\"><!ENTITY b \"y\">]><rss><channel><title>T</title>"
     "<item><title>I</title></item></channel></rss>",
     {{"T", "", "", ""}, {"I", "", "", ""}}},
    {"InternalSubsetSpreadOverLines",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n  <!ENTITY a \"x\">\n  <!ELEMENT rss ANY>\n"
     "  <!ATTLIST rss version CDATA #IMPLIED>\n  <!-- note -->\n  <!ENTITY b \"y\">\n]>\n"
     "<rss version=\"2.0\"><channel><title>T</title><item><title>I</title></item></channel>"
     "</rss>",
     {{"T", "", "", ""}, {"I", "", "", ""}}},
    {"AtomBehindAnInternalSubset",
     "<!DOCTYPE feed [<!ENTITY a \"x\"><!ENTITY b \"y\"><!ENTITY c \"z\">]><feed><title>F</title>"
     "<entry><title>E</title></entry></feed>",
     {{"F", "", "", "", TTextKind::Plain, TTextKind::Plain},
      {"E", "", "", "", TTextKind::Plain, TTextKind::Plain}}},
    {"DeclarationAfterTheDocumentType",
     "<!DOCTYPE rss><!ENTITY a \"x\"><rss><channel><title>T</title></channel></rss>",
     {{"T", "", "", ""}}},
    {"OneEmptyTagIsTheDocumentElement", "<feed/>",
     {{"", "", "", "", TTextKind::Plain, TTextKind::Plain}}},
};

INSTANTIATE_TEST_SUITE_P(Declarations, ListFeedTest, ::testing::ValuesIn(kDeclarationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The tree is only read: saved, it is the same before and after either listing, and no item
// reports a change.
class ListingLeavesTheTree : public ::testing::TestWithParam<const char*> {};

TEST_P(ListingLeavesTheTree, AsLoaded)
{
    auto parser = LoadDocument(GetParam());
    const std::string before = parser->Root()->AsString(0);
    int changes = 0;
    parser->SetXMLItemChanged([&](TObject*, TXMLItem*) { ++changes; });

    ListFeed(*parser->Root(), TRowCells::Raw);
    ListFeed(*parser->Root(), TRowCells::Read);

    EXPECT_EQ(parser->Root()->AsString(0), before);
    EXPECT_EQ(changes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ListingLeavesTheTree,
    ::testing::Values(
        "<rss><channel><title>c</title><item><guid/></item><item><pubDate>p</pubDate>"
        "<link>l</link></item></channel></rss>",
        "<!DOCTYPE rss><rss><sx:sharing/><channel><dc:date>d</dc:date><item><title>t</title>"
        "</item></channel></rss>",
        "<rdf><channel/><item><title>t</title></item></rdf>",
        "<feed><entry><id>1</id><summary type=\"xhtml\"><div>x</div></summary></entry></feed>",
        "<doc><a/><item/></doc>", "<html><head/><body/></html>"));

// Rows with one row's cells looked at: the engine's bytes of each cell's own element, and
// what a reader reads.
struct TCellsCase {
    const char* Name;
    const char* Xml;
    size_t Row;
    TFeedRow Raw;
    TFeedRow Read;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TCellsCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class ListFeedCells : public ::testing::TestWithParam<TCellsCase> {};

TEST_P(ListFeedCells, RawStaysTheOwnElementAReaderFallsBack)
{
    auto parser = LoadDocument(GetParam().Xml);
    const std::vector<TFeedRow> raw = ListFeed(*parser->Root(), TRowCells::Raw);
    const std::vector<TFeedRow> read = ListFeed(*parser->Root(), TRowCells::Read);
    ASSERT_GT(raw.size(), GetParam().Row);
    ASSERT_EQ(read.size(), raw.size());
    EXPECT_EQ(raw[GetParam().Row], GetParam().Raw);
    EXPECT_EQ(read[GetParam().Row], GetParam().Read);
}

// One RSS 2.0 item holding body; its row is the second.
std::string Item(const std::string& body)
{
    return "<rss><channel><item>" + body + "</item></channel></rss>";
}

// An Atom 1.0 entry holding body; its row is the second.
std::string Entry(const std::string& body)
{
    return "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry>" + body + "</entry></feed>";
}

// An Atom 0.3 feed holding body.
std::string Atom03(const std::string& body)
{
    return "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\">" + body + "</feed>";
}

const std::string kItemDcTitle = Item("<dc:title>dc</dc:title>");
const std::string kItemEmptyTitle = Item("<title></title><dc:title>dc</dc:title>");
const std::string kItemBothTitles = Item("<title>t</title><dc:title>dc</dc:title>");
const std::string kItemEncoded = Item("<content:encoded>&lt;p&gt;all&lt;/p&gt;</content:encoded>");
const std::string kItemDescriptionFirst =
    Item("<content:encoded>e</content:encoded><description>d</description>");
const std::string kItemEncodedBeforeBody =
    Item("<xhtml:body>b</xhtml:body><content:encoded>e</content:encoded>");
const std::string kItemBodyBeforeItunes =
    Item("<itunes:summary>s</itunes:summary><xhtml:body>b</xhtml:body>");
const std::string kItemItunesSummary =
    Item("<itunes:subtitle>sub</itunes:subtitle><itunes:summary>a &lt; b</itunes:summary>");
const std::string kItemItunesSubtitle =
    Item("<media:description>m</media:description><itunes:subtitle>sub</itunes:subtitle>");
const std::string kItemMediaHtml =
    Item("<media:description type=\"html\">&lt;b&gt;m&lt;/b&gt;</media:description>");
const std::string kItemGuid = Item("<guid>https://x/p</guid>");
const std::string kItemGuidPermaLink = Item("<guid isPermaLink=\"true\">https://x/p</guid>");
const std::string kItemGuidNoPermaLink = Item("<guid isPermaLink=\"false\">id-1</guid>");
const std::string kItemLinkAndGuid = Item("<guid>https://x/g</guid><link>https://x/l</link>");
const std::string kItemEmptyLink = Item("<link></link><guid>https://x/g</guid>");
const std::string kItemDcterms =
    Item("<dcterms:created>c</dcterms:created><dcterms:issued>i</dcterms:issued>");
const std::string kItemDctermsModified =
    Item("<dcterms:issued>i</dcterms:issued><dcterms:modified>m</dcterms:modified>");
const std::string kItemDcDateBeforeDcterms =
    Item("<dcterms:modified>m</dcterms:modified><dc:date>d</dc:date>");
const std::string kItemBuildDateNotRead = Item("<lastBuildDate>b</lastBuildDate>");
const char* const kChannelBuildDate =
    "<rss><channel><lastBuildDate>b</lastBuildDate><dcterms:modified>m</dcterms:modified>"
    "</channel></rss>";
const char* const kChannelDcDateFirst =
    "<rss><channel><lastBuildDate>b</lastBuildDate><dc:date>d</dc:date></channel></rss>";
const char* const kRss1ChannelBuildDate =
    "<rdf:RDF><channel><lastBuildDate>b</lastBuildDate></channel><item/></rdf:RDF>";

const std::string kEntrySummaryEmpty = Entry("<summary></summary><content>c</content>");
const std::string kEntryEncodedBeforeContent =
    Entry("<content>c</content><content:encoded>&lt;i&gt;e&lt;/i&gt;</content:encoded>");
const std::string kEntryItunes = Entry("<itunes:summary>s</itunes:summary>");
const std::string kEntryPng = Entry("<content type=\"image/png\">iVBORw0KGgo=</content>");
const std::string kEntryOctetTitle =
    Entry("<title type=\"application/octet-stream\">AAEC</title>");
const std::string kEntryTextType = Entry("<content type=\"text/plain\">a &lt; b</content>");
const std::string kEntryXmlType =
    Entry("<content type=\"application/xml\"><data><v>1</v><v>2</v></data></content>");
const std::string kEntrySvgType =
    Entry("<content type=\"image/svg+xml\"><svg><title>pic</title></svg></content>");
const std::string kEntryPublishedBeforeModified =
    Entry("<modified>m</modified><published>p</published>");
const std::string kEntryCreated = Entry("<created>c</created>");
const std::string kAtom03Feed =
    Atom03("<title>F</title><tagline>tl</tagline><modified>fm</modified>"
           "<entry><title>E</title><issued>i</issued><created>c</created></entry>");
const std::string kAtom03Escaped =
    Atom03("<entry><summary type=\"text/html\" mode=\"escaped\">&lt;b&gt;x&lt;/b&gt;</summary>"
           "</entry>");
const std::string kAtom03Base64 =
    Atom03("<entry><title mode=\"base64\">SGVsbG8s\nIHdvcmxk</title>"
           "<summary type=\"text/html\" mode=\"base64\">PGI+eDwvYj4=</summary></entry>");
const std::string kAtom03Base64Image =
    Atom03("<entry><content type=\"image/gif\" mode=\"base64\">R0lGODlh</content></entry>");
const std::string kAtom03SubtitleFirst =
    Atom03("<tagline>tl</tagline><subtitle>st</subtitle>");

constexpr TTextKind kP = TTextKind::Plain;
constexpr TTextKind kH = TTextKind::Html;

const TCellsCase kCellsCases[] = {
    {"DcTitleWhenNoTitle", kItemDcTitle.c_str(), 1, {}, {"dc", "", "", ""}},
    {"DcTitleWhenTitleIsEmpty", kItemEmptyTitle.c_str(), 1, {}, {"dc", "", "", ""}},
    {"TitleWinsOverDcTitle", kItemBothTitles.c_str(), 1, {"t", "", "", ""}, {"t", "", "", ""}},
    {"ContentEncodedIsHtml", kItemEncoded.c_str(), 1, {}, {"", "<p>all</p>", "", ""}},
    {"DescriptionWinsOverContentEncoded", kItemDescriptionFirst.c_str(), 1, {"", "d", "", ""},
     {"", "d", "", ""}},
    {"ContentEncodedBeforeXhtmlBody", kItemEncodedBeforeBody.c_str(), 1, {}, {"", "e", "", ""}},
    {"XhtmlBodyBeforeItunesSummary", kItemBodyBeforeItunes.c_str(), 1, {}, {"", "b", "", ""}},
    {"ItunesSummaryIsPlainAndBeforeItsSubtitle", kItemItunesSummary.c_str(), 1, {},
     {"", "a < b", "", "", kP, kP}},
    {"ItunesSubtitleBeforeMediaDescription", kItemItunesSubtitle.c_str(), 1, {},
     {"", "sub", "", "", kP, kP}},
    {"MediaDescriptionTypedHtml", kItemMediaHtml.c_str(), 1, {}, {"", "<b>m</b>", "", ""}},
    {"GuidWithoutIsPermaLinkIsTheLink", kItemGuid.c_str(), 1, {}, {"", "", "https://x/p", ""}},
    {"GuidThatIsAPermaLink", kItemGuidPermaLink.c_str(), 1, {}, {"", "", "https://x/p", ""}},
    {"GuidThatIsNoPermaLink", kItemGuidNoPermaLink.c_str(), 1, {}, {}},
    {"LinkWinsOverGuid", kItemLinkAndGuid.c_str(), 1, {"", "", "https://x/l", ""},
     {"", "", "https://x/l", ""}},
    {"EmptyLinkFallsBackToGuid", kItemEmptyLink.c_str(), 1, {}, {"", "", "https://x/g", ""}},
    {"DctermsIssuedBeforeCreated", kItemDcterms.c_str(), 1, {}, {"", "", "", "i"}},
    {"DctermsModifiedFirst", kItemDctermsModified.c_str(), 1, {}, {"", "", "", "m"}},
    {"DcDateBeforeDcterms", kItemDcDateBeforeDcterms.c_str(), 1, {"", "", "", "d"},
     {"", "", "", "d"}},
    {"ItemsHaveNoBuildDate", kItemBuildDateNotRead.c_str(), 1, {}, {}},
    {"ChannelBuildDateBeforeDcterms", kChannelBuildDate, 0, {}, {"", "", "", "b"}},
    {"ChannelDcDateBeforeBuildDate", kChannelDcDateFirst, 0, {"", "", "", "d"},
     {"", "", "", "d"}},
    {"Rss1ChannelBuildDate", kRss1ChannelBuildDate, 0, {}, {"", "", "", "b"}},
    {"AtomEmptySummaryFallsBackToContent", kEntrySummaryEmpty.c_str(), 1,
     {"", "", "", "", kP, kP}, {"", "c", "", "", kP, kP}},
    {"AtomContentEncodedBeforeContent", kEntryEncodedBeforeContent.c_str(), 1,
     {"", "c", "", "", kP, kP}, {"", "<i>e</i>", "", "", kP, kH}},
    {"AtomItunesSummary", kEntryItunes.c_str(), 1, {"", "", "", "", kP, kP},
     {"", "s", "", "", kP, kP}},
    {"AtomBase64MediaTypeShowsTheType", kEntryPng.c_str(), 1,
     {"", "iVBORw0KGgo=", "", "", kP, kP}, {"", "[image/png]", "", "", kP, kP}},
    {"AtomBase64TitleShowsTheType", kEntryOctetTitle.c_str(), 1, {"AAEC", "", "", "", kP, kP},
     {"[application/octet-stream]", "", "", "", kP, kP}},
    {"AtomTextTypeIsNoBase64", kEntryTextType.c_str(), 1, {"", "a < b", "", "", kP, kP},
     {"", "a < b", "", "", kP, kP}},
    {"AtomXmlTypeGivesItsTexts", kEntryXmlType.c_str(), 1, {"", "", "", "", kP, kP},
     {"", "1 2", "", "", kP, kP}},
    {"AtomPlusXmlTypeGivesItsTexts", kEntrySvgType.c_str(), 1, {"", "", "", "", kP, kP},
     {"", "pic", "", "", kP, kP}},
    {"AtomPublishedBeforeModified", kEntryPublishedBeforeModified.c_str(), 1,
     {"", "", "", "p", kP, kP}, {"", "", "", "p", kP, kP}},
    {"AtomCreatedLast", kEntryCreated.c_str(), 1, {"", "", "", "", kP, kP},
     {"", "", "", "c", kP, kP}},
    {"Atom03FeedTaglineAndModified", kAtom03Feed.c_str(), 0, {"F", "", "", "", kP, kP},
     {"F", "tl", "", "fm", kP, kP}},
    {"Atom03EntryIssuedBeforeCreated", kAtom03Feed.c_str(), 1, {"E", "", "", "", kP, kP},
     {"E", "", "", "i", kP, kP}},
    {"Atom03EscapedIsHtml", kAtom03Escaped.c_str(), 1, {"", "<b>x</b>", "", "", kP, kH},
     {"", "<b>x</b>", "", "", kP, kH}},
    {"Atom03Base64Decoded", kAtom03Base64.c_str(), 1,
     {"SGVsbG8s\nIHdvcmxk", "PGI+eDwvYj4=", "", "", kP, kH},
     {"Hello, world", "<b>x</b>", "", "", kP, kH}},
    {"Atom03Base64ImageShowsTheType", kAtom03Base64Image.c_str(), 1,
     {"", "R0lGODlh", "", "", kP, kP}, {"", "[image/gif]", "", "", kP, kP}},
    {"Atom03SubtitleBeforeTagline", kAtom03SubtitleFirst.c_str(), 0, {"", "st", "", "", kP, kP},
     {"", "st", "", "", kP, kP}},
};

INSTANTIATE_TEST_SUITE_P(Fallbacks, ListFeedCells, ::testing::ValuesIn(kCellsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Documents as a reader sees their rows: the read cells through DisplayRow.
struct TShownCase {
    const char* Name;
    const char* Xml;
    std::vector<TFeedRow> Shown;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TShownCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

std::vector<TFeedRow> ShownRows(const std::string& xml)
{
    auto parser = LoadDocument(xml);
    parser->SetCrLfInAsString(true);
    const TFeedTextDecoder decoder(DeclaredCharset(xml));
    std::vector<TFeedRow> shown;
    ListFeed(*parser->Root(), TRowCells::Read,
             [&](TFeedRow& row) { shown.push_back(DisplayRow(row, decoder)); });
    return shown;
}

class ShownFeed : public ::testing::TestWithParam<TShownCase> {};

TEST_P(ShownFeed, RowsReadAsAReaderSeesThem)
{
    EXPECT_EQ(ShownRows(GetParam().Xml), GetParam().Shown);
}

// Elements written inside a description show as their text, in the window and the tool.
const TShownCase kElementChildrenCases[] = {
    {"ParagraphWithBold",
     "<rss><channel><item><description><p>Hi <b>you</b></p></description></item></channel>"
     "</rss>",
     {{"", "", "", ""}, {"", "Hi you", "", ""}}},
    {"ReferencesInsideElements",
     "<rss><channel><item><description><p>Tom &amp; Jerry</p><p>&lt;3</p></description>"
     "</item></channel></rss>",
     {{"", "", "", ""}, {"", "Tom & Jerry <3", "", ""}}},
    {"XhtmlBodyParagraphs",
     "<rss><channel><item><xhtml:body><xhtml:p>one</xhtml:p><xhtml:p>two</xhtml:p>"
     "</xhtml:body></item></channel></rss>",
     {{"", "", "", ""}, {"", "one two", "", ""}}},
    {"TitleWithAnElement",
     "<rss><channel><item><title>Big <em>news</em></title></item></channel></rss>",
     {{"", "", "", ""}, {"Big news", "", "", ""}}},
    {"AtomPlainTextWithElements",
     "<feed><entry><summary>a <b>b</b></summary></entry></feed>",
     {{"", "", "", ""}, {"", "a b", "", ""}}},
};

INSTANTIATE_TEST_SUITE_P(ElementChildren, ShownFeed, ::testing::ValuesIn(kElementChildrenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// XML that is not well-formed lists as it always has.
const TShownCase kBrokenXmlCases[] = {
    {"BareAmpersand",
     "<rss><channel><item><title>Tom & Jerry</title><link>https://x/?a=1&b=2</link></item>"
     "</channel></rss>",
     {{"", "", "", ""}, {"Tom & Jerry", "", "https://x/?a=1&b=2", ""}}},
    {"HtmlEntitiesInXmlText",
     "<rss><channel><item><title>It&rsquo;s&nbsp;here</title>"
     "<description>caf&eacute;</description></item></channel></rss>",
     {{"", "", "", ""}, {"It\xE2\x80\x99s\xC2\xA0here", "caf\xC3\xA9", "", ""}}},
    {"ControlCharacters",
     "<rss><channel><item><title>a\x01" "b\x1F" "c</title></item></channel></rss>",
     {{"", "", "", ""}, {"a\x01" "b\x1F" "c", "", "", ""}}},
    {"TextAfterTheDocumentElement",
     "<rss><channel><title>c</title><item><title>i</title></item></channel></rss>trailing",
     {{"c", "", "", ""}, {"i", "", "", ""}}},
    {"ElementAfterTheDocumentElement",
     "<rss><channel><title>c</title></channel></rss><extra><title>x</title></extra>",
     {{"c", "", "", ""}}},
    {"UnclosedElements",
     "<rss><channel><title>c</title><item><title>i</title>",
     {{"c", "", "", ""}, {"i", "", "", ""}}},
    {"MismatchedEndTag",
     "<rss><channel><item><title>i</titel></item></channel></rss>",
     {{"", "", "", ""}, {"i", "", "", ""}}},
};

INSTANTIATE_TEST_SUITE_P(BrokenXml, ShownFeed, ::testing::ValuesIn(kBrokenXmlCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TKindCase {
    const char* Name;
    const char* Xml;
    TDocumentKind Kind;
    std::vector<TFeedRow> Rows;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TKindCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class DocumentKindTest : public ::testing::TestWithParam<TKindCase> {};

TEST_P(DocumentKindTest, ListsWhatItHasAndSaysWhatItIs)
{
    auto parser = LoadDocument(GetParam().Xml);
    EXPECT_EQ(DocumentKind(*parser->Root()), GetParam().Kind);
    std::vector<TFeedRow> rows;
    EXPECT_EQ(ListFeed(*parser->Root(), TRowCells::Raw,
                       [&rows](TFeedRow& row) { rows.push_back(row); }),
              GetParam().Kind);
    EXPECT_EQ(rows, GetParam().Rows);
    EXPECT_EQ(ListFeed(*parser->Root(), TRowCells::Read).size(), GetParam().Rows.size());
}

const TKindCase kKindCases[] = {
    {"EmptyBody", "", TDocumentKind::Empty, {}},
    {"BlanksOnly", " \r\n\t", TDocumentKind::Empty, {}},
    {"OnlyDeclarationAndComment", "<?xml version=\"1.0\"?><!-- nothing -->",
     TDocumentKind::Empty, {}},
    {"RssWithoutChildren", "<rss version=\"2.0\"></rss>", TDocumentKind::EmptyFeed, {}},
    {"RssAsOneEmptyTag", "<rss version=\"2.0\"/>", TDocumentKind::EmptyFeed, {}},
    {"RssWithTextOnly", "<rss>just text</rss>", TDocumentKind::EmptyFeed, {}},
    {"ChannelWithoutItems", "<rss><channel><title>c</title></channel></rss>",
     TDocumentKind::EmptyFeed, {{"c", "", "", ""}}},
    {"Rss1WithoutItems", "<rdf:RDF><channel><title>c</title></channel></rdf:RDF>",
     TDocumentKind::EmptyFeed, {{"c", "", "", ""}}},
    {"AtomWithoutEntries", "<feed><title>f</title></feed>", TDocumentKind::EmptyFeed,
     {{"f", "", "", "", TTextKind::Plain, TTextKind::Plain}}},
    {"Rss2WithItems", "<rss><channel><item><title>i</title></item></channel></rss>",
     TDocumentKind::Feed, {{"", "", "", ""}, {"i", "", "", ""}}},
    {"Rss1WithPrefixedItems", "<rdf:RDF><rss:channel/><rss:item/></rdf:RDF>",
     TDocumentKind::Feed, {{"", "", "", ""}, {"", "", "", ""}}},
    {"ItemsWithoutChannel", "<doc><list><item/></list></doc>", TDocumentKind::Feed,
     {{"", "", "", ""}, {"", "", "", ""}}},
    {"HtmlPage",
     "<!DOCTYPE html>\n<html><head><title>Sorry</title></head><body><p>Gone</p></body></html>",
     TDocumentKind::NoFeed, {}},
    {"HtmlPageWithoutDoctype", "<html><head><meta charset=\"utf-8\"><title>x</title></head>",
     TDocumentKind::NoFeed, {}},
    {"Opml", "<opml version=\"1.0\"><head><title>t</title></head><body><outline/></body></opml>",
     TDocumentKind::NoFeed, {}},
    {"TextOnly", "not a document at all", TDocumentKind::NoFeed, {}},
    {"DoctypeAlone", "<!DOCTYPE html>", TDocumentKind::NoFeed, {}},
    {"OtherElementWithoutChildren", "<doc></doc>", TDocumentKind::NoFeed, {}},
};

INSTANTIATE_TEST_SUITE_P(Documents, DocumentKindTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DocumentStatusText, NamesEveryKindButAFeedWithEntries)
{
    EXPECT_EQ(DocumentStatusText(TDocumentKind::Feed), "");
    EXPECT_EQ(DocumentStatusText(TDocumentKind::EmptyFeed), "Kanál neobsahuje žádné položky.");
    EXPECT_EQ(DocumentStatusText(TDocumentKind::NoFeed), "Dokument není kanál RSS ani Atom.");
    EXPECT_EQ(DocumentStatusText(TDocumentKind::Empty), "Server poslal prázdný dokument.");
}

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
    // As the window asks it: after the listing.
    ListFeed(*parser->Root(), TRowCells::Read);
    EXPECT_EQ(IsFeedDocument(*parser->Root()), GetParam().IsFeed);
}

const TFeedKindCase kFeedKindCases[] = {
    {"Rss2", "<rss><channel><title>t</title></channel></rss>", true},
    {"Rss2BehindDoctype", "<!DOCTYPE rss><rss><channel/></rss>", true},
    {"Rss2BehindAnInternalSubset", "<!DOCTYPE rss [<!ENTITY a \"x\"><!ENTITY b \"y\">]><rss/>",
     true},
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
