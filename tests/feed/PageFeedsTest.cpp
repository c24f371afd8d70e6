// A web page's feeds: the lenient scan of its head (hrefs relative, absolute and
// protocol-relative, references, a base, attributes in any order, case and quoting), what is a
// page at all, and the status text's Czech numbers.
#include "feed/PageFeeds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pelmora {

void PrintTo(const TPageFeed& feed, std::ostream* out)
{
    *out << feed.Address << " \"" << feed.Title << "\"";
}

namespace {

constexpr const char* kPage = "http://example.org:8080/blog/index.html";

struct TPageCase {
    const char* Name;
    std::string Html;
    std::vector<TPageFeed> Feeds;
    const char* Address = kPage;
    const char* ContentType = "text/html";
};

void PrintTo(const TPageCase& testCase, std::ostream* out)
{
    *out << testCase.Html;
}

class PageFeedsScan : public ::testing::TestWithParam<TPageCase> {};

TEST_P(PageFeedsScan, FindsTheFeedsTheHeadNames)
{
    EXPECT_EQ(PageFeeds(GetParam().Html, GetParam().Address, GetParam().ContentType),
              GetParam().Feeds);
}

std::string Head(const std::string& inside)
{
    return "<!DOCTYPE html>\n<html lang=cs><head><meta charset=\"utf-8\">" + inside
           + "</head><body><p>Text</p></body></html>";
}

const TPageCase kPageCases[] = {
    {"RelativePathKeepsPortAndFolder",
     Head(R"(<link rel="alternate" type="application/rss+xml" href="feed.xml" title="Blog">)"),
     {{"http://example.org:8080/blog/feed.xml", "Blog"}}},
    {"AbsolutePathKeepsPort",
     Head(R"(<link rel="alternate" type="application/rss+xml" href="/feed/">)"),
     {{"http://example.org:8080/feed/", ""}}},
    {"AbsoluteAddress",
     Head(R"(<link rel="alternate" type="application/atom+xml" )"
          R"(href="https://feeds.example.net/a">)"),
     {{"https://feeds.example.net/a", ""}}},
    {"ProtocolRelativeTakesThePageScheme",
     Head(R"(<link rel="alternate" type="application/rss+xml" href="//cdn.example.com/rss">)"),
     {{"http://cdn.example.com/rss", ""}}},
    {"SeveralInOrderEachOnce",
     Head(R"(<link rel="alternate" type="application/rss+xml" href="/rss" title="RSS">)"
          R"(<link rel="alternate" type="application/atom+xml" href="/atom" title="Atom">)"
          R"(<link rel="alternate" type="application/rdf+xml" href="/rdf">)"
          R"(<link rel="alternate" type="application/rss+xml" href="/rss" title="Again">)"
          R"(<link rel="alternate" type="application/rss+xml" )"
          R"(href="HTTP://example.org:8080/rss">)"),
     {{"http://example.org:8080/rss", "RSS"},
      {"http://example.org:8080/atom", "Atom"},
      {"http://example.org:8080/rdf", ""}}},
    {"ReferencesInHrefAndTitle",
     Head(R"(<link rel="alternate" type="application/rss+xml" )"
          R"(href="/feed?cat=1&amp;lang=cs&#38;x=&#x32;" )"
          R"(title="Zpr&aacute;vy &amp; &#269;l&aacute;nky">)"),
     {{"http://example.org:8080/feed?cat=1&lang=cs&x=2", "Zprávy & články"}}},
    {"BaseElementHonoured",
     Head(R"(<base href="/other/">)"
          R"(<link rel="alternate" type="application/rss+xml" href="rss.xml">)"),
     {{"http://example.org:8080/other/rss.xml", ""}}},
    {"BaseAfterTheLinkAppliesToo",
     Head(R"(<link rel="alternate" type="application/rss+xml" href="rss.xml">)"
          R"(<base href="http://mirror.example.org/x/"><base href="/ignored/">)"),
     {{"http://mirror.example.org/x/rss.xml", ""}}},
    {"AnyOrderCaseAndQuoting",
     "<HTML><HEAD><LINK HREF=/a.xml TYPE='Application/RSS+XML; charset=utf-8' "
     "Rel=\"Alternate\"\n  TITLE=Jedna /></HEAD></HTML>",
     {{"http://example.org:8080/a.xml", "Jedna"}}},
    {"RelWithOtherTokensAndBlanksAroundHref",
     Head(R"(<link rel="home alternate" type="application/rss+xml" href="  /feed
">)"),
     {{"http://example.org:8080/feed", ""}}},
    {"NoFeed",
     Head(R"(<link rel="stylesheet" href="/s.css">)"
          R"(<link rel="alternate" hreflang="en" href="/en/">)"
          R"(<link rel="icon" type="application/rss+xml" href="/not-alternate">)"),
     {}},
    {"JsonFeedPassedOver",
     Head(R"(<link rel="alternate" type="application/feed+json" href="/feed.json">)"
          R"(<link rel="alternate" type="application/json" href="/f.json">)"),
     {}},
    {"ScriptAndCommentsHideTheirLinks",
     Head(R"(<script>var s = '<link rel="alternate" type="application/rss+xml" href="/js">';)"
          R"(</script><!-- <link rel="alternate" type="application/rss+xml" href="/c"> -->)"
          R"(<link rel="alternate" type="application/rss+xml" href="/real">)"),
     {{"http://example.org:8080/real", ""}}},
    {"BodyLinksAreNotTheHeads",
     "<html><head><title>x</title></head><body>"
     "<link rel=alternate type=application/rss+xml href=/late></body></html>",
     {}},
    {"UnsafeSchemesDropped",
     Head(R"(<link rel="alternate" type="application/rss+xml" href="file:///etc/passwd">)"
          R"(<link rel="alternate" type="application/rss+xml" href="javascript:void">)"
          R"(<link rel="alternate" type="application/rss+xml" href="https:/no-server">)"
          R"(<link rel="alternate" type="application/rss+xml" href="http:///x">)"
          R"(<link rel="alternate" type="application/rss+xml" href="/ok">)"),
     {{"http://example.org:8080/ok", ""}}},
    {"LocalPageNamesLocalFeedsOnly",
     Head(R"(<link rel="alternate" type="application/rss+xml" href="http://example.org/f">)"
          R"(<link rel="alternate" type="application/rss+xml" href="feed.xml">)"),
     {{"file:///home/u/site/feed.xml", ""}}, "file:///home/u/site/index.html", ""},
    {"TitleInThePagesCharset",
     "<html><head><link rel=alternate type=application/rss+xml href=/f title=\"\xE8l\xE1nky\">",
     {{"http://example.org:8080/f", "články"}}, kPage, "text/html; charset=windows-1250"},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageFeedsScan, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct THtmlCase {
    const char* Name;
    const char* ContentType;
    const char* Head;
    bool Html;
};

class HtmlPage : public ::testing::TestWithParam<THtmlCase> {};

TEST_P(HtmlPage, IsToldByItsTypeOrItsFirstElement)
{
    EXPECT_EQ(IsHtmlPage(GetParam().ContentType, GetParam().Head), GetParam().Html);
}

const THtmlCase kHtmlCases[] = {
    {"HtmlType", "text/html; charset=utf-8", "<p>hello", true},
    {"XhtmlType", "application/xhtml+xml", "<?xml version=\"1.0\"?><html>", true},
    {"HtmlElementWithoutType", "", "\xEF\xBB\xBF <!-- x --><!DOCTYPE html><HTML>", true},
    {"HtmlElementAsXml", "application/xml", "<html><head>", true},
    {"FeedServedAsHtml", "text/html", "<?xml version=\"1.0\"?>\n<rss version=\"2.0\">", false},
    {"AtomServedAsHtml", "text/html", "<feed xmlns=\"http://www.w3.org/2005/Atom\">", false},
    {"RdfServedAsHtml", "text/html", "<rdf:RDF>", false},
    {"FeedAsXml", "application/rss+xml", "<rss>", false},
    {"OtherXml", "text/xml", "<catalog>", false},
};

INSTANTIATE_TEST_SUITE_P(Documents, HtmlPage, ::testing::ValuesIn(kHtmlCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PageFeedsText, SaysHowManyInCzechNumbers)
{
    EXPECT_EQ(PageFeedsText(1), "Na stránce nalezen 1 kanál; zobrazen.");
    EXPECT_EQ(PageFeedsText(2), "Na stránce nalezeny 2 kanály; zobrazen první.");
    EXPECT_EQ(PageFeedsText(4), "Na stránce nalezeny 4 kanály; zobrazen první.");
    EXPECT_EQ(PageFeedsText(5), "Na stránce nalezeno 5 kanálů; zobrazen první.");
    EXPECT_EQ(PageFeedsText(22), "Na stránce nalezeno 22 kanálů; zobrazen první.");
}

} // namespace
} // namespace pelmora
