// UTF-16 documents turned into UTF-8 for the engine, UTF-32 ones told apart: the form read from
// the first bytes, the conversion's surrogates, stray bytes and declaration, and a file
// converted in place.
#include "feed/FeedText.h"
#include "feed/Utf16Document.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace pelmora {
namespace {

using testsupport::ReadAll;
using testsupport::TScratchDirectory;
using testsupport::Utf16Bytes;
using testsupport::WriteAll;

// The same from code units given one by one, unpaired surrogates included.
std::string Utf16LeUnits(std::initializer_list<char16_t> units)
{
    return Utf16Bytes(std::u16string(units), true, false);
}

// The UTF-32 bytes of text.
std::string Utf32Bytes(std::u32string_view text, bool little, bool mark)
{
    std::u32string units = mark ? U"\uFEFF" : U"";
    units += text;
    std::string bytes;
    for (const char32_t unit : units)
        for (int i = 0; i < 4; ++i)
            bytes += char(unit >> (little ? 8 * i : 8 * (3 - i)));
    return bytes;
}

struct TFormCase {
    const char* Name;
    std::string Head;
    TDocumentForm Form;
};

void PrintTo(const TFormCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class DocumentForm : public ::testing::TestWithParam<TFormCase> {};

TEST_P(DocumentForm, IsReadFromTheFirstBytes)
{
    EXPECT_EQ(DocumentFormOf(GetParam().Head), GetParam().Form);
}

const TFormCase kFormCases[] = {
    {"Utf8", "<?xml version=\"1.0\"?>", TDocumentForm::Bytes},
    {"Utf8Mark", "\xEF\xBB\xBF<rss>", TDocumentForm::Bytes},
    {"Empty", "", TDocumentForm::Bytes},
    {"OneByte", "<", TDocumentForm::Bytes},
    {"Utf16LeMark", Utf16Bytes(u"<rss>", true, true), TDocumentForm::Utf16Le},
    {"Utf16BeMark", Utf16Bytes(u"<rss>", false, true), TDocumentForm::Utf16Be},
    {"Utf16LeMarkAlone", "\xFF\xFE", TDocumentForm::Utf16Le},
    {"Utf16LeDeclaration", Utf16Bytes(u"<?xml", true, false), TDocumentForm::Utf16Le},
    {"Utf16BeDeclaration", Utf16Bytes(u"<?xml", false, false), TDocumentForm::Utf16Be},
    {"Utf16LeBlankFirst", Utf16Bytes(u"\n<rss", true, false), TDocumentForm::Utf16Le},
    {"Utf16BeElementFirst", Utf16Bytes(u"<rss", false, false), TDocumentForm::Utf16Be},
    {"Utf32LeMark", Utf32Bytes(U"<rss>", true, true), TDocumentForm::Utf32},
    {"Utf32BeMark", Utf32Bytes(U"<rss>", false, true), TDocumentForm::Utf32},
    {"Utf32LeZeros", Utf32Bytes(U"<?xml", true, false), TDocumentForm::Utf32},
    {"Utf32BeZeros", Utf32Bytes(U"<?xml", false, false), TDocumentForm::Utf32},
    {"Utf32UnusualOrder", std::string("\x00\x00\x3C\x00", 4), TDocumentForm::Utf32},
    // Not a document's first character: left to the load to judge.
    {"ZerosAroundALetter", std::string("a\x00b\x00", 4), TDocumentForm::Bytes},
};

INSTANTIATE_TEST_SUITE_P(Heads, DocumentForm, ::testing::ValuesIn(kFormCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Hands out at most a few bytes a read, so that pairs and surrogates fall across reads.
class TDribbleStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override
    {
        return TMemoryStream::Read(buffer, std::min<int64_t>(count, 3));
    }
};

struct TConversionCase {
    const char* Name;
    std::string Wide;
    TDocumentForm Form;
    std::string Utf8;
};

void PrintTo(const TConversionCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class Utf16Conversion : public ::testing::TestWithParam<TConversionCase> {};

TEST_P(Utf16Conversion, GivesTheUtf8Text)
{
    TMemoryStream in(GetParam().Wide);
    TMemoryStream out;
    WriteUtf16AsUtf8(in, out, GetParam().Form);
    EXPECT_EQ(out.Bytes(), GetParam().Utf8);
}

TEST_P(Utf16Conversion, GivesTheSameTextReadAFewBytesAtATime)
{
    TDribbleStream in(GetParam().Wide);
    TMemoryStream out;
    WriteUtf16AsUtf8(in, out, GetParam().Form);
    EXPECT_EQ(out.Bytes(), GetParam().Utf8);
}

const std::string kReplacement = "\xEF\xBF\xBD";

const TConversionCase kConversionCases[] = {
    {"Czech", Utf16Bytes(u"<t>Žluťoučký kůň</t>", true, false), TDocumentForm::Utf16Le,
     "<t>Žluťoučký kůň</t>"},
    {"BigEndian", Utf16Bytes(u"<t>č€</t>", false, false), TDocumentForm::Utf16Be,
     "<t>č€</t>"},
    {"SurrogatePair", Utf16Bytes(u"<t>\U0001F600</t>", true, false), TDocumentForm::Utf16Le,
     "<t>\xF0\x9F\x98\x80</t>"},
    {"MarkDropped", Utf16Bytes(u"<t/>", true, true), TDocumentForm::Utf16Le, "<t/>"},
    {"LaterMarkKept", Utf16Bytes(u"<t>\uFEFF</t>", false, true), TDocumentForm::Utf16Be,
     "<t>\xEF\xBB\xBF</t>"},
    {"LoneHighSurrogate", Utf16LeUnits({u'a', 0xD83D, u'b'}), TDocumentForm::Utf16Le,
     "a" + kReplacement + "b"},
    {"LoneLowSurrogate", Utf16LeUnits({u'a', 0xDE00, u'b'}), TDocumentForm::Utf16Le,
     "a" + kReplacement + "b"},
    {"HighSurrogateAtTheEnd", Utf16LeUnits({u'a', 0xD83D}), TDocumentForm::Utf16Le,
     "a" + kReplacement},
    {"OddLastByte", Utf16LeUnits({u'a'}) + "b", TDocumentForm::Utf16Le, "a" + kReplacement},
    {"Nul", Utf16LeUnits({u'a', 0, u'b'}), TDocumentForm::Utf16Le, std::string("a\0b", 3)},
    {"DeclarationNamesUtf8",
     Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><t/>", true, true),
     TDocumentForm::Utf16Le, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t/>"},
    {"DeclarationInSingleQuotesWithBlanks",
     Utf16Bytes(u"<?xml version='1.0' encoding = 'utf-16be' standalone='yes'?><t/>", false,
                false),
     TDocumentForm::Utf16Be, "<?xml version='1.0' encoding = 'UTF-8' standalone='yes'?><t/>"},
    {"DeclarationWithoutEncoding", Utf16Bytes(u"<?xml version=\"1.0\"?><t/>", true, false),
     TDocumentForm::Utf16Le, "<?xml version=\"1.0\"?><t/>"},
    // Only the declaration's pseudo-attribute is rewritten, not a later one of that name.
    {"ElementAttributeUntouched", Utf16Bytes(u"<t encoding=\"UTF-16\"/>", true, false),
     TDocumentForm::Utf16Le, "<t encoding=\"UTF-16\"/>"},
};

INSTANTIATE_TEST_SUITE_P(Texts, Utf16Conversion, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Utf16Conversion, PairsSurrogatesAcrossTheConverterPieces)
{
    // A pair on each side of every 64 KiB boundary of the input, and text long enough to be
    // written out in several pieces.
    std::u16string text = u"<t>";
    while (text.size() < 200000)
        text += text.size() % 32768 == 32767 ? u"\U0001F600" : u"ž";
    text += u"</t>";
    std::string expected;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0xD83D) {
            expected += "\xF0\x9F\x98\x80";
            ++i;
        } else {
            expected += text[i] == u'ž' ? "ž" : std::string(1, char(text[i]));
        }
    }
    TMemoryStream in(Utf16Bytes(text, true, true));
    TMemoryStream out;
    WriteUtf16AsUtf8(in, out, TDocumentForm::Utf16Le);
    EXPECT_EQ(out.Bytes(), expected);
}

class PreparedFile : public ::testing::Test {
protected:
    TScratchDirectory Dir;
    std::string Path = Dir.File("local.xml");
};

TEST_F(PreparedFile, Utf16IsReplacedByUtf8ThatDeclaresItself)
{
    WriteAll(Path, Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>ů</t>", false,
                              true));
    PrepareDocumentFile(Path);
    EXPECT_EQ(ReadAll(Path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>ů</t>");
    EXPECT_EQ(ReadDeclaredCharset(Path), "UTF-8");
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{"local.xml"});
}

TEST_F(PreparedFile, BytesStayAsTheyAre)
{
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"windows-1250\"?><t>\x9A</t>";
    WriteAll(Path, bytes);
    PrepareDocumentFile(Path);
    EXPECT_EQ(ReadAll(Path), bytes);
}

TEST_F(PreparedFile, Utf32IsRefusedAndLeftAsItIs)
{
    const std::string bytes = Utf32Bytes(U"<t/>", true, true);
    WriteAll(Path, bytes);
    try {
        PrepareDocumentFile(Path);
        FAIL() << "no error raised";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Dokument v kódování UTF-32 nelze načíst");
    }
    EXPECT_EQ(ReadAll(Path), bytes);
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{"local.xml"});
}

// A document that names a 16-bit or 32-bit form is bytes by the time its cells are shown.
class WideCharsetName : public ::testing::TestWithParam<const char*> {};

TEST_P(WideCharsetName, IsDecodedAsUtf8)
{
    const TFeedTextDecoder decoder(GetParam());
    EXPECT_EQ(decoder.Charset(), "UTF-8");
    EXPECT_EQ(decoder.Decode("ko\xC5\x88"), "ko\xC5\x88");
}

INSTANTIATE_TEST_SUITE_P(Names, WideCharsetName,
                         ::testing::Values("UTF-16", "utf-16le", "UTF-16BE", "UTF16", "UTF-32",
                                           "ucs-2", "UCS-4"));

} // namespace
} // namespace pelmora
