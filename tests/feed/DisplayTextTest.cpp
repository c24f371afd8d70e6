// The text people read: character and named references, HTML markup removed, blanks folded,
// and a row's cells decoded from the feed's charset.
#include "feed/DisplayText.h"
#include "feed/FeedText.h"
#include "platform/Streams.h"
#include "tests/support/SampleFeeds.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora {
namespace {

struct TTextCase {
    const char* Name;
    std::string In;
    std::string Out;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TTextCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

std::string CaseName(const ::testing::TestParamInfo<TTextCase>& info)
{
    return info.param.Name;
}

class DecodeReferencesTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(DecodeReferencesTest, GivesTheCharacters)
{
    EXPECT_EQ(DecodeReferences(GetParam().In, false), GetParam().Out);
}

const std::string kReplacement = "\xEF\xBF\xBD";

const TTextCase kReferenceCases[] = {
    {"Decimal", "KCRW&#39;s Le Show", "KCRW's Le Show"},
    {"HexLower", "it&#x27;s", "it's"},
    {"HexUpper", "&#X4A;&#x4a;", "JJ"},
    {"Ellipsis", "wait&#8230;", "wait\xE2\x80\xA6"},
    {"FourByteCharacter", "&#x1F600;", "\xF0\x9F\x98\x80"},
    {"Apos", "&apos;quoted&apos;", "'quoted'"},
    {"NamedLatin", "caf&eacute; &Uuml;ber", "caf\xC3\xA9 \xC3\x9C" "ber"},
    {"NamedTwoCodePoints", "&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},
    {"LongestName", "&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
    {"NamesAreCaseSensitive", "&AMP; &amp; &Amp;", "& & &Amp;"},
    {"Nbsp", "a&nbsp;b", "a\xC2\xA0" "b"},
    {"UnknownNameStays", "&nosuchname; &", "&nosuchname; &"},
    {"NamedWithoutSemicolonStays", "?a=1&copy=2&amp", "?a=1&copy=2&amp"},
    {"NumericWithoutSemicolon", "&#65x", "Ax"},
    {"NoDigitsStays", "&#; &#x; &#xG;", "&#; &#x; &#xG;"},
    {"Zero", "&#0;", kReplacement},
    {"Surrogate", "&#xD800;&#57343;", kReplacement + kReplacement},
    {"PastLastCodePoint", "&#x110000;", kReplacement},
    {"HugeNumber", "&#99999999999999999999999;", kReplacement},
    {"LastCodePoint", "&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
    {"Windows1252Range", "&#128;&#x92;&#150;&#x9F;", "\xE2\x82\xAC\xE2\x80\x99\xE2\x80\x93\xC5\xB8"},
    {"Windows1252Holes", "&#x81;", "\xC2\x81"},
    {"ReferencesNotDecodedTwice", "&amp;lt;", "&lt;"},
    {"AmpersandAtEnd", "fish &", "fish &"},
    {"AfterUtf8Text", "\xC5\xBEluto&#x10D;", "\xC5\xBEluto\xC4\x8D"},
    // The two names whose text is longer than they are, first with no room behind them.
    {"LongerThanItsNameFirst", "&nLt;&nGt;x",
     "\xE2\x89\xAA\xE2\x83\x92\xE2\x89\xAB\xE2\x83\x92x"},
    {"LongerThanItsNameAfterShorter", "&lt;&nLt;&amp;", "<\xE2\x89\xAA\xE2\x83\x92&"},
};

INSTANTIATE_TEST_SUITE_P(Texts, DecodeReferencesTest, ::testing::ValuesIn(kReferenceCases),
                         CaseName);

TEST(DecodeReferences, HtmlTextTakesLegacyNamesWithoutSemicolon)
{
    // As a browser reads HTML text: the longest legacy name, the rest as text.
    EXPECT_EQ(DecodeReferences("&quotEdward&quot &copy2026 &notit; &ampx", true),
              "\"Edward\" \xC2\xA9" "2026 \xC2\xAC" "it; &x");
    EXPECT_EQ(DecodeReferences("&hellip &nbspx", true), "&hellip \xC2\xA0x");
    EXPECT_EQ(DecodeReferences("&quotEdward", false), "&quotEdward");
}

class DisplayHtmlTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(DisplayHtmlTest, ShowsTheText)
{
    EXPECT_EQ(DisplayText(GetParam().In, TTextKind::Html), GetParam().Out);
}

const TTextCase kHtmlCases[] = {
    {"InlineTagsGo", "<p>Odstavec s <b>tu\xC4\x8Dn\xC3\xBDm</b> textem</p>",
     "Odstavec s tu\xC4\x8Dn\xC3\xBDm textem"},
    {"BlockEndsBecomeBlanks", "<p>one</p><p>two</p><div>three</div>four<br>five<br/>six",
     "one two three four five six"},
    {"ListsAndTables", "<ul><li>a</li><li>b</li></ul><table><tr><td>c</td><td>d</td></tr></table>",
     "a b c d"},
    {"HeadingsInAnyCase", "<H1>Title</H1><h6>small</h6>end", "Title small end"},
    {"InlineEndsJoinWords", "<b>bold</b><i>italic</i>", "bolditalic"},
    {"LessThanBeforeBlankStays", "a < b and c<d", "a < b and c<d"},
    {"LessThanBeforeDigitStays", "1<2 <3", "1<2 <3"},
    {"UnclosedTagStays", "a <b c", "a <b c"},
    {"QuotedGreaterThanInsideTag", "<a href=\"x>y\" title='p>q'>link</a> text", "link text"},
    {"UnmatchedQuoteEndsAtGreaterThan", "<a title=it's>x</a>", "x"},
    {"Comment", "a<!-- hidden <b> -->b", "ab"},
    {"DeclarationAndInstruction", "<!DOCTYPE html><?php echo 1 ?>text", "text"},
    {"ScriptAndStyleContentGoes",
     "a<script type=\"text/javascript\">if (x < y) alert('</p>');</script>b"
     "<style>p { color: red }</style>c<SCRIPT>x</SCRIPT>d",
     "abcd"},
    {"SelfClosedScriptKeepsWhatFollows", "a<script src=\"x.js\"/>b", "ab"},
    {"UnendedScriptHidesTheRest", "a<script>var x;", "a"},
    {"ReferencesAfterMarkup", "&lt;p&gt; is a tag; <p>AT&amp;T &#8211; fine</p>",
     "<p> is a tag; AT&T \xE2\x80\x93 fine"},
    {"EscapedMarkupOnceMoreStays", "Content, &lt;code>&amp;lt;entry>&lt;/code> has base",
     "Content, <code>&lt;entry></code> has base"},
    {"BlanksFoldAndTrim", "\r\n  <p>\tline one\r\n\r\n   line two </p>  ", "line one line two"},
    {"ImageOnly", "<img src=\"a.png\" alt=\"x\">", ""},
    {"Empty", "", ""},
    {"UnclosedCommentHidesTheRest", "safe<!--", "safe"},
    {"DashesDoNotEndAComment", "sa<!-- -- x >fe", "sa"},
    {"CommentEndsAtItsFirstClose", "a<!-- x -- y -->b<!-- --->c<!-- z --!>d", "abcd"},
    {"EmptyComments", "a<!-->b<!--->c", "abc"},
    {"OpenQuotedValueHidesTheRest", "a<a href=\"x>b</a> c", "a"},
    {"QuoteOutsideAValueIsNoQuote", "<a '>'<a '>''", "'''"},
    {"QuoteAfterEqualsAndBlanks", "<a b = 'x>y' c=\"'\">z", "z"},
    {"NestedMarkup", "<div><b title=\"<i>\"><i>x</i></b></div><ul><li><p>y</p></li></ul>",
     "x y"},
    {"UnendedStyleHidesTheRest", "a<style>p { color: red }", "a"},
    {"ScriptEndsOnlyAtItsOwnEndTag", "a<script>x</scripts>y</script\t>b<style>z</style/>c",
     "abc"},
    {"EndTagsWithoutName", "a</>b</ x>c</3>d", "abcd"},
    {"UnclosedDeclarationStays", "a <!b and <?c", "a <!b and <?c"},
    {"LessThanPastTheLastGreaterThan", "x> a <b c", "x> a <b c"},
    {"TagNameEndsAtSlash", "one<br/>two<p/>three", "one two three"},
    {"NumericReferenceWithoutSemicolonIsHtml", "&#60b>", "<b>"},
};

INSTANTIATE_TEST_SUITE_P(Texts, DisplayHtmlTest, ::testing::ValuesIn(kHtmlCases), CaseName);

class DisplayPlainTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(DisplayPlainTest, ShowsTheText)
{
    EXPECT_EQ(DisplayText(GetParam().In, TTextKind::Plain), GetParam().Out);
}

const TTextCase kPlainCases[] = {
    {"TagsInPlainTextStay", "Entities: <tags> and \"quotes\"", "Entities: <tags> and \"quotes\""},
    {"ReferencesDecoded", "Tom &amp; Jerry&#8217;s", "Tom & Jerry\xE2\x80\x99s"},
    {"LinesFold", "first\r\nsecond\n\tthird ", "first second third"},
    {"LinkKeepsItsAmpersands", " https://example.org/?a=1&copy=2&b=3 ",
     "https://example.org/?a=1&copy=2&b=3"},
};

INSTANTIATE_TEST_SUITE_P(Texts, DisplayPlainTest, ::testing::ValuesIn(kPlainCases), CaseName);

// The rows' cells as a reader sees them, for text written in a feed as XML.
TFeedRow ShownEntry(const std::string& xml)
{
    TLumXMLParser parser(nullptr);
    TMemoryStream stream(xml);
    parser.LoadFromStream(stream);
    const std::vector<TFeedRow> rows = ListFeed(*parser.Root());
    EXPECT_EQ(rows.size(), 2U);
    const TFeedTextDecoder decoder("UTF-8");
    return rows.empty() ? TFeedRow() : DisplayRow(rows.back(), decoder);
}

// HTML text as the feed writes it in XML: the XML level is decoded first, and its result is
// HTML, whose markup goes and whose references are decoded then.
class TwoLevelsTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(TwoLevelsTest, RssDescriptionIsDecodedAtBothLevels)
{
    const TFeedRow shown = ShownEntry("<rss><channel><item><description>" + GetParam().In
                                      + "</description></item></channel></rss>");
    EXPECT_EQ(shown.Description, GetParam().Out);
}

TEST_P(TwoLevelsTest, AtomHtmlTextIsDecodedAtBothLevels)
{
    const TFeedRow shown =
        ShownEntry("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title type=\"html\">"
                   + GetParam().In + "</title><summary type=\"html\">" + GetParam().In
                   + "</summary></entry></feed>");
    EXPECT_EQ(shown.Title, GetParam().Out);
    EXPECT_EQ(shown.Description, GetParam().Out);
}

const TTextCase kTwoLevelCases[] = {
    {"AmpersandTwice", "&amp;amp;", "&"},
    {"NumericThenNamed", "&#38;amp;", "&"},
    {"HexThenNamed", "&#x26;lt;", "<"},
    {"NamedThenNumeric", "&amp;#38;", "&"},
    {"Mixed", "Tom &#38;amp; Jerry, &#38;lt;b&#38;gt;", "Tom & Jerry, <b>"},
    {"SameWithNamedOnly", "Tom &amp;amp; Jerry, &amp;lt;b&amp;gt;", "Tom & Jerry, <b>"},
    {"EscapedMarkupIsMarkup", "&lt;b&gt;bold&lt;/b&gt; text", "bold text"},
    {"NumericEscapedMarkupIsMarkup", "&#60;p&#62;one&#60;/p&#62;&#x3C;p>two", "one two"},
    {"TwiceEscapedMarkupIsText", "&#38;lt;p&#38;gt; is a tag", "<p> is a tag"},
    {"HtmlNamesAtTheSecondLevel", "caf&amp;eacute; &#38;copy; &amp;nbsp;x",
     "caf\xC3\xA9 \xC2\xA9 \xC2\xA0x"},
    {"XmlApostrophe", "&apos;quoted&apos;", "'quoted'"},
    {"OnceEscapedAmpersand", "AT&amp;T", "AT&T"},
    {"CdataHoldsHtml", "<![CDATA[<p>AT&amp;T &#8211; <b>fine</b></p>]]>",
     "AT&T \xE2\x80\x93 fine"},
};

INSTANTIATE_TEST_SUITE_P(Texts, TwoLevelsTest, ::testing::ValuesIn(kTwoLevelCases), CaseName);

// Plain text is decoded once: what the XML level gives is what shows.
TEST(TwoLevels, PlainTextIsDecodedOnce)
{
    const TFeedRow shown =
        ShownEntry("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title type=\"text\">"
                   "&#38;amp; &#x26;lt;b&#38;gt; &#60;i&#62;</title></entry></feed>");
    EXPECT_EQ(shown.Title, "&amp; &lt;b&gt; <i>");
}

TEST(DisplayRow, DecodesTheCharsetFirstThenEachCellByItsKind)
{
    TFeedRow row;
    row.Title = "Zpr\xE1vy &amp; <b>\x9E" "lu\x9Dou\xE8k\xE9</b>"; // windows-1250 bytes
    row.Description = "<p>P\xF8\xEDli\x9A &#x17E;lu\x9Dou\xE8k\xFD</p>";
    row.Link = " https://example.org/zpravy/\r\n";
    row.Date = "\xC8t, 05 B\xF8" "e 2026";
    const TFeedTextDecoder decoder("windows-1250");

    const TFeedRow shown = DisplayRow(row, decoder);

    EXPECT_EQ(shown.Title, "Zpr\xC3\xA1vy & <b>\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xA9</b>");
    EXPECT_EQ(shown.Description,
              "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD");
    EXPECT_EQ(shown.Link, "https://example.org/zpravy/");
    EXPECT_EQ(shown.Date, "\xC4\x8Ct, 05 B\xC5\x99" "e 2026");
}

TEST(DisplayRow, AtomKindsChooseWhatLosesItsMarkup)
{
    TFeedRow row;
    row.Title = "<b>html title</b>";
    row.TitleKind = TTextKind::Html;
    row.Description = "a <plain> text";
    row.DescriptionKind = TTextKind::Plain;
    const TFeedTextDecoder decoder("");

    const TFeedRow shown = DisplayRow(row, decoder);

    EXPECT_EQ(shown.Title, "html title");
    EXPECT_EQ(shown.Description, "a <plain> text");
}

TEST(FeedTextDecoder, Utf8GivesReplacementsForBadBytesOnly)
{
    const TFeedTextDecoder decoder("UTF-8");
    // Overlong, surrogate, past U+10FFFF, a lone continuation and a cut sequence: one U+FFFD
    // per byte that cannot go on a sequence, as the Unicode standard's practice counts them.
    EXPECT_EQ(decoder.Decode("a\xC0\xAF" "b"), "a" + kReplacement + kReplacement + "b");
    EXPECT_EQ(decoder.Decode("\xED\xA0\x80"), kReplacement + kReplacement + kReplacement);
    EXPECT_EQ(decoder.Decode("\xF4\x90\x80\x80"),
              kReplacement + kReplacement + kReplacement + kReplacement);
    EXPECT_EQ(decoder.Decode("x\x80y"), "x" + kReplacement + "y");
    EXPECT_EQ(decoder.Decode("\xE2\x82"), kReplacement);
    EXPECT_EQ(decoder.Decode("\xC5\xBE\xE2\x82\xAC\xF0\x9F\x98\x80"),
              "\xC5\xBE\xE2\x82\xAC\xF0\x9F\x98\x80");
}

} // namespace
} // namespace pelmora
