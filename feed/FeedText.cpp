#include "feed/FeedText.h"

#include <cerrno>
#include <fstream>
#include <iconv.h>
#include <langinfo.h>

namespace pelmora {

namespace {

// How much of a file is read to find its declaration.
constexpr std::streamsize kHeadBytes = 1024;

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipBlanks(std::string_view text, size_t& pos)
{
    while (pos < text.size() && IsXmlBlank(text[pos]))
        ++pos;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameAsciiText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// Reads one name="value" (or 'value') pair of the declaration; false at its end or on junk.
bool NextPseudoAttribute(std::string_view decl, size_t& pos, std::string_view& name,
                         std::string_view& value)
{
    SkipBlanks(decl, pos);
    const size_t nameStart = pos;
    while (pos < decl.size() && decl[pos] != '=' && !IsXmlBlank(decl[pos]))
        ++pos;
    name = decl.substr(nameStart, pos - nameStart);
    SkipBlanks(decl, pos);
    if (name.empty() || pos >= decl.size() || decl[pos] != '=')
        return false;
    ++pos;
    SkipBlanks(decl, pos);
    if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\''))
        return false;
    const char quote = decl[pos++];
    const size_t end = decl.find(quote, pos);
    if (end == std::string_view::npos)
        return false;
    value = decl.substr(pos, end - pos);
    pos = end + 1;
    return true;
}

// An iconv descriptor from charset to UTF-8; none when iconv does not know the charset.
iconv_t OpenToUtf8(const std::string& charset)
{
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    return cd == iconv_t(-1) ? nullptr : cd;
}

bool IconvKnows(const std::string& charset)
{
    iconv_t cd = OpenToUtf8(charset);
    if (!cd)
        return false;
    iconv_close(cd);
    return true;
}

bool IsUtf8Name(std::string_view charset)
{
    return SameAsciiText(charset, "UTF-8") || SameAsciiText(charset, "UTF8");
}

// The charset the locale's texts are in, as iconv names it.
std::string LocaleCharset()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? std::string(codeset) : std::string("UTF-8");
}

std::string UsableCharset(std::string_view declared)
{
    if (declared.empty() || IsUtf8Name(declared))
        return "UTF-8";
    std::string charset(declared);
    if (IconvKnows(charset))
        return charset;
    charset = LocaleCharset();
    return IconvKnows(charset) ? charset : std::string("UTF-8");
}

// Converts with iconv; a byte it cannot take (or a sequence cut off at the end) gives U+FFFD.
QString DecodeWithIconv(iconv_t cd, std::string_view bytes)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, size_t(outPtr - buffer));
        if (done != size_t(-1) || error == E2BIG)
            continue;
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

} // namespace

std::string DeclaredCharset(std::string_view head)
{
    if (head.starts_with("\xEF\xBB\xBF"))
        head.remove_prefix(3);
    if (!head.starts_with("<?xml") || head.size() < 6 || !IsXmlBlank(head[5]))
        return {};
    const size_t close = head.find("?>");
    if (close == std::string_view::npos)
        return {};
    const std::string_view decl = head.substr(5, close - 5);
    size_t pos = 0;
    std::string_view name;
    std::string_view value;
    while (NextPseudoAttribute(decl, pos, name, value)) {
        if (name == "encoding")
            return std::string(value);
    }
    return {};
}

std::string ReadDeclaredCharset(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    std::string head(size_t(kHeadBytes), '\0');
    file.read(head.data(), kHeadBytes);
    head.resize(size_t(file.gcount()));
    return DeclaredCharset(head);
}

TFeedTextDecoder::TFeedTextDecoder(std::string_view charset)
    : FCharset(UsableCharset(charset))
{
    if (!IsUtf8Name(FCharset))
        FConverter = OpenToUtf8(FCharset);
}

TFeedTextDecoder::~TFeedTextDecoder()
{
    if (FConverter)
        iconv_close(iconv_t(FConverter));
}

QString TFeedTextDecoder::Decode(std::string_view bytes) const
{
    if (!FConverter)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return DecodeWithIconv(iconv_t(FConverter), bytes);
}

} // namespace pelmora
