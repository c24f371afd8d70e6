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
     "<item><title>1</title><pubDate>never read</pubDate></item><item><title>2</title></item>"
     "<item><title>3</title></item><item><title>4</title></item>"
     "<item><title>5</title></item></rdf:RDF>",
     {{"ch", "", "", ""}, {"1", "", "", ""}, {"2", "", "", ""}, {"3", "", "", ""},
      {"4", "", "", ""}, {"5", "", "", ""}}},
    {"DoctypeBecomesTheDocumentElement",
     "<!DOCTYPE rss><rss><channel><title>T</title><item><title>I</title></item></channel></rss>",
     {{"", "", "", ""}}},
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
     "<doc><a><title>a</title><item><title>in a</title></item></a><b><title>b</title></b>"
     "<item><title>top</title></item></doc>",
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

TEST(ListFeed, SamplesInMemoryGiveTheirRows)
{
    const std::pair<const char*, const std::vector<TFeedRow>*> samples[] = {
        {"rss2-utf8.xml", &testsupport::kRss2Rows},
        {"rss1.xml", &testsupport::kRss1Rows},
        {"doctype.xml", &testsupport::kDoctypeRows},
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

} // namespace
} // namespace pelmora
