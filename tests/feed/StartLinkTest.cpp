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
    // A host right after the colon is read as if "//" stood between them.
    {"FeedThenHost", "feed:example.org/rss.xml", "http://example.org/rss.xml"},
    {"FeedThenHostAndPort", "feed:example.org:8080/rss", "http://example.org:8080/rss"},
    {"FeedThenHostOnly", "FEED:example.org", "http://example.org"},
    {"FeedThenAddressLiteral", "feed:127.0.0.1:631/x", "http://127.0.0.1:631/x"},
    {"FeedThenIpv6Literal", "feed:[::1]:8080/x", "http://[::1]:8080/x"},
    // A feed: link of another shape names nothing we know how to fetch: kept, and it fails.
    {"FeedThenOtherScheme", "feed:ftp://example.org/rss", "feed:ftp://example.org/rss"},
    {"FeedThenScript", "feed:javascript:alert(1)", "feed:javascript:alert(1)"},
    {"FeedThenEmptyPort", "feed:example.org:/rss", "feed:example.org:/rss"},
    {"FeedThenPath", "feed:/etc/passwd", "feed:/etc/passwd"},
    {"FeedThenNothing", "feed:", "feed:"},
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

class AddressFromTypedText : public ::testing::TestWithParam<TAddressCase> {};

TEST_P(AddressFromTypedText, GivesTheAddressToFetch)
{
    EXPECT_EQ(AddressFromTyped(GetParam().Link, "/home/user"), GetParam().Address);
}

const TAddressCase kTypedCases[] = {
    {"AddressAsTyped", "https://example.org/rss.xml", "https://example.org/rss.xml"},
    {"BlanksAround", " \t https://example.org/rss.xml \r\n", "https://example.org/rss.xml"},
    {"BlanksInsideKept", " https://example.org/a b ", "https://example.org/a b"},
    {"OnlyBlanks", "  \t ", ""},
    {"Empty", "", ""},
#ifdef _WIN32
    {"AbsolutePath", "C:\\feeds\\a.xml", "file:///C:/feeds/a.xml"},
    {"AbsolutePathWithBlanksAround", "  C:/my feed.xml ", "file:///C:/my%20feed.xml"},
    // Without its drive a path is relative to the drive of the moment: left as typed.
    {"PathWithoutDrive", "/tmp/feed.xml", "/tmp/feed.xml"},
#else
    {"AbsolutePath", "/tmp/feed.xml", "file:///tmp/feed.xml"},
    {"AbsolutePathWithBlanksAround", "  /tmp/my feed.xml ", "file:///tmp/my%20feed.xml"},
    {"WindowsPathIsNoPathHere", "C:\\feeds\\a.xml", "C:\\feeds\\a.xml"},
#endif
    {"HomePath", "~/feeds/zpr\xC3\xA1vy.xml", "file:///home/user/feeds/zpr%C3%A1vy.xml"},
    {"HomePathUpwards", "~/../other/a.xml", "file:///home/other/a.xml"},
    // Another user's home and a name without a scheme are not read as paths.
    {"OtherUsersHome", "~alice/feed.xml", "~alice/feed.xml"},
    {"RelativeName", "example.org/rss.xml", "example.org/rss.xml"},
    {"FeedLink", " feed://example.org/rss.xml ", "http://example.org/rss.xml"},
    {"FeedThenHost", "feed:example.org/rss.xml", "http://example.org/rss.xml"},
    {"FileAddressAsTyped", "file:///tmp/a%20b.xml", "file:///tmp/a%20b.xml"},
    {"OtherScheme", "gopher://example.org/", "gopher://example.org/"},
};

INSTANTIATE_TEST_SUITE_P(Typed, AddressFromTypedText, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AddressFromTypedHome, UnknownHomeLeavesTheTildeAsTyped)
{
    EXPECT_EQ(AddressFromTyped(" ~/feed.xml", ""), "~/feed.xml");
}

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
