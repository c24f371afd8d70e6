#include "feed/DocumentCharset.h"

#include "feed/AsciiText.h"
#include "feed/CharsetConverter.h"
#include "feed/FeedText.h"

namespace pelmora {

namespace {

// An encoding by the name the converters of both systems open, and its labels (WHATWG
// Encoding Standard, blank-separated).
struct TEncodingLabels {
    std::string_view Encoding;
    std::string_view Labels;
};

constexpr TEncodingLabels kEncodings[] = {
    {"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"ibm866", "866 cp866 csibm866 ibm866"},
    {"iso-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 "
                   "iso_8859-2:1987 l2 latin2"},
    {"iso-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 "
                   "iso_8859-3:1988 l3 latin3"},
    {"iso-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 "
                   "iso_8859-4:1988 l4 latin4"},
    {"iso-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 "
                   "iso_8859-5 iso_8859-5:1988"},
    {"iso-8859-6", "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 "
                   "iso-8859-6 iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 "
                   "iso_8859-6 iso_8859-6:1987"},
    {"iso-8859-7", "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 "
                   "iso8859-7 iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    // ISO-8859-8-I differs from ISO-8859-8 in the direction of its text only, not its bytes.
    {"iso-8859-8", "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 "
                   "iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual "
                   "csiso88598i iso-8859-8-i logical"},
    {"iso-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"iso-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"iso-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"iso-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"iso-8859-16", "iso-8859-16"},
    {"koi8-r", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"koi8-u", "koi8-ru koi8-u"},
    {"macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "cp1251 windows-1251 x-cp1251"},
    {"windows-1252", "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 "
                     "iso-ir-100 iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 "
                     "us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254", "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
                     "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    {"windows-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "cp1258 windows-1258 x-cp1258"},
    {"mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    // The standard decodes GBK with the decoder of its superset gb18030.
    {"gb18030", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk "
                "gb18030"},
    {"big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"euc-jp", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"iso-2022-jp", "csiso2022jp iso-2022-jp"},
    // The standard's Shift_JIS is Windows' superset of it (its EUC-KR is too, but the C
    // library's decoder of that one crashes: the converter takes EUC-KR for it).
    {"cp932", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"euc-kr", "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 "
              "ksc5601 ksc_5601 windows-949"},
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The standard's ASCII whitespace.
constexpr std::string_view kAsciiBlanks = " \t\n\f\r";

std::string_view Trimmed(std::string_view text, std::string_view blanks = kAsciiBlanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

bool ListsLabel(std::string_view labels, std::string_view label)
{
    for (size_t start = 0; start < labels.size();) {
        const size_t end = std::min(labels.find(' ', start), labels.size());
        if (SameAsciiText(labels.substr(start, end - start), label))
            return true;
        start = end + 1;
    }
    return false;
}

bool IsXmlMediaType(std::string_view type)
{
    return SameAsciiText(type, "text/xml") || SameAsciiText(type, "application/xml")
           || (type.size() > 4 && SameAsciiText(type.substr(type.size() - 4), "+xml")
               && type.find('/') != std::string_view::npos);
}

// A parameter's value: a token, or a quoted string with its backslash escapes undone.
std::string ParameterValue(std::string_view value)
{
    value = Trimmed(value, " \t");
    if (!value.starts_with('"'))
        return std::string(value);
    std::string unquoted;
    for (size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        unquoted += value[i];
    }
    return unquoted;
}

// Whether the decoder takes label, as the standard names it or as the system does.
bool IsDecodable(std::string_view label)
{
    return !EncodingOfLabel(label).empty()
           || TCharsetConverter::Open(std::string(Trimmed(label))) != nullptr;
}

} // namespace

std::string EncodingOfLabel(std::string_view label)
{
    label = Trimmed(label);
    for (const TEncodingLabels& encoding : kEncodings) {
        if (ListsLabel(encoding.Labels, label))
            return std::string(encoding.Encoding);
    }
    return {};
}

std::string XmlMediaTypeCharset(std::string_view contentType)
{
    const size_t semicolon = std::min(contentType.find(';'), contentType.size());
    if (!IsXmlMediaType(Trimmed(contentType.substr(0, semicolon), " \t")))
        return {};
    // Parameters are name=value pairs after ";"; a quoted value may hold a ";" of its own.
    size_t pos = semicolon;
    while (pos < contentType.size()) {
        const size_t nameStart = pos + 1;
        const size_t equals = contentType.find('=', nameStart);
        if (equals == std::string_view::npos)
            return {};
        if (const size_t bare = contentType.find(';', nameStart); bare < equals) {
            pos = bare; // a parameter without a value
            continue;
        }
        size_t end = equals + 1;
        bool quoted = false;
        for (; end < contentType.size(); ++end) {
            const char c = contentType[end];
            if (c == '"')
                quoted = !quoted;
            else if (c == '\\' && quoted)
                ++end;
            else if (c == ';' && !quoted)
                break;
        }
        end = std::min(end, contentType.size());
        const std::string_view name = Trimmed(contentType.substr(nameStart, equals - nameStart),
                                              " \t");
        if (SameAsciiText(name, "charset"))
            return ParameterValue(contentType.substr(equals + 1, end - equals - 1));
        pos = end;
    }
    return {};
}

std::string DocumentCharset(std::string_view contentType, std::string_view head)
{
    const std::string parameter = XmlMediaTypeCharset(contentType);
    if (!parameter.empty() && IsDecodable(parameter))
        return head.starts_with(kUtf8Mark) ? std::string("UTF-8") : parameter;
    return DeclaredCharset(head);
}

std::string ReadDocumentCharset(const std::string& fileName, std::string_view contentType)
{
    return DocumentCharset(contentType, ReadFileHead(fileName, kDeclarationHeadBytes));
}

} // namespace pelmora
