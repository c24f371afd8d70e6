#include "app/behaviour/LinkRule.h"

#include "feed/FeedText.h"
#include "feed/Url.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

namespace pelmora {

namespace {

struct TRange {
    char32_t First;
    char32_t Last;
};

#include "app/behaviour/UnicodeClasses.inc"

template <size_t N>
bool InRanges(const TRange (&ranges)[N], char32_t c)
{
    const TRange* after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                           [](char32_t v, const TRange& r) { return v < r.First; });
    return after != std::begin(ranges) && c <= std::prev(after)->Last;
}

bool HasControlOrBlank(std::string_view link)
{
    for (size_t at = 0, length = 0; at < link.size(); at += length) {
        if (IsControlOrBlank(Utf8CodePointAt(link, at, length)))
            return true;
    }
    return false;
}

// Percent-escapes undone until none is left, so "%2561ttach" reads as the "attach" that a mail
// program decoding more than once would see; nullopt when the nesting has no end in sight.
std::optional<std::string> FullyDecoded(std::string text)
{
    constexpr int kMaxRounds = 16;
    for (int round = 0; round < kMaxRounds; ++round) {
        std::string decoded = PercentDecoded(text);
        if (decoded == text)
            return text;
        text = std::move(decoded);
    }
    return std::nullopt;
}

// The letters beyond ASCII whose Unicode simple case mapping gives an ASCII letter (dotless i,
// dotted capital I, long s, Kelvin sign), in UTF-8: a mail program comparing names with such
// a mapping reads "inſert" as "insert".
constexpr std::pair<std::string_view, char> kFoldedToAscii[] = {
    {"\xC4\xB1", 'i'}, {"\xC4\xB0", 'i'}, {"\xC5\xBF", 's'}, {"\xE2\x84\xAA", 'k'}};

// A field's name in ASCII lower case, the letters above folded into it.
std::string FoldedName(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        bool replaced = false;
        for (const auto& [utf8, ascii] : kFoldedToAscii) {
            if (name.substr(at, utf8.size()) == utf8) {
                folded += ascii;
                at += utf8.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            folded += AsciiLower(name[at++]);
    }
    return folded;
}

// Mail programs read an "attach" or "attachment" field as a local file to attach, an "insert"
// field as one to put into the body. Any field whose name holds either word, in any case or
// encoding, is taken for one; fields start after the first "?" and end at "?", "&" or ";".
bool NamesAttachment(std::string_view mailto)
{
    const std::optional<std::string> decoded = FullyDecoded(std::string(mailto));
    if (!decoded)
        return true;
    const size_t query = decoded->find('?');
    if (query == std::string::npos)
        return false;
    const std::string_view fields = std::string_view(*decoded).substr(query + 1);
    for (size_t start = 0; start <= fields.size();) {
        const size_t end = std::min(fields.find_first_of("?&;", start), fields.size());
        const std::string_view field = fields.substr(start, end - start);
        const std::string name = FoldedName(field.substr(0, field.find('=')));
        if (name.find("attach") != std::string::npos || name.find("insert") != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

std::string CodePointName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "<U+%04X>", unsigned(c));
    return name;
}

} // namespace

int ChooseLinkRow(int rowCount, int selectedRow, int focusedRow)
{
    if (rowCount <= 0)
        return -1;
    if (selectedRow < 0)
        return 0;
    return focusedRow >= 0 ? focusedRow : selectedRow;
}

bool IsFormatCharacter(char32_t c)
{
    return InRanges(kFormatCharacters, c);
}

bool IsDefaultIgnorable(char32_t c)
{
    return InRanges(kDefaultIgnorables, c);
}

bool IsShownAsCodePoint(char32_t c)
{
    return IsFormatCharacter(c) || IsDefaultIgnorable(c);
}

bool IsControlOrBlank(char32_t c)
{
    return InRanges(kControls, c) || InRanges(kSeparators, c);
}

std::string_view UnicodeClassesVersion()
{
    return kUnicodeClassesVersion;
}

TLinkVerdict JudgeLink(std::string_view link)
{
    if (link.empty())
        return {TLinkRefusal::Empty, {}};
    if (link.size() > kMaxOpenLinkBytes)
        return {TLinkRefusal::TooLong, {}};
    if (HasControlOrBlank(link))
        return {TLinkRefusal::ControlOrBlank, {}};
    const std::optional<std::string_view> scheme = SchemeOf(link);
    if (!scheme)
        return {TLinkRefusal::Relative, {}};
    if (SameAsciiText(*scheme, "mailto"))
        return {NamesAttachment(link) ? TLinkRefusal::MailAttachment : TLinkRefusal::None, {}};
    if (SameAsciiText(*scheme, "http") || SameAsciiText(*scheme, "https"))
        return {};
    return {TLinkRefusal::Scheme, AsciiLowered(*scheme)};
}

bool IsOpenableLink(std::string_view link)
{
    return JudgeLink(link).Refusal == TLinkRefusal::None;
}

std::string RefusalText(const TLinkVerdict& verdict)
{
    const auto refused = [](std::string_view why) {
        return "Odkaz nelze otevřít: " + std::string(why);
    };
    switch (verdict.Refusal) {
    case TLinkRefusal::None:
        return {};
    case TLinkRefusal::Empty:
        return refused("prázdná adresa");
    case TLinkRefusal::TooLong:
        return refused("příliš dlouhá adresa");
    case TLinkRefusal::ControlOrBlank:
        return refused("adresa obsahuje mezery nebo řídicí znaky");
    case TLinkRefusal::Relative:
        return refused("relativní adresa");
    case TLinkRefusal::Scheme:
        return refused("nepovolený druh adresy (" + verdict.Scheme + ")");
    case TLinkRefusal::MailAttachment:
        return refused("e-mail s přílohou");
    }
    return refused("neznámý důvod");
}

std::string ShownLink(std::string_view link)
{
    std::string shown;
    shown.reserve(link.size());
    for (size_t at = 0, length = 0; at < link.size(); at += length) {
        const char32_t c = Utf8CodePointAt(link, at, length);
        if (IsShownAsCodePoint(c))
            shown += CodePointName(c);
        else
            shown += link.substr(at, length);
    }
    return shown;
}

} // namespace pelmora
