// Which charset a document is read in: the standard's labels, the charset of an XML media type
// and the declaration, and what the cells decode to.
#include "feed/DocumentCharset.h"
#include "feed/FeedText.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora {
namespace {

struct TLabelCase {
    const char* Label;
    const char* Encoding;
};

void PrintTo(const TLabelCase& testCase, std::ostream* out)
{
    *out << "\"" << testCase.Label << "\"";
}

class EncodingLabels : public ::testing::TestWithParam<TLabelCase> {};

TEST_P(EncodingLabels, ResolveAsTheEncodingStandardSays)
{
    EXPECT_EQ(EncodingOfLabel(GetParam().Label), GetParam().Encoding);
}

const TLabelCase kLabelCases[] = {
    {"iso-8859-1", "windows-1252"}, {"ISO-8859-1", "windows-1252"},
    {"latin1", "windows-1252"},     {"us-ascii", "windows-1252"},
    {"ascii", "windows-1252"},      {"l1", "windows-1252"},
    {"cp1252", "windows-1252"},     {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},   {" \tISO_8859-1:1987\r\n", "windows-1252"},
    {"ANSI_X3.4-1968", "windows-1252"},
    {"iso-8859-2", "iso-8859-2"},   {"Latin2", "iso-8859-2"},
    {"csisolatin2", "iso-8859-2"},  {"iso-8859-9", "windows-1254"},
    {"latin5", "windows-1254"},     {"tis-620", "windows-874"},
    {"iso-8859-11", "windows-874"}, {"iso-8859-8-i", "iso-8859-8"},
    {"logical", "iso-8859-8"},      {"cp1250", "windows-1250"},
    {"x-cp1251", "windows-1251"},   {"koi8", "koi8-r"},
    {"koi8-ru", "koi8-u"},          {"866", "ibm866"},
    {"gb2312", "gb18030"},          {"GBK", "gb18030"},
    {"chinese", "gb18030"},         {"big5-hkscs", "big5"},
    {"shift_jis", "cp932"},         {"windows-31j", "cp932"},
    {"euc-kr", "euc-kr"},           {"ks_c_5601-1987", "euc-kr"},
    {"x-euc-jp", "euc-jp"},         {"csiso2022jp", "iso-2022-jp"},
    {"mac", "macintosh"},           {"x-mac-ukrainian", "mac-cyrillic"},
    {"utf8", "UTF-8"},              {"unicode-1-1-utf-8", "UTF-8"},
    // Not listed, or not an encoding this reader decodes: the system's own names decide.
    {"", ""},                       {"latin 1", ""},
    {"iso-8859-1x", ""},            {"x-no-such-charset", ""},
    {"utf-16", ""},                 {"iso-2022-kr", ""},
    {"x-user-defined", ""},         {"cp437", ""},
};

INSTANTIATE_TEST_SUITE_P(Labels, EncodingLabels, ::testing::ValuesIn(kLabelCases));

struct TDecodeCase {
    const char* Name;
    const char* Label;
    std::string Bytes;
    std::string Text;
};

void PrintTo(const TDecodeCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class LabelledTexts : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(LabelledTexts, DecodeInTheLabelsEncoding)
{
    EXPECT_EQ(TFeedTextDecoder(GetParam().Label).Decode(GetParam().Bytes), GetParam().Text);
}

// Each byte is one where the encoding the label names differs from the one it seems to name.
const TDecodeCase kDecodeCases[] = {
    {"Latin1Euro", "latin1", "\x80", "€"},
    {"L1CurlyQuote", "l1", "\x93" "a\x94", "“a”"},
    {"AsciiDash", "ascii", "\x96", "–"},
    {"Iso88599Euro", "iso-8859-9", "\x80\xD0", "€Ğ"},
    {"Tis620Euro", "tis-620", "\x80\xA1", "€ก"},
    {"Iso88598I", "iso-8859-8-i", "\xE0", "א"},
    {"Koi8", "koi8", "\xC1", "а"},
    {"GbkHan", "gbk", "\xC4\xE3", "你"},
    {"EucKr", "ks_c_5601-1987", "\xB0\xA1", "가"},
    {"ShiftJisWindowsExtension", "shift_jis", "\x87\x40", "①"},
    {"Big5", "big5", "\xA4\x40", "一"},
    {"Macintosh", "macintosh", "\x80", "Ä"},
    {"MacCyrillic", "x-mac-cyrillic", "\x80\xE0", "Аа"},
    {"Utf8Label", " UTF8 ", "ž", "ž"},
};

INSTANTIATE_TEST_SUITE_P(Texts, LabelledTexts, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TMediaTypeCase {
    const char* Name;
    const char* ContentType;
    const char* Charset;
};

void PrintTo(const TMediaTypeCase& testCase, std::ostream* out)
{
    *out << testCase.ContentType;
}

class XmlMediaTypes : public ::testing::TestWithParam<TMediaTypeCase> {};

TEST_P(XmlMediaTypes, GiveTheirCharsetParameter)
{
    EXPECT_EQ(XmlMediaTypeCharset(GetParam().ContentType), GetParam().Charset);
}

const TMediaTypeCase kMediaTypeCases[] = {
    {"TextXml", "text/xml; charset=windows-1250", "windows-1250"},
    {"ApplicationXml", "application/xml;charset=koi8-r", "koi8-r"},
    {"Rss", "application/rss+xml; charset=\"ISO-8859-2\"", "ISO-8859-2"},
    {"AtomInCapitals", "Application/Atom+XML ; CHARSET=utf-8", "utf-8"},
    {"AnyPlusXml", "image/svg+xml; charset=latin1", "latin1"},
    {"LaterParameter", "text/xml; q=\"a;charset=x\"; charset=latin2", "latin2"},
    {"ParameterWithoutValue", "text/xml; flag; charset=latin2", "latin2"},
    {"EscapedQuote", "text/xml; charset=\"l\\1\"", "l1"},
    {"NoCharset", "application/rss+xml", ""},
    {"Html", "text/html; charset=windows-1250", ""},
    {"Plain", "text/plain; charset=windows-1250", ""},
    {"NoSubtype", "+xml; charset=latin2", ""},
    {"None", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Types, XmlMediaTypes, ::testing::ValuesIn(kMediaTypeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct THeaderCase {
    const char* Name;
    const char* ContentType;
    std::string Head;
    std::string Bytes;
    std::string Text;
};

void PrintTo(const THeaderCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class HeaderAndDeclaration : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(HeaderAndDeclaration, DecideTheCharsetOfTheCells)
{
    const TFeedTextDecoder decoder(DocumentCharset(GetParam().ContentType, GetParam().Head));
    EXPECT_EQ(decoder.Decode(GetParam().Bytes), GetParam().Text);
}

const std::string kCzechUtf8 = "Příliš žluťoučký";
const std::string kCzech1250 = "P\xF8\xED\x6C\x69\x9A \x9Elu\x9Do\x75\xE8\x6B\xFD";
const std::string kCzech88592 = "P\xF8\xED\x6C\x69\xB9 \xBElu\xBBo\x75\xE8\x6B\xFD";
const std::string kDeclared88592 = "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><rss/>";
const std::string kDeclaredUtf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss/>";

const THeaderCase kHeaderCases[] = {
    {"HeaderWithoutDeclaration", "text/xml; charset=windows-1250", "<rss/>", kCzech1250,
     kCzechUtf8},
    {"HeaderOverDeclaration", "application/rss+xml; charset=windows-1250", kDeclaredUtf8,
     kCzech1250, kCzechUtf8},
    {"HeaderLabelResolved", "text/xml; charset=latin1", kDeclared88592, "\x93" "a\x94",
     "“a”"},
    {"NoHeaderTheDeclaration", "", kDeclared88592, kCzech88592, kCzechUtf8},
    {"NoCharsetTheDeclaration", "application/xml", kDeclared88592, kCzech88592, kCzechUtf8},
    {"HtmlTypeTheDeclaration", "text/html; charset=windows-1250", kDeclared88592, kCzech88592,
     kCzechUtf8},
    {"UnknownHeaderTheDeclaration", "text/xml; charset=x-no-such", kDeclared88592,
     kCzech88592, kCzechUtf8},
    {"ByteOrderMarkOverHeader", "text/xml; charset=windows-1250",
     "\xEF\xBB\xBF" + kDeclared88592, kCzechUtf8, kCzechUtf8},
    {"DeclarationLabelResolved", "", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
     "\x93" "a\x94", "“a”"},
    {"NeitherUtf8", "", "<rss/>", kCzechUtf8, kCzechUtf8},
};

INSTANTIATE_TEST_SUITE_P(Cases, HeaderAndDeclaration, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
