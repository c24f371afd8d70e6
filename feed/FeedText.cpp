#include "feed/FeedText.h"

#include "feed/AsciiText.h"
#include "feed/CharsetConverter.h"
#include "feed/DocumentCharset.h"

#include <fstream>

namespace pelmora {

namespace {

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipBlanks(std::string_view text, size_t& pos)
{
    while (pos < text.size() && IsXmlBlank(text[pos]))
        ++pos;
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

bool IsUtf8Name(std::string_view charset)
{
    return SameAsciiText(charset, "UTF-8") || SameAsciiText(charset, "UTF8");
}


// How long bytes are as ValidUtf8 gives them.
size_t ValidUtf8Size(std::string_view bytes)
{
    size_t size = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        bool wellFormed = true;
        const size_t length = Utf8SequenceLength(bytes, pos, wellFormed);
        size += wellFormed ? length : kReplacementUtf8.size();
        pos += length;
    }
    return size;
}

// bytes as UTF-8, each ill-formed sequence as one U+FFFD; allocated once at its size, since
// replacements may make it three times as long.
std::string ValidUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(ValidUtf8Size(bytes));
    size_t pos = 0;
    while (pos < bytes.size()) {
        bool wellFormed = true;
        const size_t length = Utf8SequenceLength(bytes, pos, wellFormed);
        if (wellFormed)
            out.append(bytes.substr(pos, length));
        else
            out += kReplacementUtf8;
        pos += length;
    }
    return out;
}

// A 16-bit or 32-bit form: what the engine holds is bytes, so a document that names one was
// either turned into UTF-8 before its load or never was in that form.
bool IsWideFormName(std::string_view charset)
{
    for (const std::string_view prefix : {"UTF-16", "UTF16", "UTF-32", "UTF32", "UCS-2", "UCS2",
                                          "UCS-4", "UCS4"})
        if (charset.size() >= prefix.size()
            && SameAsciiText(charset.substr(0, prefix.size()), prefix))
            return true;
    return false;
}

std::string UsableCharset(std::string_view declared)
{
    if (declared.empty() || IsUtf8Name(declared) || IsWideFormName(declared))
        return "UTF-8";
    // The standard's meaning of a label first: an "iso-8859-1" text is windows-1252 in practice.
    std::string charset = EncodingOfLabel(declared);
    if (charset == "UTF-8" || (!charset.empty() && TCharsetConverter::Open(charset)))
        return charset;
    charset = std::string(declared);
    if (TCharsetConverter::Open(charset))
        return charset;
    charset = LocaleCharset();
    return TCharsetConverter::Open(charset) ? charset : std::string("UTF-8");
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

std::string ReadFileHead(const std::string& fileName, size_t maxBytes)
{
    std::ifstream file(fileName, std::ios::binary);
    std::string head(maxBytes, '\0');
    file.read(head.data(), std::streamsize(maxBytes));
    head.resize(size_t(file.gcount()));
    return head;
}

std::string ReadDeclaredCharset(const std::string& fileName)
{
    return DeclaredCharset(ReadFileHead(fileName, kDeclarationHeadBytes));
}

TFeedTextDecoder::TFeedTextDecoder(std::string_view charset)
    : FCharset(UsableCharset(charset))
{
    if (!IsUtf8Name(FCharset))
        FConverter = TCharsetConverter::Open(FCharset);
}

TFeedTextDecoder::~TFeedTextDecoder() = default;

std::string TFeedTextDecoder::Decode(std::string_view bytes) const
{
    if (!FConverter)
        return ValidUtf8(bytes);
    return FConverter->ToUtf8(bytes);
}

} // namespace pelmora
