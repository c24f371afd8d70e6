// The link the program is started with: which argument it is, and the address it stands for.
#include "feed/StartLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmora {
namespace {

struct TAddressCase {
    const char* Name;
    const char* Link;
    const char* Address;
};

void PrintTo(const TAddressCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class AddressFromLinks : public ::testing::TestWithParam<TAddressCase> {};

TEST_P(AddressFromLinks, GivesTheAddressToFetch)
{
    EXPECT_EQ(AddressFromLink(GetParam().Link, "/home/user/feeds"), GetParam().Address);
}

const TAddressCase kAddressCases[] = {
    {"FeedSlashSlash", "feed://example.org/rss.xml", "http://example.org/rss.xml"},
    {"FeedSlashSlashWithPortAndQuery", "feed://example.org:8080/rss?a=1&b=%20",
     "http://example.org:8080/rss?a=1&b=%20"},
    {"FeedThenHttps", "feed:https://example.org/atom.xml", "https://example.org/atom.xml"},
    {"FeedThenHttp", "feed:http://example.org/rss.xml", "http://example.org/rss.xml"},
    {"FeedInCapitals", "FEED://example.org/rss.xml", "http://example.org/rss.xml"},
    {"FeedThenHttpsInCapitals", "Feed:HTTPS://example.org/a", "HTTPS://example.org/a"},
    // A feed: link of another shape names nothing we know how to fetch: kept, and it fails.
    {"FeedWithoutAddress", "feed:example.org/rss.xml", "feed:example.org/rss.xml"},
    {"Http", "http://example.org/rss.xml", "http://example.org/rss.xml"},
    {"Https", "https://example.org/rss.xml", "https://example.org/rss.xml"},
    {"FileAddress", "file:///tmp/feed%20one.xml", "file:///tmp/feed%20one.xml"},
    {"OtherScheme", "gopher://example.org/feed", "gopher://example.org/feed"},
    {"AbsolutePath", "/tmp/feed.xml", "file:///tmp/feed.xml"},
    {"RelativePath", "news/feed.xml", "file:///home/user/feeds/news/feed.xml"},
    {"RelativePathUpwards", "../other/feed.xml", "file:///home/user/other/feed.xml"},
    {"PathWithBlankAndPercent", "/tmp/my feed 100%.xml", "file:///tmp/my%20feed%20100%25.xml"},
    {"PathWithHashAndQuestionMark", "/tmp/a#b?c.xml", "file:///tmp/a%23b%3Fc.xml"},
    {"PathInUtf8", "/tmp/zpr\xC3\xA1vy.xml", "file:///tmp/zpr%C3%A1vy.xml"},
    // A colon after the root is no drive.
    {"PathWithAColonAfterTheRoot", "/:x/feed.xml", "file:///:x/feed.xml"},
};

INSTANTIATE_TEST_SUITE_P(Links, AddressFromLinks, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.Name); });

#ifdef _WIN32
// A Windows path keeps its drive, and its backslashes become the address's slashes.
TEST(AddressFromWindowsPaths, KeepTheDriveAndUseSlashes)
{
    EXPECT_EQ(AddressFromLink("C:\\feeds\\zpr\xC3\xA1vy.xml", "D:\\x"),
              "file:///C:/feeds/zpr%C3%A1vy.xml");
    EXPECT_EQ(AddressFromLink("news\\..\\a b.xml", "D:\\x\\"), "file:///D:/x/a%20b.xml");
}
#endif

struct TArgumentsCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::optional<std::string> Link;
};

void PrintTo(const TArgumentsCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class StartLinks : public ::testing::TestWithParam<TArgumentsCase> {};

TEST_P(StartLinks, TakesTheFirstArgumentThatIsNoOption)
{
    EXPECT_EQ(StartLink(GetParam().Arguments), GetParam().Link);
}

const TArgumentsCase kArgumentsCases[] = {
    {"None", {}, std::nullopt},
    {"One", {"feed://example.org/rss"}, "feed://example.org/rss"},
    {"FirstOfTwo", {"http://a.example/1", "http://b.example/2"}, "http://a.example/1"},
    {"AfterAnOption", {"-reverse", "http://a.example/1"}, "http://a.example/1"},
    {"OptionsOnly", {"-reverse", "--verbose"}, std::nullopt},
    {"EmptyArgumentSkipped", {"", "http://a.example/1"}, "http://a.example/1"},
    {"AfterTheEndOfOptions", {"--", "-odd name.xml"}, "-odd name.xml"},
    {"NothingAfterTheEndOfOptions", {"--"}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Arguments, StartLinks, ::testing::ValuesIn(kArgumentsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
