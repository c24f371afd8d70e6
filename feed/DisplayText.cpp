#include "feed/DisplayText.h"

#include "feed/AsciiText.h"
#include "feed/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace pelmora {

namespace {

struct TNamedReference {
    std::string_view Name;
    std::string_view Text;
};

#include "feed/HtmlEntities.inc"

constexpr size_t kNpos = std::string_view::npos;

constexpr size_t kLongestLegacyName = 6;

// The longest name in the list, so that a stray "&" does not scan the rest of a long text.
constexpr size_t kLongestReferenceName = 31;

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Decoding in place relies on this: a reference's text is never more than one byte longer
// than the reference itself, and never longer at all when written without its ";".
constexpr bool ReferencesFitTheirPlace()
{
    for (const TNamedReference& entry : kNamedReferences) {
        if (entry.Text.size() > entry.Name.size() + 3)
            return false;
    }
    for (const std::string_view name : kLegacyReferenceNames) {
        const auto entry = std::lower_bound(
            std::begin(kNamedReferences), std::end(kNamedReferences), name,
            [](const TNamedReference& named, std::string_view key) { return named.Name < key; });
        if (entry == std::end(kNamedReferences) || entry->Name != name
            || entry->Text.size() > name.size() + 1)
            return false;
    }
    return true;
}
static_assert(ReferencesFitTheirPlace());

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

#ifdef PELMORA_COUNT_STEPS
uint64_t gSteps = 0;
inline void CountSteps(size_t bytes)
{
    gSteps += bytes;
}
#else
inline void CountSteps(size_t) {}
#endif

// text.find that counts the bytes it looked at.
size_t Find(std::string_view text, char c, size_t from)
{
    const size_t found = text.find(c, from);
    CountSteps((found == kNpos ? std::max(text.size(), from) : found) - from + 1);
    return found;
}

size_t Find(std::string_view text, std::string_view what, size_t from)
{
    const size_t found = text.find(what, from);
    CountSteps((found == kNpos ? std::max(text.size(), from) : found) - from + what.size());
    return found;
}

// Moves bytes [from, from + count) of text to at (at <= from), counted.
void MoveDown(char* text, size_t at, size_t from, size_t count)
{
    CountSteps(count);
    if (at != from && count > 0)
        std::memmove(text + at, text + from, count);
}

// Moves the text before the next c (or the end) down to write; both positions then stand at
// that c, which is returned (kNpos at the end).
size_t CopyUpTo(std::string_view view, char* bytes, char c, size_t& write, size_t& read)
{
    const size_t found = Find(view, c, read);
    const size_t stop = found == kNpos ? view.size() : found;
    MoveDown(bytes, write, read, stop - read);
    write += stop - read;
    read = stop;
    return found;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// What ends a tag's name or an unquoted attribute value in HTML, besides ">".
bool IsTagBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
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

// A numeric reference at text[pos] ("&#"): its length and character; 0 when none stands there,
// or when its ";" is missing and required. Never longer than its text in UTF-8.
size_t ReadNumericReference(std::string_view text, size_t pos, bool needsSemicolon,
                            uint32_t& code)
{
    size_t end = pos + 2;
    const bool hex = end < text.size() && (text[end] == 'x' || text[end] == 'X');
    if (hex)
        ++end;
    const size_t digitsStart = end;
    uint64_t value = 0;
    for (; end < text.size(); ++end) {
        const int digit = hex ? HexDigitValue(text[end]) : (IsAsciiDigit(text[end]) ? text[end] - '0'
                                                                                : -1);
        if (digit < 0)
            break;
        // Past the last code point it stays past it, however many digits follow.
        value = std::min<uint64_t>(value * (hex ? 16 : 10) + uint64_t(digit), kLastCodePoint + 1);
    }
    CountSteps(end - pos);
    if (end == digitsStart)
        return 0;
    if (end < text.size() && text[end] == ';')
        ++end;
    else if (needsSemicolon)
        return 0;
    code = ReferencedCharacter(uint32_t(value));
    return end - pos;
}

// The text of a named reference; empty when the list has no such name.
std::string_view ReferenceText(std::string_view name)
{
    const auto found = std::lower_bound(
        std::begin(kNamedReferences), std::end(kNamedReferences), name,
        [](const TNamedReference& entry, std::string_view key) { return entry.Name < key; });
    CountSteps(name.size());
    return found != std::end(kNamedReferences) && found->Name == name ? found->Text
                                                                     : std::string_view();
}

bool IsLegacyName(std::string_view name)
{
    CountSteps(name.size());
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
    CountSteps(end - pos);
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

// Which references a pass decodes.
enum class TReferences {
    Xml,  // what the engine leaves of XML's: numeric ones with their ";", and "&apos;"
    Text, // numeric ones and every named one with its ";"
    Html, // those, and the legacy names without their ";"
};

// The reference at text[pos] (an "&") that the pass decodes: its length, and its text in
// replacement (which may point into buffer, of four bytes); 0 when none stands there.
size_t ReadReference(std::string_view text, size_t pos, TReferences which, char* buffer,
                     std::string_view& replacement)
{
    if (pos + 1 < text.size() && text[pos + 1] == '#') {
        uint32_t code = 0;
        const size_t length = ReadNumericReference(text, pos, which == TReferences::Xml, code);
        if (length)
            replacement = std::string_view(buffer, EncodeUtf8(buffer, code));
        return length;
    }
    if (which == TReferences::Xml) {
        CountSteps(6);
        if (text.substr(pos, 6) != "&apos;")
            return 0;
        replacement = "'";
        return 6;
    }
    return ReadNamedReference(text, pos, which == TReferences::Html, replacement);
}

// The references of text from pos on, decoded and appended to out.
void AppendDecoded(std::string_view text, size_t pos, TReferences which, std::string& out)
{
    while (pos < text.size()) {
        const size_t amp = Find(text, '&', pos);
        const size_t stop = amp == kNpos ? text.size() : amp;
        CountSteps(stop - pos);
        out.append(text.substr(pos, stop - pos));
        if (amp == kNpos)
            return;
        char buffer[4];
        std::string_view replacement;
        const size_t length = ReadReference(text, amp, which, buffer, replacement);
        out.append(length ? replacement : std::string_view("&"));
        pos = amp + std::max<size_t>(length, 1);
    }
}

// The references of text decoded where they stand. A reference's text fits its place, but
// for two names one byte more; where that byte has no room yet, the rest goes to a new string.
void DecodeInPlace(std::string& text, TReferences which)
{
    const std::string_view view = text;
    char* const bytes = text.data();
    size_t write = 0;
    size_t read = 0;
    while (read < view.size()) {
        const size_t amp = CopyUpTo(view, bytes, '&', write, read);
        if (amp == kNpos)
            break;
        char buffer[4];
        std::string_view replacement;
        const size_t length = ReadReference(view, amp, which, buffer, replacement);
        if (length == 0) {
            bytes[write++] = '&';
            ++read;
            continue;
        }
        if (replacement.size() > read + length - write) {
            std::string out;
            out.reserve(view.size() + view.size() / 5 + 1);
            out.append(view.substr(0, write));
            out.append(replacement);
            AppendDecoded(view, read + length, which, out);
            text = std::move(out);
            return;
        }
        std::memcpy(bytes + write, replacement.data(), replacement.size());
        write += replacement.size();
        read += length;
    }
    text.resize(write);
}

// Where the name of the tag that starts at text[pos] (behind "<" or "</") ends: at a blank,
// "/" or ">", as HTML reads a tag name.
size_t TagNameEnd(std::string_view text, size_t pos)
{
    size_t end = pos;
    while (end < text.size() && !IsTagBlank(text[end]) && text[end] != '/' && text[end] != '>')
        ++end;
    CountSteps(end - pos);
    return end;
}

bool IsBlockElement(std::string_view name)
{
    CountSteps(name.size());
    return std::any_of(std::begin(kBlockElements), std::end(kBlockElements),
                       [name](std::string_view block) { return SameAsciiText(block, name); });
}

// Where the tag whose attributes start at text[pos] ends, behind its ">", as an HTML tokenizer
// reads them: a quote opens a value only where a value begins, and the value runs to the same
// quote, ">" included. npos when the text ends inside the tag.
size_t TagEnd(std::string_view text, size_t pos)
{
    enum class TState { BeforeName, Name, AfterName, BeforeValue, Unquoted };
    TState state = TState::BeforeName;
    size_t i = pos;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        CountSteps(1);
        switch (state) {
        case TState::BeforeName:
            if (c == '>')
                return i + 1;
            if (!IsTagBlank(c) && c != '/')
                state = TState::Name;
            break;
        case TState::Name:
            if (c == '>')
                return i + 1;
            if (c == '=')
                state = TState::BeforeValue;
            else if (IsTagBlank(c))
                state = TState::AfterName;
            else if (c == '/')
                state = TState::BeforeName;
            break;
        case TState::AfterName:
            if (c == '>')
                return i + 1;
            if (c == '=')
                state = TState::BeforeValue;
            else if (c == '/')
                state = TState::BeforeName;
            else if (!IsTagBlank(c))
                state = TState::Name;
            break;
        case TState::BeforeValue:
            if (c == '>')
                return i + 1;
            if (c == '"' || c == '\'') {
                i = Find(text, c, i + 1);
                if (i == kNpos)
                    return kNpos;
                // Whatever follows the closing quote starts the next attribute.
                state = TState::BeforeName;
            } else if (!IsTagBlank(c)) {
                state = TState::Unquoted;
            }
            break;
        case TState::Unquoted:
            if (c == '>')
                return i + 1;
            if (IsTagBlank(c))
                state = TState::BeforeName;
            break;
        }
    }
    return kNpos;
}

// Where a comment whose text starts at text[pos] (behind "<!--") ends, behind "-->" (or
// "--!>"); "<!-->" and "<!--->" end at once. npos when the text ends first.
size_t CommentEnd(std::string_view text, size_t pos)
{
    if (text.substr(pos, 1) == ">")
        return pos + 1;
    if (text.substr(pos, 2) == "->")
        return pos + 2;
    for (size_t dash = Find(text, "--", pos); dash != kNpos; dash = Find(text, "--", dash + 1)) {
        CountSteps(2);
        if (text.substr(dash + 2, 1) == ">")
            return dash + 3;
        if (text.substr(dash + 2, 2) == "!>")
            return dash + 4;
    }
    return kNpos;
}

// Where the content of a script or style element started at from ends, behind its end tag;
// the text's end when it has none.
size_t RawContentEnd(std::string_view text, size_t from, std::string_view name)
{
    for (size_t i = Find(text, "</", from); i != kNpos; i = Find(text, "</", i + 2)) {
        const size_t nameEnd = i + 2 + name.size();
        CountSteps(name.size() + 1);
        if (SameAsciiText(text.substr(i + 2, name.size()), name)
            && (nameEnd == text.size() || IsTagBlank(text[nameEnd]) || text[nameEnd] == '/'
                || text[nameEnd] == '>')) {
            const size_t end = TagEnd(text, nameEnd);
            return end == kNpos ? text.size() : end;
        }
    }
    return text.size();
}

// The markup of html removed where it stands: each byte is looked at a bounded number of
// times, whatever stays open.
void RemoveMarkupInPlace(std::string& html)
{
    const std::string_view view = html;
    char* const bytes = html.data();
    // Past the last ">" no tag can close: a "<" there is text, known without a search.
    const size_t lastGreater = view.rfind('>');
    CountSteps(lastGreater == kNpos ? view.size() : view.size() - lastGreater);
    size_t write = 0;
    size_t read = 0;
    while (read < view.size()) {
        const size_t open = CopyUpTo(view, bytes, '<', write, read);
        if (open == kNpos)
            break;
        const char next = open + 1 < view.size() ? view[open + 1] : '\0';
        if (next == '!' && view.substr(open, 4) == "<!--") {
            // An unclosed comment hides the rest, as it does in a browser.
            const size_t end = CommentEnd(view, open + 4);
            read = end == kNpos ? view.size() : end;
            continue;
        }
        const bool tag = IsAsciiLetter(next)
                         || (next == '/' && open + 2 < view.size() && IsAsciiLetter(view[open + 2]));
        const bool other = !tag && (next == '!' || next == '?' || next == '/');
        if ((!tag && !other) || lastGreater == kNpos || lastGreater < open) {
            // Not markup after all: "a < b", or a "<" that nothing closes.
            bytes[write++] = '<';
            read = open + 1;
            continue;
        }
        if (other) {
            // A declaration, an instruction or "</" without a name: up to the first ">".
            read = Find(view, '>', open + 2) + 1;
            continue;
        }
        const bool closing = next == '/';
        const size_t nameStart = open + (closing ? 2 : 1);
        const size_t nameEnd = TagNameEnd(view, nameStart);
        const std::string_view name = view.substr(nameStart, nameEnd - nameStart);
        size_t end = TagEnd(view, nameEnd);
        if (end == kNpos) {
            // A value left open runs to the text's end, as a browser reads it.
            break;
        }
        if (IsBlockElement(name))
            bytes[write++] = ' ';
        const bool selfClosed = view[end - 2] == '/';
        if (!closing && !selfClosed
            && (SameAsciiText(name, "script") || SameAsciiText(name, "style")))
            end = RawContentEnd(view, end, name);
        read = end;
    }
    html.resize(write);
}

// Runs of blanks as one blank, none at either end, where the text stands.
void FoldBlanksInPlace(std::string& text)
{
    CountSteps(text.size());
    size_t write = 0;
    bool blankPending = false;
    for (const char c : text) {
        if (IsBlank(c)) {
            blankPending = write > 0;
            continue;
        }
        if (blankPending)
            text[write++] = ' ';
        blankPending = false;
        text[write++] = c;
    }
    text.resize(write);
}

// text as a reader sees it, made where it stands.
std::string Shown(std::string text, TTextKind kind)
{
    if (kind == TTextKind::Html) {
        // The XML level first, whose result is HTML: its markup goes, then its references.
        DecodeInPlace(text, TReferences::Xml);
        RemoveMarkupInPlace(text);
        DecodeInPlace(text, TReferences::Html);
    } else {
        DecodeInPlace(text, TReferences::Text);
    }
    FoldBlanksInPlace(text);
    // A cell that lost most of its bytes gives the rest back; rows stay for the listing's life.
    if (text.capacity() / 2 > text.size())
        text.shrink_to_fit();
    return text;
}

} // namespace

std::string DecodeReferences(std::string_view text, bool legacy)
{
    std::string out(text);
    DecodeInPlace(out, legacy ? TReferences::Html : TReferences::Text);
    return out;
}

std::string RemoveMarkup(std::string_view html)
{
    std::string out(html);
    RemoveMarkupInPlace(out);
    return out;
}

std::string FoldBlanks(std::string_view text)
{
    std::string out(text);
    FoldBlanksInPlace(out);
    return out;
}

std::string DisplayText(std::string_view utf8, TTextKind kind)
{
    return Shown(std::string(utf8), kind);
}

TFeedRow DisplayRow(const TFeedRow& row, const TFeedTextDecoder& decoder)
{
    TFeedRow shown;
    shown.Title = Shown(decoder.Decode(row.Title), row.TitleKind);
    shown.Description = Shown(decoder.Decode(row.Description), row.DescriptionKind);
    shown.Link = Shown(decoder.Decode(row.Link), TTextKind::Plain);
    shown.Date = Shown(decoder.Decode(row.Date), TTextKind::Plain);
    return shown;
}

#ifdef PELMORA_COUNT_STEPS
uint64_t DisplayTextSteps()
{
    return gSteps;
}
#endif

} // namespace pelmora
