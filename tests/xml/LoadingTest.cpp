// Document loading: text routines, the tree builder, load events, the whole-file retry.
#include "xml/LumXMLParser.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using namespace pelmora;
using enginetest::CrLfLines;
using enginetest::Dump;
using enginetest::EventLog;
using enginetest::MessageOf;
using enginetest::TempDir;
using enginetest::TextCase;
using enginetest::WriteFile;

using Lines = std::vector<std::string>;

// --- DecodeEntities ----------------------------------------------------------------------

class DecodeEntitiesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodeEntitiesTest, ReplacesTheFiveInOrder)
{
    EXPECT_EQ(DecodeEntities(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeEntitiesTest,
    ::testing::Values(
        TextCase{"Empty", "", ""},
        TextCase{"Plain", "no entities", "no entities"},
        TextCase{"Break", "a<br/>b<br/>", "a\r\nb\r\n"},
        TextCase{"AllFour", "&lt;&gt;&quot;&amp;", "<>\"&"},
        TextCase{"AmpersandComesLast", "&amp;lt;", "&lt;"},
        TextCase{"AmpersandOfAmpersand", "&amp;amp;", "&amp;"},
        TextCase{"ReplacedTextIsNotScannedAgain", "&lt;br/>", "<br/>"},
        TextCase{"CaseSensitive", "&LT;&Amp;<BR/>", "&LT;&Amp;<BR/>"},
        TextCase{"NumericStays", "&#60;&#x3C;&apos;", "&#60;&#x3C;&apos;"},
        TextCase{"SpacedBreakStays", "<br />", "<br />"},
        TextCase{"BareAmpersand", "&&lt;", "&<"},
        TextCase{"Adjacent", "&lt;&lt;x&gt;&gt;", "<<x>>"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Each case's text placed at every offset of a longer text, with text after it or none: across
// the edges of the 16- and 64-byte steps decoding takes, and at the very end, where a cut-off
// pattern must stay. The filler holds NUL and bytes above 0x7F but no "&" or "<".
class DecodePlacedTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodePlacedTest, DecodesAlikeAtEveryOffset)
{
    const std::string filler = "x\0\xC3\xA1 ;>/t"s;
    const auto fill = [&filler](size_t length) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += filler[i % filler.size()];
        return text;
    };
    for (size_t before = 0; before <= 200; ++before) {
        for (const size_t after : {0, 1, 7, 16, 63, 150}) {
            const std::string head = fill(before);
            const std::string tail = fill(after);
            EXPECT_EQ(DecodeEntities(head + GetParam().input + tail),
                      head + GetParam().expected + tail)
                << before << " bytes before, " << after << " after";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodePlacedTest,
    ::testing::Values(TextCase{"LessThan", "&lt;", "<"}, TextCase{"GreaterThan", "&gt;", ">"},
                      TextCase{"Quote", "&quot;", "\""}, TextCase{"Ampersand", "&amp;", "&"},
                      TextCase{"Break", "<br/>", "\r\n"},
                      TextCase{"BackToBack", "&lt;/p&gt;&lt;p&gt;&quot;&amp;<br/>",
                               "</p><p>\"&\r\n"},
                      TextCase{"AmpersandComesLast", "&amp;lt;&amp;amp;", "&lt;&amp;"},
                      TextCase{"BareMarks", "&&quot;<<br/>&<", "&\"<\r\n&<"},
                      TextCase{"CutOff", "&quo", "&quo"}, TextCase{"CutOffBreak", "<br/", "<br/"},
                      TextCase{"WrongFirstByte", "<lt;&br/>", "<lt;&br/>"},
                      TextCase{"Dense", "&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;"
                                        "&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;",
                               "<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// --- ExtractTagName ----------------------------------------------------------------------

class ExtractTagNameTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ExtractTagNameTest, TakesTheNameFromTheTag)
{
    EXPECT_EQ(ExtractTagName(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ExtractTagNameTest,
    ::testing::Values(
        TextCase{"Plain", "<item>", "item"},
        TextCase{"BlankEndsName", "<a href=\"x/y\">", "a"},
        TextCase{"SlashEndsName", "<br/>", "br"},
        TextCase{"BlankBeforeSlash", "<br />", "br"},
        TextCase{"BlankRuleComesFirst", "<a/b c>", "a/b"},
        TextCase{"EmptyName", "<>", ""},
        TextCase{"TabDoesNotEndName", "<a\tx=\"1\">", "a\tx=\"1\""},
        TextCase{"TabThenSlash", "<a\thref=\"x/y\">", "a\thref=\"x"},
        TextCase{"LineFeedDoesNotEndName", "<a\nb>", "a\nb"},
        TextCase{"Doctype", "<!DOCTYPE rss>", "!DOCTYPE"},
        TextCase{"OtherInstruction", "<?php x?>", "?php"},
        TextCase{"UnclosedAtEnd", "<abc", "abc"},
        TextCase{"UnclosedSlash", "<a/", "a"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// --- ParseAttributes ---------------------------------------------------------------------

struct AttributeCase {
    const char* name;
    std::string tag;
    Lines lines;
    friend void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.name; }
};

class ParseAttributesTest : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(ParseAttributesTest, FillsOneLinePerAttribute)
{
    TStringList list;
    list.Add("stale=1");
    ParseAttributes(GetParam().tag, list);
    EXPECT_EQ(list.Lines(), GetParam().lines);
}

// Lists of different lengths may be treated in different ways: any number of attributes in
// front of the case's own must change nothing in how those are treated.
TEST_P(ParseAttributesTest, PaddedListGivesTheSame)
{
    const std::string& tag = GetParam().tag;
    const size_t blank = tag.find(' ');
    if (blank == std::string::npos)
        GTEST_SKIP() << "a tag without attributes";
    for (const int fillers : {1, 3, 7, 10, 14, 20, 40}) {
        SCOPED_TRACE(std::to_string(fillers) + " attributes in front");
        std::string padding;
        Lines lines;
        for (int i = 0; i < fillers; ++i) {
            padding += " fill" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
            lines.push_back("fill" + std::to_string(i) + "=" + std::to_string(i));
        }
        lines.insert(lines.end(), GetParam().lines.begin(), GetParam().lines.end());
        TStringList list;
        ParseAttributes(tag.substr(0, blank) + padding + tag.substr(blank), list);
        EXPECT_EQ(list.Lines(), lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ParseAttributesTest,
    ::testing::Values(
        AttributeCase{"NoAttributes", "<a>", {}},
        AttributeCase{"TabIsNoSeparator", "<a\tx=\"1\">", {}},
        AttributeCase{"Quoted", "<a a=\"1\" b=\"x y\">", {"a=1", "b=x y"}},
        AttributeCase{"Unquoted", "<a a=1>", {"a=1"}},
        AttributeCase{"EntitiesDecoded", "<a a=\"&lt;b&gt;\">", {"a=<b>"}},
        AttributeCase{"DecodedOnce", "<a v=\"&amp;lt;\">", {"v=&lt;"}},
        AttributeCase{"QuoteEntity", "<a v=\"&quot;\">", {"v=\""}},
        AttributeCase{"BreakInValue", "<a v=\"x<br/>y\">", {"v=x\r\ny"}},
        AttributeCase{"EmptyTag", "<x a=\"1\"/>", {"a=1"}},
        AttributeCase{"EmptyTagWithBlank", "<x a=\"1\" />", {"a=1"}},
        AttributeCase{"OnlyOneSlashDropped", "<x a=1//>", {"a=1/"}},
        AttributeCase{"TwoByteValueStays", "<a a=\"\">", {"a=\"\""}},
        AttributeCase{"TwoByteHalfQuotedStays", "<a v=\"x>", {"v=\"x"}},
        AttributeCase{"OnlyOpeningQuote", "<a v=\"xy>", {"v=xy"}},
        AttributeCase{"EqualsInQuotedValue", "<a href=\"x=y\">", {"href=x=y"}},
        AttributeCase{"NoValue", "<o selected>", {"selected"}},
        AttributeCase{"DuplicateInOtherCase", "<a a=\"1\" A=\"2\">", {"A=1", "A=\"2\""}},
        AttributeCase{"SingleQuotesDoNotProtect", "<a a='x y'>", {"a='x", "y'"}},
        AttributeCase{"EmptyValueLastIsDropped", "<e x=\"1\" a=>", {"x=1"}},
        AttributeCase{"EmptyValueFirst", "<e b= c=\"1\">", {"c=1"}},
        AttributeCase{"EmptyValueInTheMiddle", "<e a=\"1\" b= c=\"2\" d=\"3\">",
                      {"a=1", "c=2", "d=3"}},
        AttributeCase{"LoneEquals", "<e x = \"1\">", {"x", "\"1\""}},
        AttributeCase{"LaterEmptyValueTakesTheFirstValue", "<e k=\"v\" K=>", {"K=v", "K="}},
        AttributeCase{"EmptyValueFirstInOtherCase", "<e k= K=\"x\">", {"K=x"}},
        AttributeCase{"LeadingEqualsRemoved", "<e = x>", {"x"}},
        AttributeCase{"LineWithoutEqualsFindsALaterEmptyName", "<e x =\"q\" y>",
                      {"x", "=q", "y"}},
        AttributeCase{"OtherCaseTwice", "<e Ab=\"1\" aB=\"2\" AB=\"3\">",
                      {"AB=1", "aB=\"2\"", "AB=\"3\""}},
        AttributeCase{"UnclosedSlashStays", "<x a=1/", {"a=1/"}},
        AttributeCase{"UnclosedQuoted", "<x a=\"1\"", {"a=1"}}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

// --- The tree builder --------------------------------------------------------------------

struct LoadCase {
    const char* name;
    std::string document;
    Lines tree;
    friend void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }
};

class LoadTableTest : public ::testing::TestWithParam<LoadCase> {
protected:
    void ExpectLoad(bool whole)
    {
        TLumXMLParser parser(nullptr);
        EventLog log;
        log.Attach(parser);
        TMemoryStream stream(GetParam().document);
        if (whole)
            parser.Root()->LoadWholeStream(stream);
        else
            parser.LoadFromStream(stream);
        EXPECT_EQ(Dump(*parser.Root()), GetParam().tree);
        EXPECT_EQ(log.events, (Lines{"BeforeLoad", "OnLoaded"}));
    }
};

TEST_P(LoadTableTest, WindowTokenizer) { ExpectLoad(false); }

TEST_P(LoadTableTest, WholeStreamTokenizer) { ExpectLoad(true); }

INSTANTIATE_TEST_SUITE_P(
    Documents, LoadTableTest,
    ::testing::Values(
        LoadCase{"Empty", "", {"0<>"}},
        LoadCase{"TopElementNamesTheRoot", "<a></a>", {"0<a>"}},
        LoadCase{"LoneEmptyTagIsAChild", "<a/>", {"0<>", "1<a>"}},
        LoadCase{"TwoEmptyTags", "<a/><b/>", {"0<>", "1<a>", "1<b>"}},
        LoadCase{"TextAroundAChild", "<a>x<b/>y</a>", {"0<a>x\r\ny", "1<b>"}},
        LoadCase{"CommentJoinsText", "<a>one<!-- c -->two</a>", {"0<a>one\r\ntwo"}},
        LoadCase{"JoinDecodesAgain", "<a>&amp;lt;<b/>z</a>", {"0<a><\r\nz", "1<b>"}},
        LoadCase{"SinglePieceDecodedOnce", "<a>&amp;lt;</a>", {"0<a>&lt;"}},
        LoadCase{"EveryJoinDecodesAgain", "<a>&amp;amp;lt;<b/>x<c/>y</a>",
                 {"0<a><\r\nx\r\ny", "1<b>", "1<c>"}},
        LoadCase{"LaterPieceDecodedAgain", "<a>plain<b/>&amp;lt;<c/>q</a>",
                 {"0<a>plain\r\n<\r\nq", "1<b>", "1<c>"}},
        LoadCase{"DecodedBreakMarkupBecomesABreak", "<a>&amp;lt;br/><b/>z<c/>w</a>",
                 {"0<a>\r\n\r\nz\r\nw", "1<b>", "1<c>"}},
        LoadCase{"PartialEntitiesNeverMeet", "<a>x&amp;<br/>lt;y</a>",
                 {"0<a>x&\r\nlt;y", "1<br>"}},
        LoadCase{"LineBreakInTextIsLost", "<a>line1\r\nline2</a>", {"0<a>line1line2"}},
        LoadCase{"BlankRunsInText", "<a>x   y</a>", {"0<a>x y"}},
        LoadCase{"BreakMarkupGivesAChild", "<a>x<br/>y</a>", {"0<a>x\r\ny", "1<br>"}},
        LoadCase{"IndentationLeavesNoText", "<a>\r\n  <b>\r\n    <c/>\r\n  </b>\r\n</a>\r\n",
                 {"0<a>", "1<b>", "2<c>"}},
        LoadCase{"ByteOrderMarkBecomesRootText", "\xEF\xBB\xBF<a>t</a>",
                 {"0<a>\xEF\xBB\xBF\r\nt"}},
        LoadCase{"EndTagsCloseWhateverIsOpen", "<a><b></a></b>", {"0<a>", "1<b>"}},
        LoadCase{"DoctypeBecomesTheRoot", "<!DOCTYPE rss>\r\n<rss version=\"2.0\"><c/></rss>",
                 {"0<!DOCTYPE> @rss", "1<rss> @version=2.0", "2<c>"}},
        LoadCase{"NamedTagDropsNamelessTagsAttributes", "< x=\"1\"><a>t</a>", {"0<a>t"}},
        LoadCase{"NamedTagReplacesNamelessTagsAttributes", "< x=\"1\"><a y=\"2\">t</a>",
                 {"0<a>t @y=2"}},
        LoadCase{"TabBetweenNameAndAttributes", "<a\tx=\"1\">t</a>", {"0<a\tx=\"1\">t"}},
        LoadCase{"TabThenSlash", "<a\thref=\"x/y\">t</a>", {"0<a\thref=\"x>t"}},
        LoadCase{"LoneLfSeparatesAttributes", "<a x=\"1\"\ny=\"2\"/>",
                 {"0<>", "1<a> @x=1 @y=2"}},
        LoadCase{"CrLfRunsAttributesTogether", "<a x=\"1\"\r\ny=\"2\"/>",
                 {"0<>", "1<a> @x=1\"y=\"2"}},
        LoadCase{"BlankRunsInAttributes", "<a x=\"1\"   y=\"p  q\"/>",
                 {"0<>", "1<a> @x=1 @y=p q"}},
        LoadCase{"EmptyValueBeforeOthers", "<e b= c=\"1\"/>", {"0<>", "1<e> @c=1"}},
        LoadCase{"LoneEqualsBetweenBlanks", "<e x = \"1\"/>", {"0<>", "1<e> @x @\"1\""}},
        LoadCase{"TokensAfterTopElementIgnored", "<a>t</a>junk<b/><c>u</c></a></z><d/>",
                 {"0<a>t"}},
        LoadCase{"UnclosedTagAtEnd", "<r><abc", {"0<r>", "1<abc>"}},
        LoadCase{"UnclosedAttributeSlash", "<x a=1/", {"0<x> @a=1/"}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// --- CDATA sections ----------------------------------------------------------------------

// A feed as blog software writes it: authors and descriptions in CDATA sections, one with
// HTML over two lines, and three items.
const std::string kBlogFeed = CrLfLines({
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<rss version=\"2.0\">",
    "<channel>",
    "\t<title>A blog</title>",
    "\t<item>",
    "\t\t<title>First &amp; foremost</title>",
    "\t\t<dc:creator><![CDATA[Ann]]></dc:creator>",
    "\t\t<description><![CDATA[<p>One &amp; two</p>]]></description>",
    "\t\t<content:encoded><![CDATA[<p>Line one</p>",
    "<p>Line <b>two</b></p>]]></content:encoded>",
    "\t</item>",
    "\t<item>",
    "\t\t<title><![CDATA[Second]]></title>",
    "\t\t<description><![CDATA[a > b]]></description>",
    "\t</item>",
    "\t<item><title>Third</title><description><![CDATA[]]></description></item>",
    "</channel>",
    "</rss>",
});

const Lines kBlogFeedTree = {
    "0<rss> @version=2.0",
    "1<channel>",
    "2<title>A blog",
    "2<item>",
    "3<title>First & foremost",
    "3<dc:creator>Ann",
    "3<description><p>One &amp; two</p>",
    "3<content:encoded><p>Line one</p>\r\n<p>Line <b>two</b></p>",
    "2<item>",
    "3<title>Second",
    "3<description>a > b",
    "2<item>",
    "3<title>Third",
    "3<description>",
};

INSTANTIATE_TEST_SUITE_P(
    Sections, LoadTableTest,
    ::testing::Values(
        LoadCase{"BlogFeed", kBlogFeed, kBlogFeedTree},
        LoadCase{"NeverDecoded", "<a><![CDATA[&amp;lt; <br/> &quot;]]></a>",
                 {"0<a>&amp;lt; <br/> &quot;"}},
        LoadCase{"BlanksAndBreaksKept", "<a><![CDATA[  two  blanks\r\n\tand a break ]]></a>",
                 {"0<a>  two  blanks\r\n\tand a break "}},
        LoadCase{"MarkupInsideMakesNoChildren", "<a><![CDATA[<b>c</b><d/>]]></a>",
                 {"0<a><b>c</b><d/>"}},
        LoadCase{"LaterPieceDoesNotDecodeIt", "<a><![CDATA[&amp;]]><b/>x &amp;amp; y</a>",
                 {"0<a>&amp;\r\nx &amp; y", "1<b>"}},
        LoadCase{"ItDecodesTheOrdinaryPiecesAgain", "<a>&amp;lt;<b/><![CDATA[&lt;]]></a>",
                 {"0<a><\r\n&lt;", "1<b>"}},
        LoadCase{"BetweenOrdinaryPieces", "<a>&amp;amp;amp;<![CDATA[&amp;]]>&amp;amp;</a>",
                 {"0<a>&\r\n&amp;\r\n&amp;"}},
        LoadCase{"JoinsAcrossAComment", "<a>x<!-- c --><![CDATA[y]]>z</a>",
                 {"0<a>x\r\ny\r\nz"}},
        LoadCase{"EmptyAddsNothing", "<a>&amp;lt;<![CDATA[]]><![CDATA[]]></a><![CDATA[]]>",
                 {"0<a>&lt;"}},
        LoadCase{"BlanksOnlyAddNothing", "<a>x<![CDATA[ \r\n\t ]]></a>", {"0<a>x"}},
        LoadCase{"BlanksOnlyFirstAddNothing", "<a><![CDATA[  ]]>&amp;lt;<b/>y</a>",
                 {"0<a><\r\ny", "1<b>"}},
        LoadCase{"BeforeTheTopElementIsRootText", "<![CDATA[&x]]><a>t</a>", {"0<a>&x\r\nt"}},
        LoadCase{"AfterTheTopElementIgnored", "<a>t</a><![CDATA[x]]>", {"0<a>t"}},
        LoadCase{"DoctypeStillBecomesTheRoot",
                 "<!DOCTYPE rss>\r\n<rss><t><![CDATA[x]]></t></rss>",
                 {"0<!DOCTYPE> @rss", "1<rss>", "2<t>x"}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// --- Comments, instructions and declarations holding ">" ---------------------------------

// They end where XML ends them: a comment is skipped whole, an instruction other than the
// declaration and a document type declaration still become an item, internal subset and all.
INSTANTIATE_TEST_SUITE_P(
    Declarations, LoadTableTest,
    ::testing::Values(
        LoadCase{"CommentHoldingATagBeforeTheFeed",
                 "<!-- a <b>x</b> -->\r\n<rss version=\"2.0\"><channel><title>T</title>"
                 "</channel></rss>\r\n",
                 {"0<rss> @version=2.0", "1<channel>", "2<title>T"}},
        LoadCase{"CommentHoldingACloserJoinsText", "<a>one<!-- x > y -->two</a>",
                 {"0<a>one\r\ntwo"}},
        LoadCase{"DeclarationHoldingACloser",
                 "<?xml version=\"1.0\" x=\">\"?>\r\n<a>t</a>", {"0<a>t"}},
        LoadCase{"DoctypeWithInternalSubset",
                 "<?xml version=\"1.0\"?>\r\n"
                 "<!DOCTYPE rss [ <!ENTITY a \"x\"> <!ENTITY b \"y\"> ]>\r\n"
                 "<rss version=\"2.0\"><channel><title>T</title></channel></rss>\r\n",
                 {"0<!DOCTYPE> @rss @[ @<!ENTITY @a @\"x\"> @<!ENTITY @b @\"y\"> @]",
                  "1<rss> @version=2.0", "2<channel>", "3<title>T"}},
        LoadCase{"DoctypeSubsetHoldingCommentsAndClosers",
                 "<!DOCTYPE r [<!-- <x> --><!ENTITY a \"b>c\">]><r>t</r>",
                 {"0<!DOCTYPE> @r @[<!-- @<x> @--><!ENTITY @a @\"b>c\">]", "1<r>t"}},
        LoadCase{"InstructionHoldingACloser", "<?php echo \"a>b\"; ?>\r\n<rss>t</rss>",
                 {"0<?php> @echo @\"a>b\"; @?", "1<rss>t"}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// A text of ordinary pieces and sections: at each join the ordinary pieces are decoded once
// more, the sections never; here done as written, piece by piece.
struct Piece {
    bool section;
    std::string bytes;
};

std::string JoinedAsWritten(const std::vector<Piece>& pieces)
{
    std::vector<Piece> text;
    for (const Piece& piece : pieces) {
        for (Piece& earlier : text)
            if (!earlier.section)
                earlier.bytes = DecodeEntities(earlier.bytes);
        text.push_back({piece.section, piece.section ? piece.bytes : DecodeEntities(piece.bytes)});
    }
    std::string joined;
    for (size_t i = 0; i < text.size(); ++i)
        joined += (i == 0 ? "" : "\r\n") + text[i].bytes;
    return joined;
}

struct SectionPiecesCase {
    const char* name;
    std::vector<Piece> pieces;  // separated by empty tags in the document
    friend void PrintTo(const SectionPiecesCase& c, std::ostream* out) { *out << c.name; }
};

class JoinedSectionTest : public ::testing::TestWithParam<SectionPiecesCase> {};

TEST_P(JoinedSectionTest, SectionsAreNeverDecoded)
{
    std::string document = "<r>";
    for (const Piece& piece : GetParam().pieces)
        document += (piece.section ? "<![CDATA[" + piece.bytes + "]]>" : piece.bytes) + "<b/>";
    document += "</r>";
    const std::string expected = JoinedAsWritten(GetParam().pieces);
    for (const bool whole : {false, true}) {
        TLumXMLParser parser(nullptr);
        TMemoryStream stream(document);
        if (whole)
            parser.Root()->LoadWholeStream(stream);
        else
            parser.LoadFromStream(stream);
        EXPECT_EQ(parser.Root()->Text(), expected) << (whole ? "whole stream" : "window");
    }
}

// Sections among ordinary pieces whose entities are nested deeper than the pieces.
std::vector<Piece> SectionsAmongNestedPieces(int pieces)
{
    std::vector<Piece> all;
    for (int i = 0; i < pieces; ++i) {
        if (i % 3 == 1)
            all.push_back({true, "&amp;amp;lt;" + std::to_string(i)});
        else
            all.push_back({false, "&amp;amp;amp;amp;lt;" + std::to_string(i)});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, JoinedSectionTest,
    ::testing::Values(
        SectionPiecesCase{"SectionFirst", {{true, "&amp;lt;"}, {false, "&amp;lt;"}, {false, "z"}}},
        SectionPiecesCase{"SectionLast", {{false, "&amp;amp;lt;"}, {false, "q"}, {true, "&lt;"}}},
        SectionPiecesCase{"OnlySections", {{true, "&lt;"}, {true, "&amp;"}, {true, "<br/>"}}},
        SectionPiecesCase{"SectionMakesABreakAppear",
                          {{false, "&amp;lt;br/&amp;gt;"}, {true, "&gt;"}, {true, "x"}}},
        SectionPiecesCase{"SectionHoldsWhatEndsAnEntity", {{false, "&amp;amp"}, {true, ";lt;"}}},
        SectionPiecesCase{"ManyPieces", SectionsAmongNestedPieces(40)}),
    [](const ::testing::TestParamInfo<SectionPiecesCase>& info) { return info.param.name; });

// The names of an item's subtree in document order, without the "br" items that a saved
// line break becomes.
void NamesInto(const TXMLItem& item, Lines& names)
{
    if (item.Name() != "br")
        names.emplace_back(item.Name());
    for (int i = 0; i < item.Count(); ++i)
        NamesInto(*item.Items(i), names);
}

bool IsBlankText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Feeds written elsewhere, where they are at hand: the bytes of every CDATA section stand in an
// item's text, no section names an item, and the saved document loads again to the same
// elements.
TEST(RealFeedTest, SectionsArriveAsTextAndSaveWellFormed)
{
    namespace fs = std::filesystem;
    const fs::path dir(PELMORA_REALFEEDS_DIR);
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no real feeds at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string bytes = enginetest::ReadFile(entry.path().string());
        if (bytes.find("<![CDATA[") == std::string::npos)
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        TLumXMLParser parser(nullptr);
        parser.LoadFromFile(entry.path().string());
        std::string texts;
        std::vector<const TXMLItem*> work{parser.Root()};
        while (!work.empty()) {
            const TXMLItem* item = work.back();
            work.pop_back();
            EXPECT_FALSE(item->Name().starts_with("![CDATA[")) << item->Name();
            texts += std::string(item->Text()) + '\0';
            for (int i = 0; i < item->Count(); ++i)
                work.push_back(item->Items(i));
        }
        for (size_t at = bytes.find("<![CDATA["); at != std::string::npos;) {
            const size_t end = bytes.find("]]>", at + 9);
            ASSERT_NE(end, std::string::npos);
            const std::string section = bytes.substr(at + 9, end - at - 9);
            if (!IsBlankText(section)) {
                EXPECT_NE(texts.find(section), std::string::npos) << section.substr(0, 80);
            }
            at = bytes.find("<![CDATA[", end + 3);
        }
        TMemoryStream saved;
        parser.SaveToStream(saved, false);
        saved.SetPosition(0);
        TLumXMLParser again(nullptr);
        again.Root()->LoadWholeStream(saved);
        Lines before;
        Lines after;
        NamesInto(*parser.Root(), before);
        NamesInto(*again.Root(), after);
        EXPECT_EQ(after, before);
    }
    EXPECT_GT(files, 0);
}

// --- Texts of many pieces ----------------------------------------------------------------

// A text that gets another piece is decoded again whole: here done as written, piece by piece.
std::string JoinedAsWritten(const Lines& pieces)
{
    std::string text;
    for (const std::string& piece : pieces)
        text = DecodeEntities(text.empty() ? piece : text + "\r\n" + piece);
    return text;
}

struct PiecesCase {
    const char* name;
    Lines pieces;  // the element's text pieces, separated by empty tags in the document
    friend void PrintTo(const PiecesCase& c, std::ostream* out) { *out << c.name; }
};

class JoinedTextTest : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(JoinedTextTest, EveryJoinDecodesTheWholeTextAgain)
{
    std::string document = "<r>";
    for (const std::string& piece : GetParam().pieces)
        document += piece + "<b/>\r\n";
    document += "</r>";
    const std::string expected = JoinedAsWritten(GetParam().pieces);
    for (const bool whole : {false, true}) {
        TLumXMLParser parser(nullptr);
        TMemoryStream stream(document);
        if (whole)
            parser.Root()->LoadWholeStream(stream);
        else
            parser.LoadFromStream(stream);
        EXPECT_EQ(parser.Root()->Text(), expected) << (whole ? "whole stream" : "window");
    }
}

// The first piece's entity nested levels deep, so each later piece peels one level off.
Lines NestedFirstPiece(int levels, const std::string& entity, int pieces)
{
    std::string first = "&";
    for (int i = 0; i < levels; ++i)
        first += "amp;";
    Lines all{"x " + first + entity + " y"};
    for (int i = 1; i < pieces; ++i)
        all.push_back(i % 3 == 0 ? "&amp;amp;" + std::to_string(i) : "p" + std::to_string(i));
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, JoinedTextTest,
    ::testing::Values(
        PiecesCase{"OnePiece", {"&amp;lt;"}},
        PiecesCase{"SecondPieceDecodesTheFirstAgain", {"&amp;lt;", "z"}},
        PiecesCase{"BreakMadeOverTwoJoins", {"&amp;lt;br/&amp;gt;", "a", "b"}},
        PiecesCase{"BreakClosedByALaterGreaterThan", {"&lt;br/&amp;amp;gt;", "a", "b", "c"}},
        PiecesCase{"LessThanWaitsForItsGreaterThan", {"&amp;lt;br/&amp;amp;amp;gt;", "a", "b"}},
        PiecesCase{"QuoteAndAmpersandChains", {"&amp;quot;&amp;amp;amp;", "1", "2", "3"}},
        PiecesCase{"EveryPieceUnsettled", {"&amp;amp;lt;", "&amp;amp;gt;", "&amp;lt;", "&lt;"}},
        PiecesCase{"NotAnEntity", {"&am p; &LT; &#60; >", "&amp", "p;"}},
        PiecesCase{"NestedDeeperThanThePieces", NestedFirstPiece(40, "lt;", 10)},
        PiecesCase{"NestedAsDeepAsThePieces", NestedFirstPiece(300, "gt;", 301)},
        PiecesCase{"NestedBreak", NestedFirstPiece(50, "lt;br/&gt;", 60)}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return info.param.name; });

// A small feed on nine lines ending in CR LF: declaration, style sheet, entities, comment.
const std::string kSampleFeed = CrLfLines({
    "<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
    "<?xml-stylesheet type=\"text/xsl\" href=\"feed.xsl\"?>",
    "<rss version=\"2.0\">",
    "<channel>",
    "<title>Rates &amp; news</title>",
    "<!-- note -->",
    "<item><title>A &lt;B&gt;</title><link>page1</link><guid isPermaLink=\"false\" /></item>",
    "</channel>",
    "</rss>",
});

const Lines kSampleFeedTree = {
    "0<rss> @version=2.0", "1<channel>", "2<title>Rates & news", "2<item>",
    "3<title>A <B>",       "3<link>page1", "3<guid> @isPermaLink=false",
};

TEST(LoadFileTest, SampleFeed)
{
    TempDir dir;
    const std::string name = dir.File("local.xml");
    WriteFile(name, kSampleFeed);
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);

    parser.LoadFromFile(name);
    EXPECT_EQ(Dump(*parser.Root()), kSampleFeedTree);
    EXPECT_EQ(parser.StyleSheet(), "feed.xsl");
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "OnLoaded"}));

    // The change report is back on, and the file is closed.
    parser.Root()->Items(0)->SetText("changed");
    EXPECT_EQ(log.events.back(), "XMLItemChanged");
    EXPECT_NO_THROW(TFileStream again(name));
}

TEST(LoadFileTest, ReachableThroughTheInterface)
{
    TempDir dir;
    const std::string name = dir.File("local.xml");
    WriteFile(name, kSampleFeed);
    TLumXMLParser parser(nullptr);
    IXMLParser& intf = parser;
    intf.LoadFromFile(name);
    EXPECT_EQ(Dump(*intf.Root()), kSampleFeedTree);

    TMemoryStream stream("<other/>"s);
    intf.LoadFromStream(stream);
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<>", "1<other>"}));
}

TEST(LoadTest, EachLoadStartsFromAClearedItem)
{
    TLumXMLParser parser(nullptr);
    TMemoryStream first("<a x=\"1\">t<b/></a>"s);
    parser.LoadFromStream(first);
    TMemoryStream second("<c/>"s);
    parser.LoadFromStream(second);
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<>", "1<c>"}));
}

// Several MiB of items, so that the tree reaches the store's large pages, which a document
// loaded in its place takes over with the old tree's bytes still in them.
std::string LargeDocument(int items, const std::string& name, const std::string& text)
{
    std::string xml = "<feed>\r\n";
    for (int i = 0; i < items; ++i) {
        xml += "  <" + name + " n=\"" + std::to_string(i) + "\">";
        for (int j = 0; j < i % 4; ++j)
            xml += "<" + name.substr(0, 1 + j) + ">" + text.substr(0, size_t(i % 97)) + "</" +
                   name.substr(0, 1 + j) + ">";
        xml += text.substr(size_t(i % 7)) + "</" + name + ">\r\n";
    }
    return xml + "</feed>\r\n";
}

TEST(LoadTest, ALargeDocumentLoadedOverAnotherEqualsItLoadedAlone)
{
    const std::string text =
        "a &lt;b&gt; &amp; &quot;c&quot; " + std::string(120, 'x') + " d<br/>e";
    TMemoryStream first(LargeDocument(40000, "entry-with-a-long-name", std::string(200, 'q')));
    const std::string second = LargeDocument(25000, "it", text);
    TLumXMLParser reloaded(nullptr);
    reloaded.LoadFromStream(first);
    TMemoryStream secondIn(second);
    reloaded.LoadFromStream(secondIn);
    TLumXMLParser alone(nullptr);
    TMemoryStream secondAgain(second);
    alone.LoadFromStream(secondAgain);
    TMemoryStream reloadedOut;
    reloaded.SaveToStream(reloadedOut, false);
    TMemoryStream aloneOut;
    alone.SaveToStream(aloneOut, false);
    ASSERT_GT(aloneOut.Bytes().size(), size_t(4) << 20);
    EXPECT_TRUE(reloadedOut.Bytes() == aloneOut.Bytes());
}

TEST(LoadTest, ItemOutsideAnyComponentLoadsWithoutEvents)
{
    const std::string document = "<?xml-stylesheet href=\"x.xsl\"?><a x=\"1\"><b/>t</a>";
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole stream" : "window");
        TXMLItem item;
        TMemoryStream stream(document);
        if (whole)
            item.LoadWholeStream(stream);
        else
            item.LoadFromStream(stream);
        EXPECT_EQ(Dump(item), (Lines{"0<a>t @x=1", "1<b>"}));
        EXPECT_EQ(item.Items(0)->Parser(), nullptr);
    }
}

// --- Texts first read after the load -----------------------------------------------------

// Texts of every kind a load keeps: plain, with references, with CR LF pairs and blank runs,
// with both, of many pieces, from a CDATA section, and one split at the 4096-byte window's end.
const std::string kTextKinds = "<r>\r\n"
    "<a>plain</a>\r\n"
    "<b>x &amp;lt; &lt;br/&gt; &quot;q&quot; &amp;amp; &am p;</b>\r\n"
    "<c>one\r\n  two\n\rthree\r\r\n\n    four</c>\r\n"
    "<d>&lt;p&gt;\r\nline  &amp; \r\n\r\nend&gt;</d>\r\n"
    "<e>&amp;lt;<x/>&amp;gt;<y/>z</e>\r\n"
    "<f><![CDATA[&amp; kept]]>&amp;lt;</f>\r\n"
    "<g>" + std::string(1500, 'w') + "\r\n &amp; " + std::string(1500, 'v') + "</g>\r\n"
    "<h attr=\"v\">&gt;\r\n</h>\r\n"
    "<i>" + std::string(3000, 'w') + "\r\n &amp;  " + std::string(3000, 'v') + "</i>\r\n"
    "</r>\r\n";

// Every text read at once after the load, as the texts of a load used to be made.
std::vector<std::string> TextsReadAtOnce(bool whole)
{
    TLumXMLParser parser(nullptr);
    TMemoryStream stream(kTextKinds);
    if (whole)
        parser.Root()->LoadWholeStream(stream);
    else
        parser.LoadFromStream(stream);
    return Dump(*parser.Root());
}

TEST(FirstReadTextTest, EachTextIsItsTokenDecoded)
{
    // The single-piece texts against the tokenizer's own cleaned token, decoded.
    std::vector<std::string> tokens;
    TMemoryStream stream(kTextKinds);
    TXMLTokenizer tokenizer(stream);
    for (TXMLToken token = tokenizer.Token(); token != xtEOF; token = tokenizer.NextToken())
        if (token == xtText)
            tokens.push_back(DecodeEntities(tokenizer.TokenText()));
    TLumXMLParser parser(nullptr);
    TMemoryStream again(kTextKinds);
    parser.LoadFromStream(again);
    const TXMLItem& root = *parser.Root();
    ASSERT_EQ(root.Count(), 9);
    EXPECT_EQ(root.Items(0)->Text(), tokens[0]);
    EXPECT_EQ(root.Items(1)->Text(), tokens[1]);
    EXPECT_EQ(root.Items(2)->Text(), tokens[2]);
    EXPECT_EQ(root.Items(3)->Text(), tokens[3]);
    EXPECT_EQ(root.Items(6)->Text(), tokens[9]);
    EXPECT_EQ(root.Items(7)->Text(), tokens[10]);
    EXPECT_EQ(root.Items(2)->Text(), "one twothree\r\n four");
    // Read twice, the same bytes.
    EXPECT_EQ(root.Items(3)->Text(), tokens[3]);
}

// What is done to the loaded tree before any text is read.
struct FirstUseCase {
    const char* name;
    bool whole;  // through the whole-stream tokenizer
    // Does it, and gives what it shows; the tree is dumped after it.
    std::function<std::string(TLumXMLParser&)> use;
    friend void PrintTo(const FirstUseCase& c, std::ostream* out) { *out << c.name; }
};

class FirstReadUseTest : public ::testing::TestWithParam<FirstUseCase> {};

TEST_P(FirstReadUseTest, GivesWhatTextsReadAtOnceGive)
{
    const FirstUseCase& c = GetParam();
    // The same use on a tree whose texts were all read right after its load.
    TLumXMLParser eager(nullptr);
    TMemoryStream eagerStream(kTextKinds);
    if (c.whole)
        eager.Root()->LoadWholeStream(eagerStream);
    else
        eager.LoadFromStream(eagerStream);
    ASSERT_EQ(Dump(*eager.Root()), TextsReadAtOnce(c.whole));
    const std::string expected = c.use(eager);

    TLumXMLParser parser(nullptr);
    TMemoryStream stream(kTextKinds);
    if (c.whole)
        parser.Root()->LoadWholeStream(stream);
    else
        parser.LoadFromStream(stream);
    EXPECT_EQ(c.use(parser), expected);
    EXPECT_EQ(Dump(*parser.Root()), Dump(*eager.Root()));
}

std::string SavedBytes(TLumXMLParser& parser)
{
    TMemoryStream out;
    parser.SaveToStream(out, false);
    return std::string(out.Bytes());
}

INSTANTIATE_TEST_SUITE_P(
    Uses, FirstReadUseTest,
    ::testing::Values(
        FirstUseCase{"Save", false, SavedBytes},
        FirstUseCase{"SaveWholeStream", true, SavedBytes},
        FirstUseCase{"AsString", false,
                     [](TLumXMLParser& p) { return p.Root()->AsString(2); }},
        FirstUseCase{"AsStringOfOne", false,
                     [](TLumXMLParser& p) { return p.Root()->Items(3)->AsString(0); }},
        FirstUseCase{"ItemByNameText", false,
                     [](TLumXMLParser& p) {
                         return std::string(p.Root()->ItemByName("D")->Text());
                     }},
        FirstUseCase{"SetTextFirst", false,
                     [](TLumXMLParser& p) {
                         p.Root()->Items(1)->SetText("set &amp;");
                         p.Root()->Items(2)->SetText(std::string(200, 'n'));
                         return std::string(p.Root()->Items(1)->Text());
                     }},
        FirstUseCase{"DeleteUnread", false,
                     [](TLumXMLParser& p) {
                         p.Root()->Delete(6);
                         p.Root()->Delete(3);
                         return std::string(p.Root()->Items(4)->Text());
                     }},
        FirstUseCase{"ChildMovedUnread", false,
                     [](TLumXMLParser& p) {
                         p.Root()->Items(2)->SetParent(p.Root()->Items(0));
                         return p.Root()->Items(0)->AsString(0);
                     }},
        FirstUseCase{"ReloadedUnread", false,
                     [](TLumXMLParser& p) {
                         TMemoryStream again(kTextKinds);
                         p.LoadFromStream(again);
                         return SavedBytes(p);
                     }}),
    [](const ::testing::TestParamInfo<FirstUseCase>& info) { return info.param.name; });

// --- The style sheet ---------------------------------------------------------------------

class StyleSheetLoadTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StyleSheetLoadTest, SetsStyleSheetFromTheInstruction)
{
    TLumXMLParser parser(nullptr);
    parser.SetStyleSheet("old.xsl");
    TMemoryStream stream(GetParam().input);
    parser.LoadFromStream(stream);
    EXPECT_EQ(parser.StyleSheet(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, StyleSheetLoadTest,
    ::testing::Values(
        TextCase{"Lowercase", "<?xml-stylesheet type=\"text/xsl\" href=\"feed.xsl\"?><a/>",
                 "feed.xsl"},
        TextCase{"Capitals", "<?XML-STYLESHEET TYPE=\"text/xsl\" HREF=\"View.XSL\"?><a/>",
                 "View.XSL"},
        TextCase{"MixedCaseMarker", "<?xml-stylesheet Href=\"m.xsl\"?>", "m.xsl"},
        TextCase{"NoInstructionKeepsTheOld", "<a/>", "old.xsl"},
        TextCase{"DeclarationIsIgnored", "<?xml version=\"1.0\" href=\"no.xsl\"?>", "old.xsl"},
        TextCase{"NoHrefKeepsTheOld", "<?xml-stylesheet type=\"text/xsl\"?>", "old.xsl"},
        TextCase{"SingleQuotedHrefKeepsTheOld", "<?xml-stylesheet href='q.xsl'?>", "old.xsl"},
        TextCase{"UnclosedValueKeepsTheRest", "<?xml-stylesheet href=\"a.xsl?>", "a.xsl?>"},
        TextCase{"EmptyHref", "<?xml-stylesheet href=\"\"?>", ""},
        TextCase{"BlanksCollapsed", "<?xml-stylesheet href=\"a  b.xsl\"?>", "a b.xsl"},
        TextCase{"InsideAnElement", "<a><?xml-stylesheet href=\"in.xsl\"?></a>", "in.xsl"},
        TextCase{"AfterTheTopElement", "<a></a><?xml-stylesheet href=\"late.xsl\"?>",
                 "late.xsl"},
        TextCase{"CloserInAnotherPseudoAttribute",
                 "<?xml-stylesheet title=\"a>b\" href=\"s.xsl\"?><a/>", "s.xsl"},
        TextCase{"LastOneWins",
                 "<?xml-stylesheet href=\"1.xsl\"?><?xml-stylesheet href=\"2.xsl\"?>", "2.xsl"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// --- The whole-file retry ----------------------------------------------------------------

// A root, 100 short lines, a 5000-byte line of text that no window holds, the end tag.
std::string DocumentWithLongLine()
{
    std::string document = "<r>\r\n";
    for (int i = 0; i < 100; ++i)
        document += "<i/>\r\n";
    return document + std::string(5000, 'x') + "\r\n</r>\r\n";
}

Lines TreeOfDocumentWithLongLine(bool withText)
{
    Lines tree = {"0<r>" + (withText ? std::string(5000, 'x') : "")};
    tree.insert(tree.end(), 100, "1<i>");
    return tree;
}

TEST(FallbackTest, LongLineLoadsThroughTheWholeFile)
{
    TempDir dir;
    const std::string name = dir.File("long.xml");
    WriteFile(name, DocumentWithLongLine());
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    parser.LoadFromFile(name);
    // The retry starts from a cleared root: the first attempt's 100 children are not doubled.
    EXPECT_EQ(Dump(*parser.Root()), TreeOfDocumentWithLongLine(true));
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "BeforeLoad", "OnLoaded"}));
}

TEST(FallbackTest, OneLineDocumentOf10kLoads)
{
    std::string document = "<r>";
    Lines tree = {"0<r>"};
    for (int i = 0; i < 420; ++i) {
        document += "<i>abcdefghijklmnopq</i>";
        tree.push_back("1<i>abcdefghijklmnopq");
    }
    document += "</r>";
    ASSERT_GE(document.size(), 10000u);
    TempDir dir;
    const std::string name = dir.File("oneline.xml");
    WriteFile(name, document);
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    parser.LoadFromFile(name);
    EXPECT_EQ(Dump(*parser.Root()), tree);
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "BeforeLoad", "OnLoaded"}));
}

TEST(FallbackTest, LongFileWithShortLinesLoadsInOneAttempt)
{
    std::string document = "<r>\r\n";
    for (int i = 0; i < 1000; ++i)
        document += "  <i>" + std::to_string(i) + "</i>\r\n";
    document += "</r>\r\n";
    TempDir dir;
    const std::string name = dir.File("short.xml");
    WriteFile(name, document);
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    parser.LoadFromFile(name);
    ASSERT_EQ(parser.Root()->Count(), 1000);
    EXPECT_EQ(parser.Root()->Items(999)->Text(), "999");
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "OnLoaded"}));
}

TEST(FallbackTest, StreamLoadHasNoRetry)
{
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    TMemoryStream stream(DocumentWithLongLine());
    EXPECT_EQ(MessageOf<EParserError>([&] { parser.LoadFromStream(stream); }),
              "Line too long on line 102");
    EXPECT_EQ(log.events, (Lines{"BeforeLoad"}));
    EXPECT_EQ(Dump(*parser.Root()), TreeOfDocumentWithLongLine(false));
    parser.Root()->SetText("after");
    EXPECT_EQ(log.events.back(), "XMLItemChanged");
}

TEST(FallbackTest, VetoOfTheRetryLeavesTheFirstAttemptsTree)
{
    TempDir dir;
    const std::string name = dir.File("long.xml");
    WriteFile(name, DocumentWithLongLine());
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    int asked = 0;
    parser.SetBeforeLoad([&](TObject*, bool& allow) {
        log.events.push_back("BeforeLoad");
        allow = ++asked == 1;
    });
    EXPECT_NO_THROW(parser.LoadFromFile(name));
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "BeforeLoad"}));
    EXPECT_EQ(Dump(*parser.Root()), TreeOfDocumentWithLongLine(false));
    parser.Root()->SetText("after");
    EXPECT_EQ(log.events.back(), "XMLItemChanged");
    EXPECT_NO_THROW(TFileStream again(name));
}

TEST(FallbackTest, ExceptionOfTheRetryReachesTheCallerAndClosesTheFile)
{
    TempDir dir;
    const std::string name = dir.File("long.xml");
    WriteFile(name, DocumentWithLongLine());
    TLumXMLParser parser(nullptr);
    int asked = 0;
    parser.SetBeforeLoad([&](TObject*, bool&) {
        if (++asked == 2)
            throw std::runtime_error("second thoughts");
    });
    EXPECT_THROW(parser.LoadFromFile(name), std::runtime_error);
    EXPECT_EQ(asked, 2);
    EXPECT_NO_THROW(TFileStream again(name));
}

// A section of short lines that together outgrow the window: the retry loads it.
TEST(FallbackTest, SectionLongerThanTheWindowLoadsThroughTheWholeFile)
{
    std::string section;
    for (int i = 0; i < 300; ++i)
        section += "<p>line " + std::to_string(i) + " &amp;</p>\r\n";
    TempDir dir;
    const std::string name = dir.File("section.xml");
    WriteFile(name, "<r>\r\n<t><![CDATA[" + section + "]]></t>\r\n<u/>\r\n</r>\r\n");
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    parser.LoadFromFile(name);
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<r>", "1<t>" + section, "1<u>"}));
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "BeforeLoad", "OnLoaded"}));
}

// A section of many lines that crosses the window's end but fits it: one attempt.
TEST(FallbackTest, SectionCrossingTheWindowLoadsInOneAttempt)
{
    std::string document = "<r>\r\n";
    for (int i = 0; i < 250; ++i)
        document += "  <i>" + std::to_string(i) + "</i>\r\n";
    const std::string section = "first line\r\n" + std::string(2000, 's') + "\r\nlast line";
    document += "<t><![CDATA[" + section + "]]></t>\r\n</r>\r\n";
    ASSERT_GT(document.size(), TXMLTokenizer::kWindowSize + 500);
    TempDir dir;
    const std::string name = dir.File("crossing.xml");
    WriteFile(name, document);
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    parser.LoadFromFile(name);
    ASSERT_EQ(parser.Root()->Count(), 251);
    EXPECT_EQ(parser.Root()->Items(250)->Text(), section);
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "OnLoaded"}));
}

// A section never closed fails in both attempts, on the line where it began; the tree keeps
// what was built before it.
TEST(FallbackTest, UnterminatedSectionFailsOnTheLineWhereItBegan)
{
    TempDir dir;
    const std::string name = dir.File("open.xml");
    WriteFile(name, "<r>\r\n<a>t</a>\r\n<b><![CDATA[x\r\ny\r\n</b>\r\n</r>\r\n");
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    EXPECT_EQ(MessageOf<EParserError>([&] { parser.LoadFromFile(name); }),
              "Unterminated CDATA section on line 3");
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "BeforeLoad"}));
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<r>", "1<a>t", "1<b>"}));
    EXPECT_NO_THROW(TFileStream again(name));
}

// A comment of short lines that together outgrow the window: the retry loads it, and the
// tokens after it stand on their lines.
TEST(FallbackTest, CommentLongerThanTheWindowLoadsThroughTheWholeFile)
{
    std::string comment = "<!--";
    for (int i = 0; i < 300; ++i)
        comment += " <p>line " + std::to_string(i) + " > </p>\r\n";
    TempDir dir;
    const std::string name = dir.File("comment.xml");
    WriteFile(name, "<r>\r\n<t>a" + comment + "-->b</t>\r\n<u/>\r\n</r>\r\n");
    TLumXMLParser parser(nullptr);
    EventLog log;
    log.Attach(parser);
    parser.LoadFromFile(name);
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<r>", "1<t>a\r\nb", "1<u>"}));
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "BeforeLoad", "OnLoaded"}));
}

// Never closed, a comment, an instruction or a declaration fails in both attempts on the line
// where it began, whether or not it outgrows the window; the tree keeps what came before.
TEST(FallbackTest, UnterminatedDeclarationsFailOnTheLineWhereTheyBegan)
{
    const std::string filler = [] {
        std::string lines;
        for (int i = 0; i < 300; ++i)
            lines += "short line " + std::to_string(i) + "\r\n";
        return lines;
    }();
    struct Case {
        std::string markup;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"<!-- x > y\r\n", "Unterminated comment on line 3"},
        {"<?php x > y\r\n", "Unterminated processing instruction on line 3"},
        {"<!DOCTYPE r [ <!ENTITY a \"b\">\r\n", "Unterminated document type declaration on line 3"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (const bool longer : {false, true}) {
            SCOPED_TRACE(c.markup + (longer ? " longer than the window" : ""));
            const std::string name = dir.File("open.xml");
            WriteFile(name, "<r>\r\n<a>t</a>\r\n<b>" + c.markup + (longer ? filler : "") +
                                "</b>\r\n</r>\r\n");
            TLumXMLParser parser(nullptr);
            EventLog log;
            log.Attach(parser);
            EXPECT_EQ(MessageOf<EParserError>([&] { parser.LoadFromFile(name); }), c.error);
            EXPECT_EQ(log.events, (Lines{"BeforeLoad", "BeforeLoad"}));
            EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<r>", "1<a>t", "1<b>"}));
        }
    }
}

// --- Vetoes and failures -----------------------------------------------------------------

// A component holding a loaded tree and a style sheet, with its events recorded.
class LoadedParserTest : public ::testing::Test {
protected:
    LoadedParserTest()
    {
        TMemoryStream stream("<?xml-stylesheet href=\"s.xsl\"?><old a=\"1\">t<k/></old>"s);
        parser.LoadFromStream(stream);
        before = Dump(*parser.Root());
        log.Attach(parser);
    }

    TempDir dir;
    TLumXMLParser parser{nullptr};
    EventLog log;
    Lines before;
    const std::string next = "<?xml-stylesheet href=\"new.xsl\"?><new/>";
};

TEST_F(LoadedParserTest, VetoedFileLoadChangesNothing)
{
    const std::string name = dir.File("next.xml");
    WriteFile(name, next);
    parser.SetBeforeLoad([&](TObject*, bool& allow) {
        log.events.push_back("BeforeLoad");
        allow = false;
    });
    parser.LoadFromFile(name);
    EXPECT_EQ(Dump(*parser.Root()), before);
    EXPECT_EQ(parser.StyleSheet(), "s.xsl");
    EXPECT_EQ(log.events, (Lines{"BeforeLoad"}));
    EXPECT_NO_THROW(TFileStream again(name));
    parser.Root()->SetText("after");
    EXPECT_EQ(log.events.back(), "XMLItemChanged");
}

TEST_F(LoadedParserTest, VetoedStreamLoadReadsNothing)
{
    TMemoryStream stream(next);
    parser.SetBeforeLoad([](TObject*, bool& allow) { allow = false; });
    parser.LoadFromStream(stream);
    EXPECT_EQ(Dump(*parser.Root()), before);
    EXPECT_EQ(parser.StyleSheet(), "s.xsl");
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(LoadedParserTest, MissingFileRaisesAndChangesNothing)
{
    const std::string name = dir.File("missing.xml");
    EXPECT_EQ(MessageOf<EFOpenError>([&] { parser.LoadFromFile(name); }),
              "Cannot open file " + name);
    EXPECT_EQ(Dump(*parser.Root()), before);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(LoadedParserTest, FileBeingSavedCannotBeLoaded)
{
    const std::string name = dir.File("busy.xml");
    WriteFile(name, next);
    TLumXMLParser saver(nullptr);
    bool tried = false;
    saver.SetBeforeSave([&](TObject*, bool& allow) {
        EXPECT_EQ(MessageOf<EFOpenError>([&] { parser.LoadFromFile(name); }),
                  "Cannot open file " + name);
        tried = true;
        allow = false;
    });
    saver.SaveToFile(name);
    EXPECT_TRUE(tried);
    EXPECT_EQ(Dump(*parser.Root()), before);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(LoadedParserTest, FileOpenByAReaderLoads)
{
    const std::string name = dir.File("read.xml");
    WriteFile(name, next);
    TFileStream reader(name);
    parser.LoadFromFile(name);
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<>", "1<new>"}));
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "OnLoaded"}));
}

TEST_F(LoadedParserTest, ExceptionFromOnLoadedRestoresTheReportAndClosesTheFile)
{
    const std::string name = dir.File("next.xml");
    WriteFile(name, next);
    parser.SetOnLoaded([](TObject*) { throw std::runtime_error("from OnLoaded"); });
    EXPECT_THROW(parser.LoadFromFile(name), std::runtime_error);
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<>", "1<new>"}));
    EXPECT_NO_THROW(TFileStream again(name));
    parser.Root()->SetText("after");
    EXPECT_EQ(log.events, (Lines{"BeforeLoad", "XMLItemChanged"}));
}

// A memory stream whose second read fails.
class FailingReadStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override
    {
        if (++FReads > 1)
            throw EStreamError("read failed");
        return TMemoryStream::Read(buffer, count);
    }

private:
    int FReads = 0;
};

TEST_F(LoadedParserTest, ReadFailureDuringTheBuildKeepsWhatWasBuilt)
{
    std::string document = "<r>\r\n";
    for (int i = 0; i < 1000; ++i)
        document += "<i/>\r\n";
    FailingReadStream stream(document + "</r>\r\n");
    EXPECT_EQ(MessageOf<EStreamError>([&] { parser.LoadFromStream(stream); }), "read failed");
    EXPECT_EQ(parser.Root()->Name(), "r");
    EXPECT_GT(parser.Root()->Count(), 0);
    EXPECT_LT(parser.Root()->Count(), 1000);
    EXPECT_EQ(log.events, (Lines{"BeforeLoad"}));
    parser.Root()->SetText("after");
    EXPECT_EQ(log.events.back(), "XMLItemChanged");
}

} // namespace
