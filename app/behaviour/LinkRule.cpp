#include "app/behaviour/LinkRule.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

namespace pelmora {

namespace {

struct TRange {
    char32_t First;
    char32_t Last;
};

// Unicode 14's format characters (category Cf).
constexpr TRange kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// Unicode 14's blanks beyond ASCII and Latin-1 (categories Zs, Zl and Zp).
constexpr TRange kWideBlanks[] = {
    {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

template <size_t N>
bool InRanges(const TRange (&ranges)[N], char32_t c)
{
    const TRange* after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                           [](char32_t v, const TRange& r) { return v < r.First; });
    return after != std::begin(ranges) && c <= std::prev(after)->Last;
}

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[at], and how many bytes it takes; a byte that starts no valid UTF-8
// sequence is U+FFFD of one byte.
char32_t NextCodePoint(std::string_view text, size_t at, size_t& length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    length = 1;
    if (lead < 0x80)
        return lead;
    size_t extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return kReplacement;
    }
    if (text.size() - at <= extra)
        return kReplacement;
    for (size_t i = 1; i <= extra; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return kReplacement;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacement;
    length = extra + 1;
    return c;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualsAsciiCaseless(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size()
           && std::equal(text.begin(), text.end(), lower.begin(),
                         [](char a, char b) { return AsciiLower(a) == b; });
}

bool HasAllowedScheme(std::string_view link)
{
    const size_t colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const std::string_view scheme = link.substr(0, colon);
    return EqualsAsciiCaseless(scheme, "http") || EqualsAsciiCaseless(scheme, "https")
           || EqualsAsciiCaseless(scheme, "mailto");
}

bool HasControlOrBlank(std::string_view link)
{
    for (size_t at = 0, length = 0; at < link.size(); at += length) {
        if (IsControlOrBlank(NextCodePoint(link, at, length)))
            return true;
    }
    return false;
}

bool IsMailto(std::string_view link)
{
    return link.size() >= 7 && EqualsAsciiCaseless(link.substr(0, 7), "mailto:");
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiLower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One round of percent-escapes undone; an escape without two hex digits stays as written.
std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0
            && HexValue(text[i + 2]) >= 0) {
            decoded += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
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

// Mail programs that honour an "attach" or "attachment" field attach the named local file.
// Any field whose name holds "attach", in any case or encoding, is taken for one.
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
        std::string name(fields.substr(start, end - start));
        name = name.substr(0, name.find('='));
        std::transform(name.begin(), name.end(), name.begin(), AsciiLower);
        if (name.find("attach") != std::string::npos)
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

bool IsControlOrBlank(char32_t c)
{
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0))
        return true;
    return InRanges(kWideBlanks, c);
}

bool IsOpenableLink(std::string_view link)
{
    if (link.size() > kMaxOpenLinkBytes || HasControlOrBlank(link))
        return false;
    if (!HasAllowedScheme(link))
        return false;
    return !(IsMailto(link) && NamesAttachment(link));
}

std::string ShownLink(std::string_view link)
{
    std::string shown;
    shown.reserve(link.size());
    for (size_t at = 0, length = 0; at < link.size(); at += length) {
        const char32_t c = NextCodePoint(link, at, length);
        if (IsFormatCharacter(c))
            shown += CodePointName(c);
        else
            shown += link.substr(at, length);
    }
    return shown;
}

} // namespace pelmora
