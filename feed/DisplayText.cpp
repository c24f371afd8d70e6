#include "feed/DisplayText.h"

#include "feed/AsciiText.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace pelmora {

namespace {

struct TNamedReference {
    std::string_view Name;
    std::string_view Text;
};

#include "feed/HtmlEntities.inc"

constexpr size_t kLongestLegacyName = 6;

// The longest name in the list, so that a stray "&" does not scan the rest of a long text.
constexpr size_t kLongestReferenceName = 31;

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// What browsers show for the references 0x80 to 0x9F: the windows-1252 characters.
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Elements whose start or end separates words, as a line or a cell does in a browser.
constexpr std::string_view kBlockElements[] = {
    "address", "article", "aside", "blockquote", "br", "caption", "dd", "div", "dl", "dt",
    "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
    "header", "hr", "li", "main", "nav", "ol", "p", "pre", "section", "table", "tbody", "td",
    "tfoot", "th", "thead", "tr", "ul",
};

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The character a numeric reference stands for, as browsers read it.
uint32_t ReferencedCharacter(uint32_t code)
{
    if (code == 0 || code > kLastCodePoint || (code >= 0xD800 && code <= 0xDFFF))
        return kReplacement;
    if (code >= 0x80 && code <= 0x9F)
        return kWindows1252[code - 0x80];
    return code;
}

// A numeric reference at text[pos] ("&#"): its length and character; 0 when none stands there.
size_t ReadNumericReference(std::string_view text, size_t pos, uint32_t& code)
{
    size_t end = pos + 2;
    const bool hex = end < text.size() && (text[end] == 'x' || text[end] == 'X');
    if (hex)
        ++end;
    const size_t digitsStart = end;
    uint64_t value = 0;
    for (; end < text.size(); ++end) {
        const int digit = hex ? HexValue(text[end]) : (IsAsciiDigit(text[end]) ? text[end] - '0'
                                                                                : -1);
        if (digit < 0)
            break;
        // Past the last code point it stays past it, however many digits follow.
        value = std::min<uint64_t>(value * (hex ? 16 : 10) + uint64_t(digit), kLastCodePoint + 1);
    }
    if (end == digitsStart)
        return 0;
    if (end < text.size() && text[end] == ';')
        ++end;
    code = ReferencedCharacter(uint32_t(value));
    return end - pos;
}

// The text of a named reference; empty when the list has no such name.
std::string_view ReferenceText(std::string_view name)
{
    const auto found = std::lower_bound(
        std::begin(kNamedReferences), std::end(kNamedReferences), name,
        [](const TNamedReference& entry, std::string_view key) { return entry.Name < key; });
    return found != std::end(kNamedReferences) && found->Name == name ? found->Text
                                                                     : std::string_view();
}

bool IsLegacyName(std::string_view name)
{
    return std::binary_search(std::begin(kLegacyReferenceNames), std::end(kLegacyReferenceNames),
                              name);
}

// A named reference at text[pos] ("&name;", or in HTML text the longest legacy name without
// its ";"): its length and text; 0 when none stands there.
size_t ReadNamedReference(std::string_view text, size_t pos, bool legacy,
                          std::string_view& replacement)
{
    size_t end = pos + 1;
    while (end < text.size() && end - pos - 1 <= kLongestReferenceName
           && (IsAsciiLetter(text[end]) || IsAsciiDigit(text[end])))
        ++end;
    const std::string_view name = text.substr(pos + 1, end - pos - 1);
    if (end < text.size() && text[end] == ';' && !name.empty()) {
        replacement = ReferenceText(name);
        if (!replacement.empty())
            return end + 1 - pos;
    }
    if (!legacy)
        return 0;
    for (size_t length = std::min(name.size(), kLongestLegacyName); length > 0; --length) {
        if (IsLegacyName(name.substr(0, length))) {
            replacement = ReferenceText(name.substr(0, length));
            return length + 1;
        }
    }
    return 0;
}

// The name of the tag whose text starts at text[pos] behind its "<" or "</".
std::string_view TagName(std::string_view text, size_t pos)
{
    size_t end = pos;
    while (end < text.size() && (IsAsciiLetter(text[end]) || IsAsciiDigit(text[end])))
        ++end;
    return text.substr(pos, end - pos);
}

bool IsBlockElement(std::string_view name)
{
    return std::any_of(std::begin(kBlockElements), std::end(kBlockElements),
                       [name](std::string_view block) { return SameAsciiText(block, name); });
}

// Where the tag opened at text[pos] ends (behind its ">"), quoted values skipped; npos when
// it never closes.
size_t TagEnd(std::string_view text, size_t pos)
{
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '>')
            return i + 1;
        if (text[i] == '"' || text[i] == '\'') {
            const size_t close = text.find(text[i], i + 1);
            if (close == std::string_view::npos)
                break;
            i = close;
        }
    }
    // An unmatched quote: the first ">" ends it, as it would for a reader.
    const size_t close = text.find('>', pos + 1);
    return close == std::string_view::npos ? close : close + 1;
}

// Where the content of a script or style element started at from ends, behind its end tag;
// the text's end when it has none.
size_t RawContentEnd(std::string_view text, size_t from, std::string_view name)
{
    for (size_t i = text.find("</", from); i != std::string_view::npos;
         i = text.find("</", i + 2)) {
        if (SameAsciiText(TagName(text, i + 2), name)) {
            const size_t end = TagEnd(text, i);
            return end == std::string_view::npos ? text.size() : end;
        }
    }
    return text.size();
}

bool LooksLikeTag(std::string_view text, size_t pos)
{
    if (pos + 1 >= text.size())
        return false;
    const char next = text[pos + 1];
    return IsAsciiLetter(next) || next == '/' || next == '!' || next == '?';
}

} // namespace

std::string DecodeReferences(std::string_view text, bool legacy)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        size_t length = 0;
        if (amp + 1 < text.size() && text[amp + 1] == '#') {
            uint32_t code = 0;
            length = ReadNumericReference(text, amp, code);
            if (length)
                AppendUtf8(out, code);
        } else {
            std::string_view replacement;
            length = ReadNamedReference(text, amp, legacy, replacement);
            if (length)
                out.append(replacement);
        }
        if (!length) {
            out += '&';
            length = 1;
        }
        pos = amp + length;
    }
    return out;
}

std::string RemoveMarkup(std::string_view html)
{
    std::string out;
    out.reserve(html.size());
    // Past these no tag or comment can close: a "<" there is text, found without a search
    // each time, so that a text of many "<" costs no more than one pass.
    const size_t lastGreater = html.rfind('>');
    const size_t lastCommentClose = html.rfind("-->");
    size_t pos = 0;
    while (pos < html.size()) {
        const size_t open = html.find('<', pos);
        if (open == std::string_view::npos) {
            out.append(html.substr(pos));
            break;
        }
        out.append(html.substr(pos, open - pos));
        size_t end = std::string_view::npos;
        if (LooksLikeTag(html, open) && lastGreater != std::string_view::npos
            && lastGreater > open) {
            if (html.substr(open, 4) == "<!--") {
                if (lastCommentClose != std::string_view::npos && lastCommentClose >= open + 4)
                    end = html.find("-->", open + 4) + 3;
            } else {
                end = TagEnd(html, open);
            }
        }
        if (end == std::string_view::npos) {
            // Not a tag after all: "a < b", or a "<" that never closes.
            out += '<';
            pos = open + 1;
            continue;
        }
        const bool closing = html[open + 1] == '/';
        const std::string_view name = TagName(html, open + (closing ? 2 : 1));
        if (IsBlockElement(name))
            out += ' ';
        const bool selfClosed = html[end - 2] == '/';
        if (!closing && !selfClosed
            && (SameAsciiText(name, "script") || SameAsciiText(name, "style")))
            end = RawContentEnd(html, end, name);
        pos = end;
    }
    return out;
}

std::string FoldBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool blankPending = false;
    for (const char c : text) {
        if (IsBlank(c)) {
            blankPending = !out.empty();
            continue;
        }
        if (blankPending)
            out += ' ';
        blankPending = false;
        out += c;
    }
    return out;
}

std::string DisplayText(std::string_view utf8, TTextKind kind)
{
    if (kind == TTextKind::Html)
        return FoldBlanks(DecodeReferences(RemoveMarkup(utf8), true));
    return FoldBlanks(DecodeReferences(utf8, false));
}

TFeedRow DisplayRow(const TFeedRow& row, const TFeedTextDecoder& decoder)
{
    TFeedRow shown;
    shown.Title = DisplayText(decoder.Decode(row.Title), row.TitleKind);
    shown.Description = DisplayText(decoder.Decode(row.Description), row.DescriptionKind);
    shown.Link = DisplayText(decoder.Decode(row.Link), TTextKind::Plain);
    shown.Date = DisplayText(decoder.Decode(row.Date), TTextKind::Plain);
    return shown;
}

} // namespace pelmora
