// The files entries carry along, as the listing reads them (RSS, Atom, Media RSS) and as a
// reader's row holds them (decoded, addresses absolute), and the lengths they give.
#include "feed/Enclosures.h"
#include "feed/FeedLinks.h"
#include "feed/FeedListing.h"
#include "platform/Streams.h"
#include "tests/support/SampleFeeds.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelmora {
namespace {

constexpr const char* kDocument = "http://example.org/feeds/podcast.xml";

std::unique_ptr<TLumXMLParser> LoadDocument(const std::string& xml)
{
    auto parser = std::make_unique<TLumXMLParser>(nullptr);
    parser->SetCrLfInAsString(true);
    TMemoryStream stream(xml);
    parser->LoadFromStream(stream);
    return parser;
}

// Every row's enclosures as a reader's row holds them.
std::vector<std::vector<TEnclosure>> ReaderEnclosures(const std::string& xml)
{
    auto parser = LoadDocument(xml);
    const TFeedTextDecoder decoder("UTF-8");
    std::vector<std::vector<TEnclosure>> rows;
    for (const TFeedRow& row : ListFeed(*parser->Root(), TRowCells::Read))
        rows.push_back(ReaderRow(row, decoder, kDocument).Enclosures);
    return rows;
}

struct TEnclosureCase {
    const char* Name;
    const char* Xml;
    std::vector<std::vector<TEnclosure>> Rows;
};

void PrintTo(const TEnclosureCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class ReaderEnclosuresTest : public ::testing::TestWithParam<TEnclosureCase> {};

TEST_P(ReaderEnclosuresTest, ReadAndResolvedPerRow)
{
    EXPECT_EQ(ReaderEnclosures(GetParam().Xml), GetParam().Rows);
}

const TEnclosureCase kEnclosureCases[] = {
    {"RssEnclosure",
     "<rss><channel><item><title>e</title><enclosure url=\"http://cdn.example/e1.mp3\""
     " length=\"15309312\" type=\"audio/mpeg\"/></item></channel></rss>",
     {{}, {{"http://cdn.example/e1.mp3", "audio/mpeg", "15309312"}}}},
    {"RssEnclosureEmptyAndMissingType",
     "<rss><channel><item><enclosure url=\"http://cdn.example/a.ogg\" length=\"10\" type=\"\"/>"
     "<enclosure url=\"http://cdn.example/b.ogg\" length=\"20\"/></item></channel></rss>",
     {{}, {{"http://cdn.example/a.ogg", "", "10"}, {"http://cdn.example/b.ogg", "", "20"}}}},
    {"RssEnclosureMissingLength",
     "<rss><channel><item><enclosure url='http://cdn.example/c.mp3' type='audio/mpeg'/>"
     "</item></channel></rss>",
     {{}, {{"http://cdn.example/c.mp3", "audio/mpeg", ""}}}},
    {"RssEnclosureWithoutAddressPassedOver",
     "<rss><channel><item><enclosure length=\"5\" type=\"audio/mpeg\"/>"
     "<enclosure url=\"\" type=\"audio/mpeg\"/></item></channel></rss>",
     {{}, {}}},
    {"AtomLinkEnclosure",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><link href=\"http://x.example/post\"/>"
     "<link rel=\"enclosure\" href=\"http://x.example/v.mp4\" length=\"2048\""
     " type=\"video/mp4\"/><link rel=\"related\" href=\"http://x.example/r\"/></entry></feed>",
     {{}, {{"http://x.example/v.mp4", "video/mp4", "2048"}}}},
    {"PrefixedAtomLinkEnclosure",
     "<atom:feed xmlns:atom=\"http://www.w3.org/2005/Atom\"><atom:entry>"
     "<atom:link rel=\"enclosure\" href=\"http://x.example/p.pdf\" type=\"application/pdf\"/>"
     "</atom:entry></atom:feed>",
     {{}, {{"http://x.example/p.pdf", "application/pdf", ""}}}},
    {"MediaContentAndGroup",
     "<rss xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><item>"
     "<media:content url=\"http://m.example/a.jpg\" fileSize=\"300\" type=\"image/jpeg\"/>"
     "<media:group><media:title>t</media:title>"
     "<media:content url=\"http://m.example/hi.mp4\" fileSize=\"9000000\" type=\"video/mp4\"/>"
     "<media:content url=\"http://m.example/lo.webm\" type=\"video/webm\"/></media:group>"
     "</item></channel></rss>",
     {{},
      {{"http://m.example/a.jpg", "image/jpeg", "300"},
       {"http://m.example/hi.mp4", "video/mp4", "9000000"},
       {"http://m.example/lo.webm", "video/webm", ""}}}},
    {"MediaGroupInAtom",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><media:group>"
     "<media:content url=\"http://m.example/a.mp3\" fileSize=\"1\" type=\"audio/mpeg\"/>"
     "</media:group></entry></feed>",
     {{}, {{"http://m.example/a.mp3", "audio/mpeg", "1"}}}},
    {"SameAddressTwiceFillsIn",
     "<rss><channel><item><enclosure url=\"http://cdn.example/e.mp3\" length=\"0\"/>"
     "<media:content url=\"http://cdn.example/e.mp3\" fileSize=\"777\" type=\"audio/mpeg\"/>"
     "</item></channel></rss>",
     {{}, {{"http://cdn.example/e.mp3", "audio/mpeg", "777"}}}},
    {"RelativeAgainstTheDocument",
     "<rss><channel><item><enclosure url=\"media/e.mp3\" type=\"audio/mpeg\"/></item>"
     "</channel></rss>",
     {{}, {{"http://example.org/feeds/media/e.mp3", "audio/mpeg", ""}}}},
    {"RelativeWithXmlBase",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://base.example/a/\">"
     "<entry xml:base=\"b/\"><link rel=\"enclosure\" href=\"../c.ogg\" type=\"audio/ogg\"/>"
     "</entry></feed>",
     {{}, {{"http://base.example/a/c.ogg", "audio/ogg", ""}}}},
    {"BaseOnTheEnclosureItself",
     "<rss><channel><item><enclosure xml:base=\"http://other.example/x/\" url=\"e.mp3\"/>"
     "</item></channel></rss>",
     {{}, {{"http://other.example/x/e.mp3", "", ""}}}},
    {"ReferencesInTheAddressDecoded",
     "<rss><channel><item><enclosure url=\"http://cdn.example/e.mp3?a=1&amp;b=&#50;\"/>"
     "</item></channel></rss>",
     {{}, {{"http://cdn.example/e.mp3?a=1&b=2", "", ""}}}},
    {"NestedEnclosureIsNotTheItems",
     "<rss><channel><item><description><enclosure url=\"http://cdn.example/no.mp3\"/>"
     "</description></item></channel></rss>",
     {{}, {}}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ReaderEnclosuresTest, ::testing::ValuesIn(kEnclosureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Enclosures, RawRowsHoldTheEngineBytesAndTheirBases)
{
    auto parser = LoadDocument("<rss><channel xml:base=\"http://b.example/\"><item>"
                               "<enclosure url=\"e&#50;.mp3\" length=\" 12 \" type=\"a/b\"/>"
                               "</item></channel></rss>");
    const std::vector<TFeedRow> rows = ListFeed(*parser->Root(), TRowCells::Raw);
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<TEnclosure> expected = {
        {"e&#50;.mp3", "a/b", " 12 ", {"http://b.example/"}}};
    EXPECT_EQ(rows[1].Enclosures, expected);
}

TEST(Enclosures, ListingAddsNothingToTheTree)
{
    const char* xml = "<rss><channel><item><enclosure url=\"http://c.example/e\"/>"
                      "<media:group><media:content url=\"http://c.example/f\"/></media:group>"
                      "</item></channel></rss>";
    auto parser = LoadDocument(xml);
    std::string before;
    parser->Root()->WriteTo(before, 0);
    ListFeed(*parser->Root(), TRowCells::Read);
    ListFeed(*parser->Root(), TRowCells::Raw);
    std::string after;
    parser->Root()->WriteTo(after, 0);
    EXPECT_EQ(after, before);
}

struct TBytesCase {
    const char* Length;
    int64_t Bytes;
};

class EnclosureBytesTest : public ::testing::TestWithParam<TBytesCase> {};

TEST_P(EnclosureBytesTest, DigitsAboveZeroElseUnknown)
{
    EXPECT_EQ(EnclosureBytes(GetParam().Length), GetParam().Bytes) << GetParam().Length;
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, EnclosureBytesTest,
    ::testing::Values(TBytesCase{"15309312", 15309312}, TBytesCase{" 42\n", 42},
                      TBytesCase{"0", -1}, TBytesCase{"", -1}, TBytesCase{"  ", -1},
                      TBytesCase{"-5", -1}, TBytesCase{"12 MB", -1}, TBytesCase{"1.5", -1},
                      TBytesCase{"9223372036854775807", 9223372036854775807},
                      TBytesCase{"9223372036854775808", -1},
                      TBytesCase{"99999999999999999999999", -1}));

} // namespace
} // namespace pelmora
