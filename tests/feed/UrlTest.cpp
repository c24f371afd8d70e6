// Addresses: the five parts of a reference, and references resolved against a base as
// RFC 3986 resolves them, with every example of its section 5.4; percent escapes, and the path
// a file: address names.
#include "feed/Url.h"
#include "platform/AsciiText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace pelmora {
namespace {

struct TResolveCase {
    const char* Name;
    const char* Base;
    const char* Reference;
    const char* Resolved;
};

void PrintTo(const TResolveCase& testCase, std::ostream* out)
{
    *out << testCase.Base << " + " << testCase.Reference;
}

class ResolvedReferences : public ::testing::TestWithParam<TResolveCase> {};

TEST_P(ResolvedReferences, AreTheTargetOfTheStandard)
{
    EXPECT_EQ(ResolveUrl(GetParam().Base, GetParam().Reference), GetParam().Resolved);
}

constexpr const char* kBase = "http://a/b/c/d;p?q";

// Section 5.4.1.
const TResolveCase kNormalExamples[] = {
    {"OtherScheme", kBase, "g:h", "g:h"},
    {"Segment", kBase, "g", "http://a/b/c/g"},
    {"DotSegment", kBase, "./g", "http://a/b/c/g"},
    {"SegmentSlash", kBase, "g/", "http://a/b/c/g/"},
    {"AbsolutePath", kBase, "/g", "http://a/g"},
    {"Authority", kBase, "//g", "http://g"},
    {"Query", kBase, "?y", "http://a/b/c/d;p?y"},
    {"SegmentQuery", kBase, "g?y", "http://a/b/c/g?y"},
    {"Fragment", kBase, "#s", "http://a/b/c/d;p?q#s"},
    {"SegmentFragment", kBase, "g#s", "http://a/b/c/g#s"},
    {"SegmentQueryFragment", kBase, "g?y#s", "http://a/b/c/g?y#s"},
    {"Parameter", kBase, ";x", "http://a/b/c/;x"},
    {"SegmentParameter", kBase, "g;x", "http://a/b/c/g;x"},
    {"SegmentParameterQueryFragment", kBase, "g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"Empty", kBase, "", "http://a/b/c/d;p?q"},
    {"Dot", kBase, ".", "http://a/b/c/"},
    {"DotSlash", kBase, "./", "http://a/b/c/"},
    {"DotDot", kBase, "..", "http://a/b/"},
    {"DotDotSlash", kBase, "../", "http://a/b/"},
    {"DotDotSegment", kBase, "../g", "http://a/b/g"},
    {"DotDotTwice", kBase, "../..", "http://a/"},
    {"DotDotTwiceSlash", kBase, "../../", "http://a/"},
    {"DotDotTwiceSegment", kBase, "../../g", "http://a/g"},
};

INSTANTIATE_TEST_SUITE_P(Normal, ResolvedReferences, ::testing::ValuesIn(kNormalExamples),
                         [](const auto& info) { return std::string(info.param.Name); });

// Section 5.4.2.
const TResolveCase kAbnormalExamples[] = {
    {"AboveTheRootThrice", kBase, "../../../g", "http://a/g"},
    {"AboveTheRootFourTimes", kBase, "../../../../g", "http://a/g"},
    {"RootDot", kBase, "/./g", "http://a/g"},
    {"RootDotDot", kBase, "/../g", "http://a/g"},
    {"TrailingDot", kBase, "g.", "http://a/b/c/g."},
    {"LeadingDot", kBase, ".g", "http://a/b/c/.g"},
    {"TrailingDotDot", kBase, "g..", "http://a/b/c/g.."},
    {"LeadingDotDot", kBase, "..g", "http://a/b/c/..g"},
    {"DotThenDotDot", kBase, "./../g", "http://a/b/g"},
    {"SegmentThenDot", kBase, "./g/.", "http://a/b/c/g/"},
    {"DotInside", kBase, "g/./h", "http://a/b/c/g/h"},
    {"DotDotInside", kBase, "g/../h", "http://a/b/c/h"},
    {"ParameterDot", kBase, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"ParameterDotDot", kBase, "g;x=1/../y", "http://a/b/c/y"},
    {"DotInQuery", kBase, "g?y/./x", "http://a/b/c/g?y/./x"},
    {"DotDotInQuery", kBase, "g?y/../x", "http://a/b/c/g?y/../x"},
    {"DotInFragment", kBase, "g#s/./x", "http://a/b/c/g#s/./x"},
    {"DotDotInFragment", kBase, "g#s/../x", "http://a/b/c/g#s/../x"},
    {"SameSchemeStrict", kBase, "http:g", "http:g"},
};

INSTANTIATE_TEST_SUITE_P(Abnormal, ResolvedReferences, ::testing::ValuesIn(kAbnormalExamples),
                         [](const auto& info) { return std::string(info.param.Name); });

// Bases the feeds and redirects meet: a port, a file: address, an authority without a path,
// a query and fragment of the base's own, letters in other cases.
const TResolveCase kOtherBases[] = {
    {"PortKept", "http://example.org:8080/feeds/rss.xml", "item/1",
     "http://example.org:8080/feeds/item/1"},
    {"PortKeptFromRoot", "https://example.org:8443/a/b", "/c?d", "https://example.org:8443/c?d"},
    {"PortReplacedWithAuthority", "http://example.org:8080/a", "//other.org/x",
     "http://other.org/x"},
    {"FileSegment", "file:///home/user/feeds/rss.xml", "item.html",
     "file:///home/user/feeds/item.html"},
    {"FileParent", "file:///home/user/feeds/rss.xml", "../site/x.html",
     "file:///home/user/site/x.html"},
    {"FileRoot", "file:///home/user/feeds/rss.xml", "/tmp/x", "file:///tmp/x"},
    {"FileDrive", "file:///C:/feeds/rss.xml", "a%20b.html", "file:///C:/feeds/a%20b.html"},
    {"AuthorityWithoutPath", "http://example.org", "item", "http://example.org/item"},
    {"AuthorityWithoutPathQuery", "http://example.org", "?q", "http://example.org?q"},
    {"BaseFragmentDropped", "http://a/b#frag", "c", "http://a/c"},
    {"BaseFragmentDroppedByEmpty", "http://a/b?q#frag", "", "http://a/b?q"},
    {"AbsoluteDotSegmentsRemoved", kBase, "http://x/a/./b/../c", "http://x/a/c"},
    {"MailtoKept", kBase, "mailto:someone@example.org", "mailto:someone@example.org"},
    {"CaseKept", "HTTP://Example.ORG/A/b", "C", "HTTP://Example.ORG/A/C"},
};

INSTANTIATE_TEST_SUITE_P(OtherBases, ResolvedReferences, ::testing::ValuesIn(kOtherBases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TSplitCase {
    const char* Name;
    const char* Reference;
    TUrlParts Parts;
};

void PrintTo(const TSplitCase& testCase, std::ostream* out)
{
    *out << testCase.Reference;
}

class SplitReferences : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitReferences, GiveTheirPartsAndJoinBackAsWritten)
{
    const TUrlParts parts = SplitUrl(GetParam().Reference);
    EXPECT_EQ(parts.Scheme, GetParam().Parts.Scheme);
    EXPECT_EQ(parts.Authority, GetParam().Parts.Authority);
    EXPECT_EQ(parts.Path, GetParam().Parts.Path);
    EXPECT_EQ(parts.Query, GetParam().Parts.Query);
    EXPECT_EQ(parts.Fragment, GetParam().Parts.Fragment);
    EXPECT_EQ(JoinUrl(parts), GetParam().Reference);
}

const TSplitCase kSplitCases[] = {
    {"Whole", "http://u@a:8/p/q?x=1#f", {"http", "u@a:8", "/p/q", "x=1", "f"}},
    {"EmptyQueryAndFragment", "http://a?#", {"http", "a", "", "", ""}},
    {"NoScheme", "//a/b", {std::nullopt, "a", "/b", std::nullopt, std::nullopt}},
    {"PathOnly", "a/b:c", {std::nullopt, std::nullopt, "a/b:c", std::nullopt, std::nullopt}},
    {"ColonAfterSlash", "./a:b", {std::nullopt, std::nullopt, "./a:b", std::nullopt,
                                  std::nullopt}},
    {"DigitFirstIsNoScheme", "1a:b", {std::nullopt, std::nullopt, "1a:b", std::nullopt,
                                      std::nullopt}},
    {"Mailto", "mailto:x@y?subject=a#b", {"mailto", std::nullopt, "x@y", "subject=a", "b"}},
    {"EmptyAuthority", "file:///x", {"file", "", "/x", std::nullopt, std::nullopt}},
    {"Empty", "", {std::nullopt, std::nullopt, "", std::nullopt, std::nullopt}},
};

INSTANTIATE_TEST_SUITE_P(Parts, SplitReferences, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TSchemeCase {
    const char* Name;
    const char* Url;
    const char* Scheme;
};

class UrlSchemes : public ::testing::TestWithParam<TSchemeCase> {};

TEST_P(UrlSchemes, AreLowerCaseOrEmpty)
{
    EXPECT_EQ(UrlScheme(GetParam().Url), GetParam().Scheme);
}

const TSchemeCase kSchemeCases[] = {
    {"Http", "HTTP://a", "http"},
    {"WithDigitsAndSigns", "svn+ssh.2-x://a", "svn+ssh.2-x"},
    {"None", "/a:b", ""},
    {"EmptyName", ":a", ""},
    {"DigitFirst", "2a:b", ""},
    {"NoColon", "http", ""},
};

INSTANTIATE_TEST_SUITE_P(Schemes, UrlSchemes, ::testing::ValuesIn(kSchemeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(UrlSchemes, AreAsWrittenBeforeTheColonOrNone)
{
    const std::optional<std::string_view> scheme = SchemeOf(GetParam().Url);
    ASSERT_EQ(scheme.has_value(), *GetParam().Scheme != '\0');
    if (scheme) {
        EXPECT_TRUE(SameAsciiText(*scheme, GetParam().Scheme)) << *scheme;
    }
}

TEST(SchemeOf, KeepsTheLettersAsWritten)
{
    EXPECT_EQ(SchemeOf("HTTP://a"), std::optional<std::string_view>("HTTP"));
    EXPECT_EQ(SchemeOf("C:\\feeds"), std::optional<std::string_view>("C"));
    EXPECT_EQ(SchemeOf("a/b:c"), std::nullopt);
}

struct TAddressCase {
    const char* Address;
    std::optional<std::string> Path;
};

void PrintTo(const TAddressCase& testCase, std::ostream* out)
{
    *out << testCase.Address;
}

class FileAddress : public ::testing::TestWithParam<TAddressCase> {};

TEST_P(FileAddress, NamesItsPath)
{
    EXPECT_EQ(FileAddressPath(GetParam().Address), GetParam().Path);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, FileAddress,
    ::testing::Values(TAddressCase{"file:///tmp/a.xml", "/tmp/a.xml"},
                      TAddressCase{"FILE:///tmp/a.xml", "/tmp/a.xml"},
                      TAddressCase{"file://localhost/tmp/a.xml", "/tmp/a.xml"},
                      TAddressCase{"file:/tmp/a.xml", "/tmp/a.xml"},
                      TAddressCase{"file:///tmp/a%20b%3F%23.xml", "/tmp/a b?#.xml"},
                      TAddressCase{"file:///tmp/a.xml?x=1#top", "/tmp/a.xml"},
                      TAddressCase{"file:///tmp/%C5%BE.xml", "/tmp/\xC5\xBE.xml"},
                      TAddressCase{"file:///tmp/100%", "/tmp/100%"},
                      TAddressCase{"file://server/tmp/a.xml", std::nullopt},
                      TAddressCase{"file:///tmp/a%00.xml", std::nullopt},
                      TAddressCase{"file:a.xml", std::nullopt},
                      TAddressCase{"file://", std::nullopt},
                      TAddressCase{"http://localhost/a.xml", std::nullopt}));

class DriveFileAddress : public ::testing::TestWithParam<TAddressCase> {};

TEST_P(DriveFileAddress, NamesItsPathWithTheDriveFirst)
{
    EXPECT_EQ(DriveFileAddressPath(GetParam().Address), GetParam().Path);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DriveFileAddress,
    ::testing::Values(TAddressCase{"file:///C:/feeds/a.xml", "C:/feeds/a.xml"},
                      TAddressCase{"file://localhost/d:/a.xml", "d:/a.xml"},
                      TAddressCase{"file:///C:/a%20b%3F.xml?x=1", "C:/a b?.xml"},
                      TAddressCase{"file:/C:/a.xml", "C:/a.xml"},
                      TAddressCase{"file:///C%3A/a.xml", "C:/a.xml"},
                      TAddressCase{"file:///tmp/a.xml", "/tmp/a.xml"},
                      TAddressCase{"file:///1:/a.xml", "/1:/a.xml"},
                      TAddressCase{"file://server/C:/a.xml", std::nullopt},
                      TAddressCase{"file:///C:/a%00.xml", std::nullopt},
                      TAddressCase{"file:C:/a.xml", std::nullopt}));

struct TDecodeCase {
    const char* Text;
    const char* Decoded;
};

void PrintTo(const TDecodeCase& testCase, std::ostream* out)
{
    *out << testCase.Text;
}

class PercentEscapes : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(PercentEscapes, AreUndoneOnce)
{
    EXPECT_EQ(PercentDecoded(GetParam().Text), GetParam().Decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PercentEscapes,
    ::testing::Values(TDecodeCase{"a%20b", "a b"}, TDecodeCase{"%41%62", "Ab"},
                      TDecodeCase{"%c5%BE", "\xC5\xBE"}, TDecodeCase{"%2561", "%61"},
                      TDecodeCase{"100%", "100%"}, TDecodeCase{"%4", "%4"},
                      TDecodeCase{"%4g", "%4g"}, TDecodeCase{"%%41", "%A"},
                      TDecodeCase{"", ""}, TDecodeCase{"plain", "plain"}));

} // namespace
} // namespace pelmora
