// Which charset a document declares, and how its bytes come out as UTF-8 text.
#include "feed/FeedText.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif
#include <string>

namespace pelmora {
namespace {

const std::string kCzech = "Příliš žluťoučký kůň úpěl ďábelské ódy";
const std::string kCzechWindows1250 =
    "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy";
const std::string kCzechIso88592 =
    "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy";
const std::string kBad = "\xEF\xBF\xBD";

// Sets the character-type locale for one test and puts the previous one back.
class TCtypeLocale {
public:
    explicit TCtypeLocale(const char* name) : FPrevious(std::setlocale(LC_CTYPE, nullptr))
    {
        std::setlocale(LC_CTYPE, name);
    }
    ~TCtypeLocale() { std::setlocale(LC_CTYPE, FPrevious.c_str()); }

private:
    std::string FPrevious;
};

struct TCharsetCase {
    const char* Name;
    std::string Head;
    std::string Charset;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TCharsetCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class DeclaredCharsetTest : public ::testing::TestWithParam<TCharsetCase> {};

TEST_P(DeclaredCharsetTest, FindsTheEncodingOfTheDeclaration)
{
    EXPECT_EQ(DeclaredCharset(GetParam().Head), GetParam().Charset);
}

const TCharsetCase kCharsetCases[] = {
    {"DoubleQuotes", "<?xml version=\"1.0\" encoding=\"windows-1250\"?><rss/>", "windows-1250"},
    {"SingleQuotesAndBlanks",
     "<?xml version='1.0'\r\n  encoding = 'ISO-8859-2' standalone='yes' ?>", "ISO-8859-2"},
    {"AfterAByteOrderMark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "UTF-8"},
    {"NoEncoding", "<?xml version=\"1.0\"?><rss/>", ""},
    {"NoDeclaration", "<rss version=\"2.0\"/>", ""},
    {"EmptyFile", "", ""},
    {"DeclarationNotFirst", "<rss/><?xml version=\"1.0\" encoding=\"windows-1250\"?>", ""},
    {"OtherInstruction", "<?xml-stylesheet href=\"a.xsl\" encoding=\"x\"?>", ""},
    {"NameInsideAValue", "<?xml version=\"encoding='x'\"?>", ""},
    {"Unterminated", "<?xml version=\"1.0\" encoding=\"windows-1250\"", ""},
    {"EncodingInALaterElement", "<?xml version=\"1.0\"?><a encoding=\"x\"/>", ""},
};

INSTANTIATE_TEST_SUITE_P(Heads, DeclaredCharsetTest, ::testing::ValuesIn(kCharsetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadDeclaredCharset, ReadsTheFileStart)
{
    testsupport::TScratchDirectory dir;
    const std::string path = dir.File("feed.xml");
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<rss>" << std::string(5000, 'x')
        << "</rss>";
    EXPECT_EQ(ReadDeclaredCharset(path), "windows-1250");
    EXPECT_EQ(ReadDeclaredCharset(dir.File("missing.xml")), "");
}

TEST(ReadFileHead, ReadsAtMostTheBytesAskedFor)
{
    testsupport::TScratchDirectory dir;
    const std::string path = dir.File("feed.xml");
    std::ofstream(path, std::ios::binary) << std::string("<a>\0\r\n</a>", 10);

    EXPECT_EQ(ReadFileHead(path, 4), std::string("<a>\0", 4));
    EXPECT_EQ(ReadFileHead(path, 10), std::string("<a>\0\r\n</a>", 10));
    EXPECT_EQ(ReadFileHead(path, 1000), std::string("<a>\0\r\n</a>", 10));
    EXPECT_EQ(ReadFileHead(path, 0), "");
    EXPECT_EQ(ReadFileHead(dir.File("missing.xml"), 1000), "");
}

struct TDecodeCase {
    const char* Name;
    std::string Charset;
    std::string Bytes;
    std::string Text;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TDecodeCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class FeedTextDecoderTest : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(FeedTextDecoderTest, DecodesInTheDeclaredCharset)
{
    const TFeedTextDecoder decoder(GetParam().Charset);
    EXPECT_EQ(decoder.Decode(GetParam().Bytes), GetParam().Text);
    // The same decoder serves every cell of a feed.
    EXPECT_EQ(decoder.Decode(GetParam().Bytes), GetParam().Text);
}

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const TDecodeCase kDecodeCases[] = {
    {"NoneMeansUtf8", "", kCzech, kCzech},
    {"Utf8", "UTF-8", kCzech, kCzech},
    {"Utf8LowerCase", "utf8", kCzech, kCzech},
    {"Windows1250", "windows-1250", kCzechWindows1250, kCzech},
    {"Windows1250Capitals", "WINDOWS-1250", kCzechWindows1250, kCzech},
    {"Iso88592", "ISO-8859-2", kCzechIso88592, kCzech},
    {"Iso88591", "iso-8859-1", "Caf\xE9", "Café"},
    {"BadUtf8Byte", "UTF-8", "a\xFF" "b", "a" + kBad + "b"},
    {"CutUtf8Sequence", "", "ab\xC5", "ab" + kBad},
    // 0x81 and 0x98 have no character in windows-1250.
    {"UndefinedWindows1250Bytes", "windows-1250", "\x81" "a\x98\x9E", kBad + "a" + kBad + "ž"},
    // The standard's labels: a text labelled ASCII or ISO-8859-1 is read as windows-1252.
    {"BytesNotAsciiAsWindows1252", "US-ASCII", "a\xE8z", "aèz"},
    {"Iso88591CurlyQuotesAsWindows1252", "ISO-8859-1", "\x93" "a\x94", "“a”"},
    // iconv holds a letter back in case a combining mark follows; the text's end lets it go.
    {"ComposingCharsetsLastLetter", "windows-1258", "abc", "abc"},
    {"LongText", "windows-1250", std::string(3000, '\x9E'), Repeated("ž", 3000)},
};

INSTANTIATE_TEST_SUITE_P(Texts, FeedTextDecoderTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

#ifndef _WIN32
// glibc's UHC decoder reads past the end of "\xA2\xE8" and crashes; every name of it decodes
// as EUC-KR instead, which reads these bytes as a character.
TEST(FeedTextDecoder, UhcNamesDecodeWithoutCrashing)
{
    for (const char* name : {"cp949", "UHC", "MSCP949", "CP949//TRANSLIT"}) {
        SCOPED_TRACE(name);
        const std::string text = TFeedTextDecoder(name).Decode("\xA2\xE8" "a\xB0\xA1");
        EXPECT_TRUE(text.ends_with("a가")) << text;
    }
}
#endif

#ifdef _WIN32
// Windows' fallback is the ANSI code page, whatever the C library's locale says.
TEST(FeedTextDecoder, UnknownCharsetFallsBackToTheAnsiCodePage)
{
    const TFeedTextDecoder decoder("x-no-such-charset");
    const unsigned codePage = ::GetACP();
    if (codePage != 1252 && codePage != 1250) {
        GTEST_SKIP() << "the ANSI code page " << codePage << " is neither 1250 nor 1252";
    }
    EXPECT_EQ(decoder.Charset(), "windows-" + std::to_string(codePage));
    EXPECT_EQ(decoder.Decode("\x8A"), codePage == 1252 ? "Š" : "Š");
    EXPECT_EQ(decoder.Decode("\xE8"), codePage == 1252 ? "è" : "č");
}
#else
TEST(FeedTextDecoder, UnknownCharsetFallsBackToTheLocale)
{
    {
        const TCtypeLocale locale("C.UTF-8");
        const TFeedTextDecoder decoder("x-no-such-charset");
        EXPECT_EQ(decoder.Decode(kCzech), kCzech);
    }
    {
        const TCtypeLocale locale("C");
        const TFeedTextDecoder decoder("x-no-such-charset");
        EXPECT_EQ(decoder.Decode("ab\xE8"), "ab" + kBad);
    }
}
#endif

// One code point read from the bytes: a well-formed sequence whole, an ill-formed one as
// U+FFFD over its lead and the continuation bytes that fitted.
struct TCodePointCase {
    const char* Name;
    const char* Bytes;
    char32_t CodePoint;
    size_t Length;
};

class Utf8CodePoints : public ::testing::TestWithParam<TCodePointCase> {};

TEST_P(Utf8CodePoints, AreReadWithTheirLength)
{
    size_t length = 0;
    EXPECT_EQ(Utf8CodePointAt(GetParam().Bytes, 0, length), GetParam().CodePoint);
    EXPECT_EQ(length, GetParam().Length);
}

// The code point read is written as the sequence it was read from; an ill-formed one's U+FFFD
// as U+FFFD's own bytes.
TEST_P(Utf8CodePoints, AreWrittenBackAsTheyWereRead)
{
    bool wellFormed = false;
    Utf8SequenceLength(GetParam().Bytes, 0, wellFormed);
    std::string written = "x";
    AppendUtf8(written, GetParam().CodePoint);

    EXPECT_EQ(written, "x" + (wellFormed ? std::string(GetParam().Bytes, GetParam().Length)
                                         : std::string("\xEF\xBF\xBD")));
}

const TCodePointCase kCodePointCases[] = {
    {"Ascii", "Ab", U'A', 1},
    {"TwoBytes", "\xC3\xA9!", 0xE9, 2},
    {"ThreeBytes", "\xE2\x82\xAC", 0x20AC, 3},
    {"FourBytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
    {"LastOneByte", "\x7F", 0x7F, 1},
    {"FirstTwoBytes", "\xC2\x80", 0x80, 2},
    {"LastTwoBytes", "\xDF\xBF", 0x7FF, 2},
    {"FirstThreeBytes", "\xE0\xA0\x80", 0x800, 3},
    {"LastThreeBytes", "\xEF\xBF\xBF", 0xFFFF, 3},
    {"TheReplacementItself", "\xEF\xBF\xBD", 0xFFFD, 3},
    {"FirstFourBytes", "\xF0\x90\x80\x80", 0x10000, 4},
    {"CutShort", "\xE2\x82" "A", 0xFFFD, 2},
    {"EndsEarly", "\xE2\x82", 0xFFFD, 2},
    {"Overlong", "\xC0\x80", 0xFFFD, 1},
    {"OverlongThree", "\xE0\x80\x80", 0xFFFD, 1},
    {"Surrogate", "\xED\xA0\x80", 0xFFFD, 1},
    {"PastTheLast", "\xF4\x90\x80\x80", 0xFFFD, 1},
    {"LoneContinuation", "\x80", 0xFFFD, 1},
};

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8CodePoints, ::testing::ValuesIn(kCodePointCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
