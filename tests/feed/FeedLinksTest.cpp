// Links as a reader follows them: the xml:base values in scope where a link was written, and the
// link resolved against them and the document's address.
#include "feed/FeedLinks.h"
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelmora {
namespace {

constexpr const char* kDocument = "http://example.org/feeds/rss.xml";

std::unique_ptr<TLumXMLParser> LoadDocument(const std::string& xml)
{
    auto parser = std::make_unique<TLumXMLParser>(nullptr);
    TMemoryStream stream(xml);
    parser->LoadFromStream(stream);
    return parser;
}

// The link column of every row as a reader sees it.
std::vector<std::string> ReaderLinks(const std::string& xml, const std::string& document)
{
    auto parser = LoadDocument(xml);
    const TFeedTextDecoder decoder("UTF-8");
    std::vector<std::string> links;
    for (const TFeedRow& row : ListFeed(*parser->Root()))
        links.push_back(ReaderRow(row, decoder, document).Link);
    return links;
}

struct TXmlBaseCase {
    const char* Name;
    const char* Xml;
    std::vector<std::string> Links;
};

void PrintTo(const TXmlBaseCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class XmlBaseLinks : public ::testing::TestWithParam<TXmlBaseCase> {};

TEST_P(XmlBaseLinks, ResolveAgainstTheBasesInScopeThenTheDocument)
{
    EXPECT_EQ(ReaderLinks(GetParam().Xml, kDocument), GetParam().Links);
}

const TXmlBaseCase kXmlBaseCases[] = {
    {"DocumentAddressAlone",
     "<rss><channel><link>index.html</link><item><link>item/1.html</link></item></channel>"
     "</rss>",
     {"http://example.org/feeds/index.html", "http://example.org/feeds/item/1.html"}},
    {"EntryBase",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry xml:base=\"http://base.example/a/\">"
     "<link href=\"base/result.html\"/></entry></feed>",
     {"", "http://base.example/a/base/result.html"}},
    {"BaseOnTheLinkItself",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry>"
     "<link xml:base=\"http://base.example/c/\" href=\"result.html\"/></entry></feed>",
     {"", "http://base.example/c/result.html"}},
    {"RssLinkWithItsOwnBase",
     "<rss><channel><item><link xml:base=\"http://base.example/r/\">x</link></item></channel>"
     "</rss>",
     {"", "http://base.example/r/x"}},
    {"ContentBaseLeavesTheLinkAlone",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><link href=\"x\"/>"
     "<content xml:base=\"http://other.example/\" type=\"html\">c</content></entry></feed>",
     {"", "http://example.org/feeds/x"}},
    {"HostRelative",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://base.example/a/b/\">"
     "<entry><link href=\"/tests/x\"/></entry></feed>",
     {"", "http://base.example/tests/x"}},
    {"ParentDirectory",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://base.example/a/b/\">"
     "<entry><link href=\"../x\"/></entry></feed>",
     {"", "http://base.example/a/x"}},
    {"NestedBases",
     "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://base.example/one/\">"
     "<link href=\"feed.html\"/><entry xml:base=\"two/\"><link xml:base=\"three/\" href=\"e\"/>"
     "</entry></feed>",
     {"http://base.example/one/feed.html", "http://base.example/one/two/three/e"}},
    {"RelativeBaseAgainstTheDocument",
     "<rss xml:base=\"sub/\"><channel xml:base=\"../other/\"><link>c</link>"
     "<item><link>i</link></item></channel></rss>",
     {"http://example.org/feeds/other/c", "http://example.org/feeds/other/i"}},
    {"HostRelativeBaseKeepsTheDocumentsHost",
     "<rss><channel xml:base=\"/root/\"><item><link>i</link></item></channel></rss>",
     {"", "http://example.org/root/i"}},
    {"AbsoluteLinkKept",
     "<rss xml:base=\"http://base.example/\"><channel><item><link>https://x.example/y</link>"
     "</item></channel></rss>",
     {"", "https://x.example/y"}},
    {"MailtoKept",
     "<rss><channel><item><link>mailto:a@example.org</link></item></channel></rss>",
     {"", "mailto:a@example.org"}},
    {"EmptyLinkStaysEmpty",
     "<rss><channel><item><title>t</title></item></channel></rss>", {"", ""}},
    {"BlanksAroundLinkAndBase",
     "<rss><channel xml:base=\" http://base.example/a/ \"><item><link>\n  x.html\n</link>"
     "</item></channel></rss>",
     {"", "http://base.example/a/x.html"}},
    {"BaseInSingleQuotesWithReference",
     "<rss><channel xml:base='http://base.example/a?b=1&amp;c=2'><item><link>#f</link></item>"
     "</channel></rss>",
     {"", "http://base.example/a?b=1&c=2#f"}},
    {"FragmentOnly",
     "<rss><channel><item><link>#top</link></item></channel></rss>",
     {"", "http://example.org/feeds/rss.xml#top"}},
    {"BehindADoctype",
     "<!DOCTYPE rss><rss xml:base=\"http://base.example/d/\"><channel><link>c</link></channel>"
     "</rss>",
     {"http://base.example/d/c"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, XmlBaseLinks, ::testing::ValuesIn(kXmlBaseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(XmlBaseLinks, WithoutADocumentAddressRelativeLinksStayAsWritten)
{
    EXPECT_EQ(ReaderLinks("<rss><channel><link>../a</link></channel></rss>", ""),
              std::vector<std::string>{"../a"});
    EXPECT_EQ(ReaderLinks("<rss xml:base=\"http://b.example/x/\"><channel><link>../a</link>"
                          "</channel></rss>",
                          ""),
              std::vector<std::string>{"http://b.example/a"});
}

TEST(XmlBaseLinks, AFileAddressIsABaseLikeAnyOther)
{
    EXPECT_EQ(ReaderLinks("<rss><channel><link>../site/a.html</link></channel></rss>",
                          "file:///home/user/feeds/rss.xml"),
              std::vector<std::string>{"file:///home/user/site/a.html"});
}

TEST(XmlBases, AreTheValuesInScopeOutermostFirst)
{
    auto parser = LoadDocument("<feed xml:base=\"a/\"><entry><x xml:base=\"b/\">"
                               "<link xml:base=\"c\"/></x></entry></feed>");
    const TXMLItem& link = *parser->Root()->Items(0)->Items(0)->Items(0);
    EXPECT_EQ(XmlBases(link), (std::vector<std::string>{"a/", "b/", "c"}));
    EXPECT_EQ(XmlBases(*parser->Root()->Items(0)), std::vector<std::string>{"a/"});
}

TEST(ListFeed, KeepsTheLinkAsWrittenAndItsBasesBeside)
{
    auto parser = LoadDocument("<rss xml:base=\"http://b.example/\"><channel>"
                               "<item><link>x</link></item></channel></rss>");
    const std::vector<TFeedRow> rows = ListFeed(*parser->Root());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Link, "x");
    EXPECT_EQ(rows[1].LinkBases, std::vector<std::string>{"http://b.example/"});
}

struct TResolvedLinkCase {
    const char* Name;
    const char* Link;
    std::vector<std::string> Bases;
    const char* Document;
    const char* Resolved;
};

void PrintTo(const TResolvedLinkCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class ResolvedLinks : public ::testing::TestWithParam<TResolvedLinkCase> {};

TEST_P(ResolvedLinks, TakeEachBaseInTurn)
{
    EXPECT_EQ(ResolvedLink(GetParam().Link, GetParam().Bases, GetParam().Document),
              GetParam().Resolved);
}

const TResolvedLinkCase kResolvedLinkCases[] = {
    {"NoBases", "g", {}, "http://a/b/c", "http://a/b/g"},
    {"AbsoluteBaseReplacesTheDocument", "g", {"http://x/y/"}, "http://a/b/c", "http://x/y/g"},
    {"EachAgainstTheOneBefore", "g", {"http://x/1/", "2/", "../3/"}, "", "http://x/1/3/g"},
    {"EmptyBaseIsTheParentsBase", "g", {""}, "http://a/b/c?q#f", "http://a/b/g"},
    {"NothingAtAll", "g", {}, "", "g"},
    {"EmptyLink", "", {"http://x/"}, "http://a/", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResolvedLinks, ::testing::ValuesIn(kResolvedLinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
