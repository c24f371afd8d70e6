// The tokenizer: classification, text cleaning, line counting, the window and its edges.
#include "xml/LumXMLTokenizer.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "xml/Entities.h"

#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace pelmora {

// Token kinds are printed by name in failure messages.
void PrintTo(TXMLToken kind, std::ostream* out)
{
    switch (kind) {
    case xtEOF: *out << "xtEOF"; return;
    case xtComment: *out << "xtComment"; return;
    case xtInstruction: *out << "xtInstruction"; return;
    case xtText: *out << "xtText"; return;
    case xtStartTag: *out << "xtStartTag"; return;
    case xtEndTag: *out << "xtEndTag"; return;
    case xtEmptyTag: *out << "xtEmptyTag"; return;
    }
    *out << "kind " << int(kind);
}

} // namespace pelmora

namespace {

using namespace std::string_literals;
using namespace pelmora;
using enginetest::MessageOf;

// The tools print these values, so they are part of the output format.
static_assert(xtEOF == 0 && xtComment == 6 && xtInstruction == 8 && xtText == 9);
static_assert(xtStartTag == 10 && xtEndTag == 11 && xtEmptyTag == 12);

struct Tok {
    TXMLToken kind;
    std::string text;
    friend bool operator==(const Tok&, const Tok&) = default;
};

void PrintTo(const Tok& token, std::ostream* out)
{
    PrintTo(token.kind, out);
    *out << " " << ::testing::PrintToString(token.text);
}

std::unique_ptr<TXMLTokenizer> MakeTokenizer(TStream& stream, bool large)
{
    if (large)
        return std::make_unique<TXMLLargeTokenizer>(stream);
    return std::make_unique<TXMLTokenizer>(stream);
}

// Every token up to, not including, xtEOF.
std::vector<Tok> TokensOf(TStream& stream, bool large)
{
    auto tokenizer = MakeTokenizer(stream, large);
    std::vector<Tok> tokens;
    while (tokenizer->Token() != xtEOF) {
        tokens.push_back({tokenizer->Token(), tokenizer->TokenText()});
        tokenizer->NextToken();
    }
    EXPECT_EQ(tokenizer->TokenText(), "");
    return tokens;
}

std::vector<Tok> TokensOf(const std::string& document, bool large = false)
{
    TMemoryStream stream(document);
    return TokensOf(stream, large);
}

// --- Classification and text cleaning ----------------------------------------------------

struct TokenCase {
    const char* name;
    std::string document;
    std::vector<Tok> tokens;
    friend void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.name; }
};

class TokenTableTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenTableTest, WindowTokenizer)
{
    EXPECT_EQ(TokensOf(GetParam().document, false), GetParam().tokens);
}

TEST_P(TokenTableTest, WholeStreamTokenizer)
{
    EXPECT_EQ(TokensOf(GetParam().document, true), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, TokenTableTest,
    ::testing::Values(
        TokenCase{"Empty", "", {}},
        TokenCase{"BlanksOnly", " \t\r\n \n\x01\x1f ", {}},
        TokenCase{"Declaration", "<?xml version=\"1.0\"?>",
                  {{xtInstruction, "<?xml version=\"1.0\"?>"}}},
        TokenCase{"DeclarationInCapitals", "<?XML version=\"1.0\"?>",
                  {{xtInstruction, "<?XML version=\"1.0\"?>"}}},
        TokenCase{"StyleSheetInstruction", "<?xml-stylesheet href=\"a.xsl\"?>",
                  {{xtInstruction, "<?xml-stylesheet href=\"a.xsl\"?>"}}},
        TokenCase{"OtherInstructionIsStartTag", "<?php x?><?xm?>",
                  {{xtStartTag, "<?php x?>"}, {xtStartTag, "<?xm?>"}}},
        TokenCase{"InstructionBeforeEmptyTag", "<?xml/>?>", {{xtInstruction, "<?xml/>?>"}}},
        TokenCase{"CommentBeforeEmptyTag", "<!--/>-->", {{xtComment, "<!--/>-->"}}},
        TokenCase{"Comment", "<!-- a -->", {{xtComment, "<!-- a -->"}}},
        TokenCase{"CommentRunsToItsCloser", "<!-- a > b -->", {{xtComment, "<!-- a > b -->"}}},
        TokenCase{"StartEndEmpty", "<a><b/><c /></a>",
                  {{xtStartTag, "<a>"}, {xtEmptyTag, "<b/>"}, {xtEmptyTag, "<c />"},
                   {xtEndTag, "</a>"}}},
        TokenCase{"EndTagEndingSlashIsEmpty", "</x/>", {{xtEmptyTag, "</x/>"}}},
        TokenCase{"BareBrackets", "<>", {{xtStartTag, "<>"}}},
        TokenCase{"Doctype", "<!DOCTYPE rss>", {{xtStartTag, "<!DOCTYPE rss>"}}},
        TokenCase{"OnlyCloserEndsMarkup", "<a x='>' \"<\">",
                  {{xtStartTag, "<a x='>"}, {xtText, "' \""}, {xtStartTag, "<\">"}}},
        TokenCase{"ClassifiedBeforeCleaning", "<a /\r\n>", {{xtStartTag, "<a />"}}},
        TokenCase{"TextBetweenMarkup", "<a>x<b/>y</a>",
                  {{xtStartTag, "<a>"}, {xtText, "x"}, {xtEmptyTag, "<b/>"}, {xtText, "y"},
                   {xtEndTag, "</a>"}}},
        TokenCase{"BlankRunsCollapse", "   one   two   <a/>",
                  {{xtText, "one two"}, {xtEmptyTag, "<a/>"}}},
        TokenCase{"CrLfIsDeleted", "a\r\nb", {{xtText, "ab"}}},
        TokenCase{"CrLfAndIndentBecomeOneBlank", "a\r\n    b", {{xtText, "a b"}}},
        TokenCase{"LfCrIsDeleted", "a\n\rb", {{xtText, "ab"}}},
        TokenCase{"LoneLfTabAndCrStay", "a\nb\tc\rd", {{xtText, "a\nb\tc\rd"}}},
        TokenCase{"CrLfPassIsSingle", "a\r\r\n\nb", {{xtText, "a\r\nb"}}},
        TokenCase{"LfCrPassIsSingle", "a\n\n\r\rb", {{xtText, "a\n\rb"}}},
        TokenCase{"AlternatingBreaksVanish", "a\n\r\n\rb", {{xtText, "ab"}}},
        TokenCase{"BlanksMetByDeletionCollapse", "a \r\n b", {{xtText, "a b"}}},
        TokenCase{"MarkupOverLines", "<a\r\n    x=\"1\"   y=\"2  3\">",
                  {{xtStartTag, "<a x=\"1\" y=\"2 3\">"}}},
        TokenCase{"ByteOrderMarkIsText", "\xEF\xBB\xBF<a/>",
                  {{xtText, "\xEF\xBB\xBF"}, {xtEmptyTag, "<a/>"}}},
        TokenCase{"HighByteIsNotBlank", "x\xA0<a/>", {{xtText, "x\xA0"}, {xtEmptyTag, "<a/>"}}},
        TokenCase{"NulEndsText", "ab\0cd<x/>"s, {{xtText, "ab"}}},
        TokenCase{"NulBetweenTagsEndsInput", "<a>\0<b/>"s, {{xtStartTag, "<a>"}}},
        TokenCase{"NulInsideMarkupIsAByte", "<a\0b>x"s, {{xtStartTag, "<a\0b>"s}, {xtText, "x"}}},
        TokenCase{"UnclosedStartTagAtEnd", "<a>text<b",
                  {{xtStartTag, "<a>"}, {xtText, "text"}, {xtStartTag, "<b"}}},
        TokenCase{"UnclosedEndTagAtEnd", "x</y", {{xtText, "x"}, {xtEndTag, "</y"}}},
        TokenCase{"UnclosedSlashIsStartTag", "<x a=1/", {{xtStartTag, "<x a=1/"}}},
        TokenCase{"UnclosedWithTrailingBreak", "<a\r\n", {{xtStartTag, "<a"}}},
        TokenCase{"LoneOpener", "<", {{xtStartTag, "<"}}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

// A CDATA section is one text token of exactly the bytes between its markers; every byte
// outside it tokenizes as before.
INSTANTIATE_TEST_SUITE_P(
    Sections, TokenTableTest,
    ::testing::Values(
        TokenCase{"HoldsMarkupAndCloser", "<![CDATA[a>b <c/> </d>]]>",
                  {{xtText, "a>b <c/> </d>"}}},
        TokenCase{"BytesAsWritten", "<a>\r\n<![CDATA[ x  y\r\n\tz \n\r ]]>\r\n</a>",
                  {{xtStartTag, "<a>"}, {xtText, " x  y\r\n\tz \n\r "}, {xtEndTag, "</a>"}}},
        TokenCase{"EndsAtFirstEnd", "<![CDATA[a]]>b]]>", {{xtText, "a"}, {xtText, "b]]>"}}},
        TokenCase{"BracketsBeforeTheEnd", "<![CDATA[]] ]>]]]>", {{xtText, "]] ]>]"}}},
        TokenCase{"Empty", "<a><![CDATA[]]></a>",
                  {{xtStartTag, "<a>"}, {xtText, ""}, {xtEndTag, "</a>"}}},
        TokenCase{"EntitiesStayAsWritten", "<![CDATA[&amp;&lt;<br/>]]>",
                  {{xtText, "&amp;&lt;<br/>"}}},
        TokenCase{"NextToTextAndEntities", "x &amp; <![CDATA[&amp;]]> y<a/>",
                  {{xtText, "x &amp;"}, {xtText, "&amp;"}, {xtText, "y"}, {xtEmptyTag, "<a/>"}}},
        TokenCase{"NulIsAByte", "<![CDATA[a\0b]]>x"s, {{xtText, "a\0b"s}, {xtText, "x"}}},
        TokenCase{"OpeningInCapitalsOnly", "<![cdata[x]]>", {{xtStartTag, "<![cdata[x]]>"}}},
        TokenCase{"CutOpening", "<![CDATA>x]]>", {{xtStartTag, "<![CDATA>"}, {xtText, "x]]>"}}},
        TokenCase{"InsideAComment", "<!-- <![CDATA[ -->x]]>",
                  {{xtComment, "<!-- <![CDATA[ -->"}, {xtText, "x]]>"}}},
        TokenCase{"DoctypeStaysAStartTag", "<!DOCTYPE rss [<!ENTITY x \"y\">]><rss/>",
                  {{xtStartTag, "<!DOCTYPE rss [<!ENTITY x \"y\">]>"}, {xtEmptyTag, "<rss/>"}}},
        TokenCase{"InsideADoctype", "<!DOCTYPE r [<!ENTITY x \"<![CDATA[\">]>x]]>",
                  {{xtStartTag, "<!DOCTYPE r [<!ENTITY x \"<![CDATA[\">]>"}, {xtText, "x]]>"}}},
        TokenCase{"InsideATag", "<a b=\"<![CDATA[\">x]]>",
                  {{xtStartTag, "<a b=\"<![CDATA[\">"}, {xtText, "x]]>"}}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

// A section never closed, whatever comes before its end of input, fails on the line where it
// began, in both tokenizers.
struct SectionErrorCase {
    const char* name;
    std::string document;
    std::string error;
    friend void PrintTo(const SectionErrorCase& c, std::ostream* out) { *out << c.name; }
};

class SectionErrorTest : public ::testing::TestWithParam<SectionErrorCase> {};

TEST_P(SectionErrorTest, UnterminatedSectionFails)
{
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "whole stream" : "window");
        TMemoryStream stream(GetParam().document);
        EXPECT_EQ(MessageOf<EParserError>([&] { TokensOf(stream, large); }), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SectionErrorTest,
    ::testing::Values(
        SectionErrorCase{"OpeningAlone", "<![CDATA[", "Unterminated CDATA section on line 1"},
        SectionErrorCase{"HalfAnEnd", "<a>\n<![CDATA[x]]", "Unterminated CDATA section on line 2"},
        SectionErrorCase{"EndWithoutBrackets", "<a>\n\n<![CDATA[x]>\n>\n",
                         "Unterminated CDATA section on line 3"},
        SectionErrorCase{"OverLines", "\n<![CDATA[\r\na\r\nb\r\n",
                         "Unterminated CDATA section on line 2"},
        SectionErrorCase{"AfterAClosedOne", "<![CDATA[a\nb]]>\n<![CDATA[c",
                         "Unterminated CDATA section on line 3"}),
    [](const ::testing::TestParamInfo<SectionErrorCase>& info) { return info.param.name; });

// A comment runs to the first "-->" after its opening, an instruction to the first "?>", a
// document type declaration to the ">" outside its literals and internal subset; their kinds
// come from the whole markup as before. Other markup still ends at its first ">".
INSTANTIATE_TEST_SUITE_P(
    Declarations, TokenTableTest,
    ::testing::Values(
        TokenCase{"CommentHoldingATag", "<!-- a <b>x</b> -->\n<rss/>",
                  {{xtComment, "<!-- a <b>x</b> -->"}, {xtEmptyTag, "<rss/>"}}},
        TokenCase{"CommentEndsAtItsFirstCloser", "<!-- a --> b -->",
                  {{xtComment, "<!-- a -->"}, {xtText, "b -->"}}},
        TokenCase{"CommentOpeningIsNoCloser", "<!-->x-->", {{xtComment, "<!-->x-->"}}},
        TokenCase{"CommentOfDashes", "<!----><!-- a --->",
                  {{xtComment, "<!---->"}, {xtComment, "<!-- a --->"}}},
        TokenCase{"CommentCleanedAsMarkup", "<!--\r\n  a > b  \r\n-->",
                  {{xtComment, "<!-- a > b -->"}}},
        TokenCase{"CommentHoldingACDataOpening", "<!-- <![CDATA[ > -->x]]>",
                  {{xtComment, "<!-- <![CDATA[ > -->"}, {xtText, "x]]>"}}},
        TokenCase{"InstructionHoldingCloser", "<?php echo \"a>b\"; ?><a/>",
                  {{xtStartTag, "<?php echo \"a>b\"; ?>"}, {xtEmptyTag, "<a/>"}}},
        TokenCase{"DeclarationHoldingCloser", "<?xml version=\"1.0\" x=\"a>b\"?>",
                  {{xtInstruction, "<?xml version=\"1.0\" x=\"a>b\"?>"}}},
        TokenCase{"InstructionEndsAtItsFirstCloser", "<?a x?>y?>",
                  {{xtStartTag, "<?a x?>"}, {xtText, "y?>"}}},
        TokenCase{"InstructionOpeningIsNoCloser", "<?>x?>", {{xtStartTag, "<?>x?>"}}},
        TokenCase{"InstructionIsNeverAnEmptyTag", "<?a/>?>", {{xtStartTag, "<?a/>?>"}}},
        TokenCase{"DoctypeWithInternalSubset",
                  "<!DOCTYPE rss [ <!ENTITY a \"x\"> <!ENTITY b \"y\"> ]>\n<rss/>",
                  {{xtStartTag, "<!DOCTYPE rss [ <!ENTITY a \"x\"> <!ENTITY b \"y\"> ]>"},
                   {xtEmptyTag, "<rss/>"}}},
        TokenCase{"DoctypeSubsetHoldingClosers",
                  "<!DOCTYPE r [<!ENTITY a \"x>y\"><!ENTITY b 'p>q'><!-- c > d --><?p > ?>]>x",
                  {{xtStartTag,
                    "<!DOCTYPE r [<!ENTITY a \"x>y\"><!ENTITY b 'p>q'><!-- c > d --><?p > ?>]>"},
                   {xtText, "x"}}},
        TokenCase{"DoctypeLiteralsHoldingClosers", "<!DOCTYPE r PUBLIC 'p>' \"s>\"><r/>",
                  {{xtStartTag, "<!DOCTYPE r PUBLIC 'p>' \"s>\">"}, {xtEmptyTag, "<r/>"}}},
        TokenCase{"DoctypeQuoteInASubsetComment", "<!DOCTYPE r [<!-- don't --><?p it's?>]><r/>",
                  {{xtStartTag, "<!DOCTYPE r [<!-- don't --><?p it's?>]>"},
                   {xtEmptyTag, "<r/>"}}},
        TokenCase{"DoctypeBracketInALiteral", "<!DOCTYPE r [<!ENTITY a \"]>\">]><r/>",
                  {{xtStartTag, "<!DOCTYPE r [<!ENTITY a \"]>\">]>"}, {xtEmptyTag, "<r/>"}}},
        TokenCase{"DoctypeEndingLikeAnEmptyTag", "<!DOCTYPE r [<!ENTITY a \"b\">]/>",
                  {{xtEmptyTag, "<!DOCTYPE r [<!ENTITY a \"b\">]/>"}}},
        TokenCase{"DoctypeOverLines", "<!DOCTYPE r [\r\n  <!ENTITY a \"x  y\">\r\n]>",
                  {{xtStartTag, "<!DOCTYPE r [ <!ENTITY a \"x y\">]>"}}},
        TokenCase{"DoctypeKeywordInCapitalsOnly", "<!doctype r [<!ENTITY a \"x\">]>",
                  {{xtStartTag, "<!doctype r [<!ENTITY a \"x\">"}, {xtText, "]>"}}},
        TokenCase{"OtherDeclarationEndsAtItsFirstCloser", "<!ENTITY a \"x>y\">",
                  {{xtStartTag, "<!ENTITY a \"x>"}, {xtText, "y\">"}}},
        TokenCase{"QuotedCloserInATagAsBefore", "<a b=\"?>\" c=\"-->\">",
                  {{xtStartTag, "<a b=\"?>"}, {xtText, "\" c=\"-->\">"}}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

// A comment, instruction or declaration never closed fails like a CDATA section, on the line
// where it began.
INSTANTIATE_TEST_SUITE_P(
    Declarations, SectionErrorTest,
    ::testing::Values(
        SectionErrorCase{"CommentOpeningAlone", "<!--", "Unterminated comment on line 1"},
        SectionErrorCase{"CommentHoldingACloser", "<a>\n<!-- x > y\n</a>\n",
                         "Unterminated comment on line 2"},
        SectionErrorCase{"CommentHalfClosed", "<!-- x --", "Unterminated comment on line 1"},
        SectionErrorCase{"CommentOpeningIsNoCloser", "\n\n<!-->", "Unterminated comment on line 3"},
        SectionErrorCase{"CommentEndingLikeAnEmptyTag", "<!--/>", "Unterminated comment on line 1"},
        SectionErrorCase{"AfterAClosedComment", "<!-- a\nb -->\n<!-- c",
                         "Unterminated comment on line 3"},
        SectionErrorCase{"DeclarationClosedLikeATag", "<?xml version=\"1.0\">\n<a/>\n",
                         "Unterminated processing instruction on line 1"},
        SectionErrorCase{"InstructionEndingLikeAnEmptyTag", "<?xml/>",
                         "Unterminated processing instruction on line 1"},
        SectionErrorCase{"InstructionOpeningIsNoCloser", "<a>\n<?>",
                         "Unterminated processing instruction on line 2"},
        SectionErrorCase{"OtherInstructionAtTheEnd", "<a/>\n<?php x",
                         "Unterminated processing instruction on line 2"},
        SectionErrorCase{"DoctypeSubsetNeverClosed", "<!DOCTYPE r [<!ENTITY a \"x\">\n<r/>\n",
                         "Unterminated document type declaration on line 1"},
        SectionErrorCase{"DoctypeLiteralNeverClosed", "\n<!DOCTYPE r SYSTEM \"a>\n<r/>",
                         "Unterminated document type declaration on line 2"},
        SectionErrorCase{"DoctypeSubsetCommentNeverClosed", "<!DOCTYPE r [<!-- ]> --]>\n<r/>",
                         "Unterminated document type declaration on line 1"},
        SectionErrorCase{"DoctypeAtTheEnd", "<!DOCTYPE r", 
                         "Unterminated document type declaration on line 1"}),
    [](const ::testing::TestParamInfo<SectionErrorCase>& info) { return info.param.name; });

// Scanning and cleaning may work on whole words of bytes: every offset must give the same.
TEST(TokenizerTest, BreaksBlanksAndStopsAreFoundAtEveryOffset)
{
    struct Insert {
        std::string raw;
        std::string cleaned;
    };
    const std::vector<Insert> inserts = {
        {"  ", " "}, {"\r\n", ""}, {"\n\r", ""}, {"\n", "\n"}, {" \r\n ", " "}, {"\t ", "\t "}};
    for (size_t offset = 0; offset <= 20; ++offset) {
        const std::string before = "q" + std::string(offset, 'a');
        for (const auto& insert : inserts) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", insert " +
                         ::testing::PrintToString(insert.raw));
            EXPECT_EQ(TokensOf(before + insert.raw + "z<e/>"),
                      (std::vector<Tok>{{xtText, before + insert.cleaned + "z"},
                                        {xtEmptyTag, "<e/>"}}));
            EXPECT_EQ(TokensOf("<" + before + insert.raw + "z>"),
                      (std::vector<Tok>{{xtStartTag, "<" + before + insert.cleaned + "z>"}}));
        }
        SCOPED_TRACE("offset " + std::to_string(offset) + ", NUL");
        EXPECT_EQ(TokensOf(before + "\0z<e/>"s), (std::vector<Tok>{{xtText, before}}));
    }
}

TEST(TokenizerTest, EmptyStreamGivesEofWithoutError)
{
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "whole stream" : "window");
        TMemoryStream stream;
        auto tokenizer = MakeTokenizer(stream, large);
        EXPECT_EQ(tokenizer->Token(), xtEOF);
        EXPECT_EQ(tokenizer->TokenText(), "");
        EXPECT_EQ(tokenizer->NextToken(), xtEOF);
        EXPECT_EQ(tokenizer->SourceLine(), 1);
    }
}

TEST(TokenizerTest, NextTokenAfterEofYieldsEofAgain)
{
    TMemoryStream stream("<a/>"s);
    TXMLTokenizer tokenizer(stream);
    EXPECT_EQ(tokenizer.Token(), xtEmptyTag);
    EXPECT_EQ(tokenizer.NextToken(), xtEOF);
    EXPECT_EQ(tokenizer.NextToken(), xtEOF);
    EXPECT_EQ(tokenizer.Token(), xtEOF);
}

// --- Line counting -----------------------------------------------------------------------

struct LineCase {
    const char* name;
    std::string document;
    std::vector<int64_t> lines; // SourceLine while each token is current, xtEOF last
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class SourceLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SourceLineTest, CountsLineFeedsBetweenTokens)
{
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "whole stream" : "window");
        TMemoryStream stream(GetParam().document);
        auto tokenizer = MakeTokenizer(stream, large);
        std::vector<int64_t> lines{tokenizer->SourceLine()};
        while (tokenizer->Token() != xtEOF) {
            tokenizer->NextToken();
            lines.push_back(tokenizer->SourceLine());
        }
        EXPECT_EQ(lines, GetParam().lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SourceLineTest,
    ::testing::Values(
        LineCase{"TwoTagsOnTwoLines", "<a>\n<b>\n", {1, 2, 3}},
        LineCase{"LineFeedInsideMarkup", "<a\nb>", {1, 1}},
        LineCase{"LineFeedInsideText", "one\ntwo", {1, 1}},
        LineCase{"LineFeedAfterText", "x \n <a/>\n", {1, 2, 3}},
        LineCase{"BlanksOnly", " \t\r\n \n\r\n", {4}},
        LineCase{"LeadingLines", "\n\n<a/>", {3, 3}},
        LineCase{"CrAloneIsNoLine", "a\rb\r<c/>\r", {1, 1, 1}},
        LineCase{"LineFeedsInsideASectionCount", "<![CDATA[a\nb\n]]>\n<c/>x\n", {1, 4, 4, 5}},
        LineCase{"SectionStandsOnItsFirstLine", "<a>\n<![CDATA[\n\n]]><b/>", {1, 2, 4, 4}},
        LineCase{"CommentStandsOnItsFirstLine", "<a>\n<!--\n>\n-->\n<b/>", {1, 2, 5, 5}},
        LineCase{"LineFeedsInsideACommentCount", "<!-- a\nb -->\n<c/>x\n", {1, 3, 3, 4}},
        LineCase{"InstructionStandsOnItsFirstLine", "<r>\n<?xml a\n>\n?>\n<r/>", {1, 2, 5, 5}},
        LineCase{"DoctypeStandsOnItsFirstLine",
                 "<!DOCTYPE r [\n<!ENTITY a \"x\ny\">\n]>\n<r/>x\n", {1, 5, 5, 6}},
        LineCase{"OtherDeclarationAsBefore", "<!ENTITY a\n\"b\">\n<r/>", {1, 2, 2}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// Tokens with room behind them in the window, where the scans take their one-step paths: the
// kind, the cleaned text, the line and the "&" note of each token (line feeds inside a token
// are not counted).
struct RoomCase {
    const char* name;
    std::string document;
    std::vector<std::tuple<TXMLToken, std::string, int64_t, bool>> tokens;
    friend void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.name; }
};

class RoomTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomTest, TokensLinesAndAmpersands)
{
    TMemoryStream stream(GetParam().document);
    TXMLTokenizer tokenizer(stream);
    std::vector<std::tuple<TXMLToken, std::string, int64_t, bool>> tokens;
    for (; tokenizer.Token() != xtEOF; tokenizer.NextToken())
        tokens.emplace_back(tokenizer.Token(), tokenizer.TokenText(), tokenizer.SourceLine(),
                            tokenizer.TokenHasAmpersand());
    EXPECT_EQ(tokens, GetParam().tokens);
}

// Forty-one bytes after a case's last token, so that every token has a full step of room.
const std::string kRoom = "<r>" + std::string(34, 'r') + "</r>";

// A case's tokens followed by kRoom's, on the line where kRoom stands.
std::vector<std::tuple<TXMLToken, std::string, int64_t, bool>> WithRoomTokens(
    std::vector<std::tuple<TXMLToken, std::string, int64_t, bool>> tokens, int64_t line)
{
    tokens.emplace_back(xtStartTag, "<r>", line, false);
    tokens.emplace_back(xtText, std::string(34, 'r'), line, false);
    tokens.emplace_back(xtEndTag, "</r>", line, false);
    return tokens;
}

const std::string kA20(20, 'a');

INSTANTIATE_TEST_SUITE_P(
    Documents, RoomTest,
    ::testing::Values(
        RoomCase{"TagKinds",
                 "<a><b/></c></d/><?xml v?><?XmL?><!--x--><!DOCTYPE d><?php/?><!x/><>" + kRoom,
                 WithRoomTokens({{xtStartTag, "<a>", 1, false},
                                {xtEmptyTag, "<b/>", 1, false},
                                {xtEndTag, "</c>", 1, false},
                                {xtEmptyTag, "</d/>", 1, false},
                                {xtInstruction, "<?xml v?>", 1, false},
                                {xtInstruction, "<?XmL?>", 1, false},
                                {xtComment, "<!--x-->", 1, false},
                                {xtStartTag, "<!DOCTYPE d>", 1, false},
                                {xtStartTag, "<?php/?>", 1, false},
                                {xtEmptyTag, "<!x/>", 1, false},
                                {xtStartTag, "<>", 1, false}}, 1)},
        RoomCase{"TagsAroundStepLength",
                 "<a" + std::string(13, 'b') + "/><c" + std::string(14, 'd') + ">\r\n<e  \r\nf>" +
                     kRoom,
                 WithRoomTokens({{xtEmptyTag, "<a" + std::string(13, 'b') + "/>", 1, false},
                                {xtStartTag, "<c" + std::string(14, 'd') + ">", 1, false},
                                {xtStartTag, "<e f>", 2, false}}, 2)},
        RoomCase{"GapsAroundStepLength",
                 "<a>\r\n      <b>\n\n\n<c>" + std::string(15, ' ') + "<d>\n" +
                     std::string(15, ' ') + "\n<e>" + std::string(40, '\n') + "x" + kRoom,
                 WithRoomTokens({{xtStartTag, "<a>", 1, false},
                                {xtStartTag, "<b>", 2, false},
                                {xtStartTag, "<c>", 5, false},
                                {xtStartTag, "<d>", 5, false},
                                {xtStartTag, "<e>", 7, false},
                                {xtText, "x", 47, false}}, 47)},
        RoomCase{"NulAfterGapEndsInput", "<a>\r\n  \0<b>"s + kRoom, {{xtStartTag, "<a>", 1, false}}},
        RoomCase{"AmpersandThenBreakInLongText",
                 "t" + kA20 + "&" + kA20 + "\r\n" + kA20 + "<e/>" + kRoom,
                 WithRoomTokens({{xtText, "t" + kA20 + "&" + kA20 + kA20, 1, true},
                                {xtEmptyTag, "<e/>", 1, false}}, 1)},
        RoomCase{"BlankPairThenAmpersandInLongText",
                 "t" + kA20 + "  " + kA20 + "&" + kA20 + " \r\n <e/>" + kRoom,
                 WithRoomTokens({{xtText, "t" + kA20 + " " + kA20 + "&" + kA20, 1, true},
                                {xtEmptyTag, "<e/>", 2, false}}, 2)},
        RoomCase{"ControlBytesAndTrailingBreakLeaveTextClean",
                 "x\x01y" + kA20 + "\x07" + kA20 + " \r\n  <e/>" + kRoom,
                 WithRoomTokens({{xtText, "x\x01y" + kA20 + "\x07" + kA20, 1, false},
                                {xtEmptyTag, "<e/>", 2, false}}, 2)},
        RoomCase{"NulEndsLongTextAfterAmpersand", "t" + kA20 + "&" + kA20 + "\0<e/>"s + kRoom,
                 {{xtText, "t" + kA20 + "&" + kA20, 1, true}}},
        RoomCase{"SectionsShortAndLong",
                 "<![CDATA[&x]]><![CDATA[a>b]]><![CDATA[<br/>]]><![CDATA[" + kA20 +
                     "\n>]]>\n<![CDATA[]]><e/>" + kRoom,
                 WithRoomTokens({{xtText, "&x", 1, false},
                                {xtText, "a>b", 1, false},
                                {xtText, "<br/>", 1, false},
                                {xtText, kA20 + "\n>", 1, false},
                                {xtText, "", 3, false},
                                {xtEmptyTag, "<e/>", 3, false}}, 3)}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return info.param.name; });

// --- Texts decoded as they are scanned ---------------------------------------------------

// A text token that holds a "&" and needs no cleaning comes decoded from its scan, unless its
// decoding outgrows the room kept for it; any other is left to the tree builder to decode.
struct DecodedTextCase {
    const char* name;
    std::string text;   // the token's bytes, up to the "<" or 0 after it
    std::string token;  // TokenText: cleaned, without the trailing blanks
    bool decoded;       // HasDecodedText
    bool wholeOnly;     // a line too long for the window
    friend void PrintTo(const DecodedTextCase& c, std::ostream* out) { *out << c.name; }
};

class DecodedTextTest : public ::testing::TestWithParam<DecodedTextCase> {};

// After filler of every length up to 150 bytes, the filler after a "&amp;" or not, with the
// stream ending right after the text or not, or on the last line of a full window: through the
// scan's 128-, 64- and 16-byte steps and its last bytes one by one, where an entity's bytes run
// up to the stop.
TEST_P(DecodedTextTest, DecodedAsTheBuilderWouldDecodeIt)
{
    const DecodedTextCase& c = GetParam();
    const std::string filler = "x\xC3\xA1;>/t=";
    const std::string after = "&amp;&lt;<r>" + std::string(400, 'r') + "</r>";
    for (size_t before = 0; before <= 150; ++before) {
        std::string filled;
        for (size_t i = 0; i < before; ++i)
            filled += filler[i % filler.size()];
        for (const std::string& head : {filled, "&amp;" + filled}) {
            const std::string line = "<a>" + head + c.text + "</a>\r\n";
            std::vector<std::string> documents = {line, line + after};
            if (!c.wholeOnly) {
                // A comment before the line that makes the line end on the window's last byte.
                const size_t fill = TXMLTokenizer::kWindowSize - 1 - line.size() - 9;
                documents.push_back("<!--" + std::string(fill, 'c') + "-->\r\n" + line + after);
            }
            for (const bool large : {false, true}) {
                if (c.wholeOnly && !large)
                    continue;
                for (size_t i = 0; i < documents.size(); ++i) {
                    SCOPED_TRACE(::testing::PrintToString(head) + " before, document " +
                                 std::to_string(i) + (large ? ", whole stream" : ""));
                    TMemoryStream stream(documents[i]);
                    auto tokenizer = MakeTokenizer(stream, large);
                    while (tokenizer->Token() != xtText && tokenizer->Token() != xtEOF)
                        tokenizer->NextToken();
                    ASSERT_EQ(tokenizer->Token(), xtText);
                    EXPECT_EQ(tokenizer->TokenText(), head + c.token);
                    EXPECT_TRUE(tokenizer->TokenHasAmpersand());
                    ASSERT_EQ(tokenizer->HasDecodedText(), c.decoded);
                    if (c.decoded) {
                        EXPECT_EQ(tokenizer->DecodedText(),
                                  DecodeEntities(tokenizer->TokenText()));
                    }
                    tokenizer->NextToken();
                    EXPECT_FALSE(tokenizer->HasDecodedText());
                }
            }
        }
    }
}

std::string Repeated(const std::string& part, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += part;
    return text;
}

// Decoded, "&lt;" by "&lt;" 1500 times, to 6000 bytes: more than the room for decoding.
const std::string kLongText = Repeated("abc&lt;", 1500);

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodedTextTest,
    ::testing::Values(
        DecodedTextCase{"EntityLast", "x&amp;", "x&amp;", true, false},
        DecodedTextCase{"EntitiesBackToBack", "&lt;&gt;&quot;&amp;&amp;lt;",
                        "&lt;&gt;&quot;&amp;&amp;lt;", true, false},
        DecodedTextCase{"CutOffEntitiesBeforeTheStop", "&am&lt&quot&", "&am&lt&quot&", true,
                        false},
        DecodedTextCase{"CutOffEntityBeforeANul", "a&quo\0&gt;"s, "a&quo", true, false},
        DecodedTextCase{"TrailingBlanksAndBreaks", "&lt;b&gt; \r\n\t  \n\r ", "&lt;b&gt;", true,
                        false},
        DecodedTextCase{"TrailingBlankBeforeANul", "&gt; \0x"s, "&gt;", true, false},
        DecodedTextCase{"SingleBlanksInside", "&lt; a &gt; b", "&lt; a &gt; b", true, false},
        DecodedTextCase{"BreakInside", "&lt;\r\n&gt;", "&lt;&gt;", false, false},
        DecodedTextCase{"CleaningJoinsAnEntity", "&l\r\nt;", "&lt;", false, false},
        DecodedTextCase{"LineFeedCarriageReturnInside", "&gt;\n\r&gt;", "&gt;&gt;", false, false},
        DecodedTextCase{"BlankRunInside", "&amp;  x", "&amp; x", false, false},
        DecodedTextCase{"BreakBeforeTheAmpersand", "a\r\nb&lt;", "ab&lt;", false, false},
        DecodedTextCase{"ControlByteLeavesItToTheBuilder", "&lt;\x01&gt;", "&lt;\x01&gt;", false,
                        false},
        DecodedTextCase{"LongerThanAWindowDecodedShorter", Repeated("&amp;", 3000) + " \r\n",
                        Repeated("&amp;", 3000), true, true},
        DecodedTextCase{"DecodedLongerThanTheRoom", kLongText + "  \r\n", kLongText, false, true},
        DecodedTextCase{"BreakPastTheRoom", kLongText + "\r\nz", kLongText + "z", false, true},
        DecodedTextCase{"AmpersandPastTheRoom", std::string(5000, 'x') + "&lt;",
                        std::string(5000, 'x') + "&lt;", false, true}),
    [](const ::testing::TestParamInfo<DecodedTextCase>& info) { return info.param.name; });

// A whole stream's text that outgrows the room for decoding, with an entity at every place
// around the room's end: decoding stops inside the room (the sanitizer build sees any byte
// written past it) and the builder's decoding of the token takes over.
TEST(DecodedTextRoomTest, AnEntityAtEveryPlaceAroundTheRoomsEnd)
{
    for (size_t lead = 0; lead < 32; ++lead) {
        for (size_t run = 4440; run < 4640; ++run) {
            const std::string text =
                std::string(lead, 'y') + "&amp;" + std::string(run, 'x') + "&lt;&gt;z";
            SCOPED_TRACE(std::to_string(lead) + " and " + std::to_string(run));
            TMemoryStream stream("<a>" + text + "</a>");
            TXMLLargeTokenizer tokenizer(stream);
            ASSERT_EQ(tokenizer.NextToken(), xtText);
            ASSERT_EQ(tokenizer.TokenText(), text);
            if (tokenizer.HasDecodedText()) {
                ASSERT_EQ(tokenizer.DecodedText(), DecodeEntities(text));
            }
        }
    }
}

// --- The window's limits -----------------------------------------------------------------

struct LimitCase {
    const char* name;
    std::string document;
    bool large;
    std::string error; // empty: the document tokenizes
    friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }
};

class WindowLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(WindowLimitTest, LongLines)
{
    TMemoryStream stream(GetParam().document);
    if (GetParam().error.empty()) {
        const auto tokens = TokensOf(stream, GetParam().large);
        std::string bytes;
        for (const auto& token : tokens)
            bytes += token.text;
        std::string expected = GetParam().document;
        std::erase(expected, '\n');
        EXPECT_EQ(bytes, expected);
    } else {
        EXPECT_EQ(MessageOf<EParserError>([&] { TokensOf(stream, GetParam().large); }),
                  GetParam().error);
    }
}

const std::string kX4093(4093, 'x');
const std::string kX4095(4095, 'x');
const std::string kX4096(4096, 'x');
const std::string kOneLine10k = "<r>" + std::string(10000, 'x') + "</r>";

INSTANTIATE_TEST_SUITE_P(
    Lines, WindowLimitTest,
    ::testing::Values(
        LimitCase{"Line4093Passes", kX4093 + "\n<a/>\n", false, ""},
        LimitCase{"Line4095Fails", kX4095 + "\n<a/>\n", false, "Line too long on line 1"},
        LimitCase{"LastLine4095WithoutFeedPasses", kX4095, false, ""},
        LimitCase{"OneLine4096Fails", kX4096, false, "Line too long on line 1"},
        LimitCase{"OneLine4096WithFeedFails", kX4096 + "\n", false, "Line too long on line 1"},
        LimitCase{"OneLine10kFails", kOneLine10k, false, "Line too long on line 1"},
        LimitCase{"WholeStreamOneLine4096", kX4096, true, ""},
        LimitCase{"WholeStreamOneLine4096WithFeed", kX4096 + "\n", true, ""},
        LimitCase{"WholeStreamOneLine10k", kOneLine10k, true, ""},
        LimitCase{"WholeStreamOnlyFeedIsLast", "<a/>\n", true, ""},
        LimitCase{"WholeStreamOneByte", "x", true, ""},
        LimitCase{"WholeStreamTwoBytes", "<>", true, ""}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// 100 short lines, then a line of 5000 bytes, then more lines.
std::string HundredLinesThenLongLine()
{
    std::string document;
    for (int i = 0; i < 100; ++i)
        document += "<a/>\n";
    return document + std::string(5000, 'x') + "\n<b/>\n</z>\n";
}

TEST(WindowTest, LongLineAfterHundredLinesIsReportedOnLine101)
{
    TMemoryStream stream(HundredLinesThenLongLine());
    TXMLTokenizer tokenizer(stream);
    int delivered = 0;
    const std::string message = MessageOf<EParserError>([&] {
        while (tokenizer.Token() != xtEOF) {
            ++delivered;
            tokenizer.NextToken();
        }
    });
    EXPECT_EQ(message, "Line too long on line 101");
    EXPECT_EQ(delivered, 100);
}

// More line feeds than a 32-bit count holds, generated as they are read, then a tag and a line
// too long for the window.
class ManyLinesStream : public TStream {
public:
    static constexpr int64_t kLineFeeds = (int64_t(1) << 31) + 5;

    int64_t Read(void* buffer, int64_t count) override
    {
        static const std::string tail = "<a/>\n" + std::string(5000, 'x');
        const int64_t n = std::min(count, Size() - FPosition);
        auto* out = static_cast<char*>(buffer);
        for (int64_t done = 0; done < n;) {
            const int64_t at = FPosition + done;
            if (at < kLineFeeds) {
                const int64_t run = std::min(n - done, kLineFeeds - at);
                std::memset(out + done, '\n', size_t(run));
                done += run;
            } else {
                out[done++] = tail[size_t(at - kLineFeeds)];
            }
        }
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        FPosition = (origin == TSeekOrigin::soCurrent ? FPosition : 0) + offset;
        return FPosition;
    }
    int64_t Size() override { return kLineFeeds + 5 + 5000; }

private:
    int64_t FPosition = 0;
};

TEST(WindowTest, LineCountGoesPastThirtyTwoBits)
{
    ManyLinesStream stream;
    TXMLTokenizer tokenizer(stream);
    EXPECT_EQ(tokenizer.Token(), xtEmptyTag);
    EXPECT_EQ(tokenizer.SourceLine(), ManyLinesStream::kLineFeeds + 1);
    EXPECT_EQ(MessageOf<EParserError>([&] { tokenizer.NextToken(); }),
              "Line too long on line 2147483655");
}

TEST(WindowTest, WholeStreamTokenizerReadsTheLongLine)
{
    std::vector<Tok> expected(100, Tok{xtEmptyTag, "<a/>"});
    expected.push_back({xtText, std::string(5000, 'x')});
    expected.push_back({xtEmptyTag, "<b/>"});
    expected.push_back({xtEndTag, "</z>"});
    EXPECT_EQ(TokensOf(HundredLinesThenLongLine(), true), expected);
}

TEST(WindowTest, FailureInConstructionLeavesTheStreamWhereReadingBegan)
{
    TMemoryStream stream("skip me!\n" + kX4096 + "\n");
    stream.SetPosition(9);
    EXPECT_THROW(TXMLTokenizer tokenizer(stream), EParserError);
    EXPECT_EQ(stream.Position(), 9);
}

// Numbered lines of text, more than one window's worth.
std::string ManyTextLines()
{
    std::string body;
    for (int i = 0; i < 400; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line%04d some text\n", i);
        body += line;
    }
    return body;
}

TEST(WindowTest, TextCrossingTheWindowSplitsAtALineStartWithoutLoss)
{
    const std::string body = ManyTextLines();
    const std::string lines = body.substr(0, body.size() - 1);
    const auto tokens = TokensOf("<a>\n" + body + "</a>\n");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], (Tok{xtStartTag, "<a>"}));
    ASSERT_EQ(tokens[1].kind, xtText);
    ASSERT_EQ(tokens[2].kind, xtText);
    EXPECT_EQ(tokens[2].text.substr(0, 4), "line");
    EXPECT_EQ(tokens[1].text + "\n" + tokens[2].text, lines);
    EXPECT_EQ(tokens[3], (Tok{xtEndTag, "</a>"}));

    // The whole-stream tokenizer holds everything in one window: one piece of text.
    EXPECT_EQ(TokensOf("<a>\n" + body + "</a>\n", true),
              (std::vector<Tok>{{xtStartTag, "<a>"}, {xtText, lines}, {xtEndTag, "</a>"}}));
}

// A tag over three lines, placed so that every byte of it in turn meets the window's end.
std::string DocumentWithTagAt(int fillerLength)
{
    return "<r>\r\n" + std::string(size_t(fillerLength), 'x') +
           "\r\n<tag\r\n  a=\"1\"\r\n  b=\"2\"/>\r\ntail\r\n</r>\r\n";
}

TEST(WindowTest, MarkupStraddlingTheWindowEdgeComesOutWhole)
{
    for (int filler = 4040; filler <= 4092; ++filler) {
        SCOPED_TRACE("filler of " + std::to_string(filler) + " bytes");
        const std::vector<Tok> expected = {{xtStartTag, "<r>"},
                                           {xtText, std::string(size_t(filler), 'x')},
                                           {xtEmptyTag, "<tag a=\"1\" b=\"2\"/>"},
                                           {xtText, "tail"},
                                           {xtEndTag, "</r>"}};
        EXPECT_EQ(TokensOf(DocumentWithTagAt(filler)), expected);
    }
}

TEST(WindowTest, MarkupLongerThanTheWindowIsTooLongForIt)
{
    std::string tag = "<r";
    std::string cleaned = "<r";
    for (int i = 0; i < 300; ++i) {
        tag += "\r\n  attr=\"value\"";
        cleaned += " attr=\"value\"";
    }
    tag += ">";
    cleaned += ">";
    TMemoryStream window(tag);
    EXPECT_EQ(MessageOf<EParserError>([&] { TXMLTokenizer tokenizer(window); }),
              "Line too long on line 1");
    EXPECT_EQ(TokensOf(tag, true), (std::vector<Tok>{{xtStartTag, cleaned}}));
}

// A section over four lines, holding ">" and "]]", placed so that every one of its bytes in
// turn meets the window's end.
TEST(WindowTest, SectionStraddlingTheWindowEdgeComesOutWhole)
{
    const std::string section = "line1 <b>\r\n  ]] > \r\n\r\nlast]";
    for (int filler = 4030; filler <= 4092; ++filler) {
        SCOPED_TRACE("filler of " + std::to_string(filler) + " bytes");
        const std::string document = "<r>\r\n" + std::string(size_t(filler), 'x') +
                                     "\r\n<![CDATA[" + section + "]]>\r\ntail\r\n</r>\r\n";
        const std::vector<Tok> expected = {{xtStartTag, "<r>"},
                                           {xtText, std::string(size_t(filler), 'x')},
                                           {xtText, section},
                                           {xtText, "tail"},
                                           {xtEndTag, "</r>"}};
        EXPECT_EQ(TokensOf(document), expected);
    }
}

// A section of short lines that no window holds fails as a line too long on the line where it
// began; the whole-stream tokenizer reads it.
TEST(WindowTest, SectionLongerThanTheWindowIsTooLongForIt)
{
    std::string section;
    for (int i = 0; i < 300; ++i)
        section += "short line " + std::to_string(i) + "\r\n";
    const std::string document = "<r>\n<![CDATA[" + section + "]]></r>";
    TMemoryStream window(document);
    EXPECT_EQ(MessageOf<EParserError>([&] { TokensOf(window, false); }),
              "Line too long on line 2");
    EXPECT_EQ(TokensOf(document, true),
              (std::vector<Tok>{{xtStartTag, "<r>"}, {xtText, section}, {xtEndTag, "</r>"}}));
}

// A memory stream that delivers at most a few bytes a read, so that the window may end
// anywhere, even inside a section's markers.
class TrickleStream : public TMemoryStream {
public:
    TrickleStream(const std::string& bytes, int64_t step) : TMemoryStream(bytes), FStep(step) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        return TMemoryStream::Read(buffer, std::min(count, FStep));
    }

private:
    int64_t FStep;
};

TEST(WindowTest, SectionMarkersSplitByShortReadsAreFound)
{
    const std::string document = "<a><![CDATA[x]]><![CDATA[]]]]><![CDATA[ ]] >\n]]>t<![CDATA[";
    const std::vector<Tok> expected = {
        {xtStartTag, "<a>"}, {xtText, "x"}, {xtText, "]]"}, {xtText, " ]] >\n"}, {xtText, "t"}};
    for (const int64_t step : {1, 2, 3, 5, 7, 11}) {
        SCOPED_TRACE("reads of " + std::to_string(step) + " bytes");
        TrickleStream stream(document, step);
        TXMLTokenizer tokenizer(stream);
        std::vector<Tok> tokens;
        const std::string message = MessageOf<EParserError>([&] {
            for (; tokenizer.Token() != xtEOF; tokenizer.NextToken())
                tokens.push_back({tokenizer.Token(), tokenizer.TokenText()});
        });
        EXPECT_EQ(tokens, expected);
        EXPECT_EQ(message, "Unterminated CDATA section on line 2");
    }
}

// Comments, instructions and declarations over four lines, holding ">", as they come out.
struct LongMarkupCase {
    const char* name;
    std::string markup;
    TXMLToken kind;
    std::string cleaned;
    std::string error;  // of one never closed
    friend void PrintTo(const LongMarkupCase& c, std::ostream* out) { *out << c.name; }
};

class LongMarkupTest : public ::testing::TestWithParam<LongMarkupCase> {};

// The tokens of a document and the line on which each stands.
std::vector<std::pair<Tok, int64_t>> TokensAndLinesOf(const std::string& document, bool large)
{
    TMemoryStream stream(document);
    auto tokenizer = MakeTokenizer(stream, large);
    std::vector<std::pair<Tok, int64_t>> tokens;
    for (; tokenizer->Token() != xtEOF; tokenizer->NextToken())
        tokens.push_back({{tokenizer->Token(), tokenizer->TokenText()}, tokenizer->SourceLine()});
    return tokens;
}

// Placed so that every one of its bytes in turn meets the window's end; the token after it
// stands on its true line.
TEST_P(LongMarkupTest, StraddlingTheWindowEdgeComesOutWhole)
{
    for (int filler = 4030; filler <= 4092; ++filler) {
        SCOPED_TRACE("filler of " + std::to_string(filler) + " bytes");
        const std::string document = "<r>\r\n" + std::string(size_t(filler), 'x') + "\r\n" +
                                     GetParam().markup + "\r\ntail\r\n</r>\r\n";
        const std::vector<std::pair<Tok, int64_t>> expected = {
            {{xtStartTag, "<r>"}, 1},
            {{xtText, std::string(size_t(filler), 'x')}, 2},
            {{GetParam().kind, GetParam().cleaned}, 3},
            {{xtText, "tail"}, 7},
            {{xtEndTag, "</r>"}, 8}};
        EXPECT_EQ(TokensAndLinesOf(document, false), expected);
        EXPECT_EQ(TokensAndLinesOf(document, true), expected);
    }
}

// Short lines that together no window holds: a line too long on the line where the markup
// began, which the whole-stream tokenizer reads; never closed, it fails there as unterminated.
TEST_P(LongMarkupTest, LongerThanTheWindowIsTooLongForIt)
{
    std::string filler;
    for (int i = 0; i < 300; ++i)
        filler += "short line " + std::to_string(i) + "\r\n";
    const std::string& markup = GetParam().markup;
    const size_t split = markup.find("\r\n") + 2;
    const std::string longMarkup = markup.substr(0, split) + filler + markup.substr(split);
    const std::string document = "<r>\n" + longMarkup + "</r>";
    TMemoryStream window(document);
    EXPECT_EQ(MessageOf<EParserError>([&] { TokensOf(window, false); }),
              "Line too long on line 2");
    // Cleaning drops each CR LF: the filler's lines stand joined where the first one was.
    std::string cleanedFiller;
    for (int i = 0; i < 300; ++i)
        cleanedFiller += "short line " + std::to_string(i);
    const std::string cleaned = GetParam().cleaned.substr(0, split - 2) + cleanedFiller +
                                GetParam().cleaned.substr(split - 2);
    const std::vector<std::pair<Tok, int64_t>> tokens = TokensAndLinesOf(document, true);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0], (std::pair<Tok, int64_t>{{xtStartTag, "<r>"}, 1}));
    EXPECT_EQ(tokens[1], (std::pair<Tok, int64_t>{{GetParam().kind, cleaned}, 2}));
    EXPECT_EQ(tokens[2], (std::pair<Tok, int64_t>{{xtEndTag, "</r>"}, 2 + 3 + 300}));

    // The same without its end.
    const std::string open = "<r>\n" + longMarkup.substr(0, longMarkup.size() - 2);
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "whole stream" : "window");
        TMemoryStream stream(open);
        EXPECT_EQ(MessageOf<EParserError>([&] { TokensOf(stream, large); }),
                  large ? GetParam().error + " on line 2" : "Line too long on line 2");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, LongMarkupTest,
    ::testing::Values(
        LongMarkupCase{"Comment", "<!-- line1 <b>\r\n  -- > \r\n\r\nlast -->", xtComment,
                       "<!-- line1 <b> -- > last -->", "Unterminated comment"},
        LongMarkupCase{"Instruction", "<?php a > b\r\n  ? >\r\n\r\nlast ?>", xtStartTag,
                       "<?php a > b ? >last ?>", "Unterminated processing instruction"},
        LongMarkupCase{"Declaration", "<?xml a=\"1\"\r\n  b=\">\"\r\n\r\n?>", xtInstruction,
                       "<?xml a=\"1\" b=\">\"?>", "Unterminated processing instruction"},
        LongMarkupCase{"Doctype",
                       "<!DOCTYPE r [\r\n  <!ENTITY a \"x>y\">\r\n  <!-- ]> -->\r\n]>",
                       xtStartTag, "<!DOCTYPE r [ <!ENTITY a \"x>y\"> <!-- ]> -->]>",
                       "Unterminated document type declaration"}),
    [](const ::testing::TestParamInfo<LongMarkupCase>& info) { return info.param.name; });

TEST(WindowTest, DeclarationClosersSplitByShortReadsAreFound)
{
    const std::string document =
        "<a><!--x--><!-- - -> --><?p ? >?><!DOCTYPE r [<!-- ]> --><?q ]>?>\n\"]'\"]>t<!-- -";
    const std::vector<Tok> expected = {{xtStartTag, "<a>"},
                                       {xtComment, "<!--x-->"},
                                       {xtComment, "<!-- - -> -->"},
                                       {xtStartTag, "<?p ? >?>"},
                                       {xtStartTag, "<!DOCTYPE r [<!-- ]> --><?q ]>?>\n\"]'\"]>"},
                                       {xtText, "t"}};
    for (const int64_t step : {1, 2, 3, 5, 7, 11}) {
        SCOPED_TRACE("reads of " + std::to_string(step) + " bytes");
        TrickleStream stream(document, step);
        TXMLTokenizer tokenizer(stream);
        std::vector<Tok> tokens;
        const std::string message = MessageOf<EParserError>([&] {
            for (; tokenizer.Token() != xtEOF; tokenizer.NextToken())
                tokens.push_back({tokenizer.Token(), tokenizer.TokenText()});
        });
        EXPECT_EQ(tokens, expected);
        EXPECT_EQ(message, "Unterminated comment on line 2");
    }
}

// --- The whole-stream tokenizer ----------------------------------------------------------

// A memory stream that records how many bytes each read asks for.
class ReadLogStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override
    {
        asked.push_back(count);
        return TMemoryStream::Read(buffer, count);
    }
    std::vector<int64_t> asked;
};

TEST(WholeStreamTest, BufferHoldsTheStreamPlusTheSentinel)
{
    ReadLogStream stream(std::string(6000, 'x') + "\n<a/>");
    TXMLLargeTokenizer tokenizer(stream);
    ASSERT_FALSE(stream.asked.empty());
    EXPECT_EQ(stream.asked.front(), stream.Size() + 1);

    ReadLogStream small("<a/>");
    TXMLTokenizer window(small);
    ASSERT_FALSE(small.asked.empty());
    EXPECT_EQ(small.asked.front(), 4096);
}

TEST(WholeStreamTest, StreamPastTheHugePageSizeReadsWhole)
{
    // A buffer this large comes straight from the system rather than from the allocator.
    const std::string text(size_t(3) << 20, 'y');
    TMemoryStream stream("<a>" + text + "</a>");
    EXPECT_EQ(TokensOf(stream, true),
              (std::vector<Tok>{{xtStartTag, "<a>"}, {xtText, text}, {xtEndTag, "</a>"}}));
}

TEST(WholeStreamTest, StreamPositionedPastItsStartReadsTheRest)
{
    TMemoryStream stream("<skip/>\n<a/>x" + std::string(5000, 'y'));
    stream.SetPosition(8);
    EXPECT_EQ(TokensOf(stream, true),
              (std::vector<Tok>{{xtEmptyTag, "<a/>"}, {xtText, "x" + std::string(5000, 'y')}}));
}

// --- Block reads -------------------------------------------------------------------------

// A memory stream read as any stream the tokenizer does not know: a window's missing bytes at a
// time, the way every stream was read before block reads.
class WindowReadStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override
    {
        return TMemoryStream::Read(buffer, count);
    }
};

// Everything a token shows, with the error that ended the scan ("" at the end of the data).
std::vector<std::string> RecordOf(TStream& stream)
{
    std::vector<std::string> record;
    try {
        TXMLTokenizer tokenizer(stream);
        for (; tokenizer.Token() != xtEOF; tokenizer.NextToken()) {
            std::string line = std::to_string(tokenizer.Token()) + " " +
                               std::to_string(tokenizer.SourceLine()) + " " +
                               (tokenizer.TokenIsCData() ? "c " : "- ") + tokenizer.TokenText();
            if (tokenizer.HasDecodedText())
                line += " => " + std::string(tokenizer.DecodedText());
            record.push_back(std::move(line));
        }
    } catch (const EParserError& error) {
        record.push_back(error.what());
    }
    return record;
}

// Block reads keep every window where it was: the same pieces, lines and errors.
void ExpectWindowsAsBefore(const std::string& document)
{
    TMemoryStream blocks(document);
    WindowReadStream windows(document);
    const std::vector<std::string> read = RecordOf(blocks);
    EXPECT_EQ(read, RecordOf(windows));
    EXPECT_EQ(blocks.Position(), windows.Position());
}

// Bytes that change a token's text, kind or line, as a window's end may cut them.
const std::string kMixedBody =
    "<item a=\"1 &amp; 2\">T &amp; t\r\n  x  y</item>\n<![CDATA[ c\n<d> ]]>\n<!-- n\n -->"
    "<?pi x?>\n\r&#233;<e/>text &lt;b&gt; and more text\n";

TEST(BlockReadTest, WindowsEndWhereTheyDidAtEveryOffset)
{
    for (size_t first = 3980; first <= 4110; ++first) {
        SCOPED_TRACE("first line of " + std::to_string(first) + " bytes");
        std::string document = "<r>" + std::string(first > 4 ? first - 4 : 0, 'p') + "\n";
        while (document.size() < 3 * TXMLTokenizer::kWindowSize)
            document += kMixedBody;
        ExpectWindowsAsBefore(document + "</r>\n");
    }
}

TEST(BlockReadTest, BlocksCarryTheWindowAtEveryOffset)
{
    // Lines of many lengths, so that a block's end falls in every kind of place.
    for (size_t shift = 0; shift < 40; ++shift) {
        SCOPED_TRACE("shifted by " + std::to_string(shift));
        std::string document = std::string(shift, ' ') + "<r>\n";
        for (size_t i = 0; document.size() < 3 * TXMLTokenizer::kReadBlockSize; ++i) {
            document += kMixedBody;
            document += std::string((i * 997) % 3900, i % 3 == 0 ? 'w' : ' ') + "\n";
        }
        ExpectWindowsAsBefore(document + "</r>\n");
    }
}

TEST(BlockReadTest, LongLinesFailAsBefore)
{
    for (const size_t length : {4093, 4094, 4095, 4096, 4097, 5000}) {
        for (const size_t at : {size_t(0), size_t(100000), size_t(131070)}) {
            SCOPED_TRACE(std::to_string(length) + " bytes at " + std::to_string(at));
            std::string document = "<r>\n";
            while (document.size() < at)
                document += kMixedBody;
            document += "<t>" + std::string(length, 'l') + "</t>\n" + kMixedBody;
            ExpectWindowsAsBefore(document);
        }
    }
}

TEST(BlockReadTest, KnownStreamsAreReadInBlocks)
{
    const std::string document = "<a/>\n" + std::string(3 * TXMLTokenizer::kReadBlockSize, 'x');
    TMemoryStream blocks(document);
    WindowReadStream windows(document);
    {
        TXMLTokenizer fromBlocks(blocks);
        TXMLTokenizer fromWindows(windows);
        EXPECT_EQ(blocks.Position(), int64_t(TXMLTokenizer::kWindowSize +
                                             TXMLTokenizer::kReadBlockSize));
        EXPECT_EQ(windows.Position(), int64_t(TXMLTokenizer::kWindowSize));
    }
    EXPECT_EQ(blocks.Position(), 0);
}

// --- Destruction and the stream position -------------------------------------------------

TEST(DestructionTest, StreamIsLeftAtTheCurrentToken)
{
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "whole stream" : "window");
        TMemoryStream stream("<a><b>"s);
        {
            auto tokenizer = MakeTokenizer(stream, large);
            EXPECT_EQ(tokenizer->NextToken(), xtStartTag);
            EXPECT_EQ(tokenizer->TokenText(), "<b>");
        }
        EXPECT_EQ(stream.Position(), 3);
    }
}

TEST(DestructionTest, StreamStartingLaterIsLeftAtTheCurrentToken)
{
    TMemoryStream stream("XYZ<a><b> "s);
    stream.SetPosition(3);
    {
        TXMLTokenizer tokenizer(stream);
        tokenizer.NextToken();
    }
    EXPECT_EQ(stream.Position(), 6);
}

TEST(DestructionTest, AfterEofStreamIsWhereReadingStopped)
{
    TMemoryStream stream("<a><b>"s);
    {
        TXMLTokenizer tokenizer(stream);
        while (tokenizer.Token() != xtEOF)
            tokenizer.NextToken();
    }
    EXPECT_EQ(stream.Position(), 6);
}

} // namespace
