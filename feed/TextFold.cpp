#include "feed/TextFold.h"

#include <cstdint>

namespace pelmora {
namespace {

// Base letters of U+00C0 to U+017F; '?' marks the ones the switch below spells out or keeps.
constexpr std::string_view kLatinBase =
    "aaaaaa?ceeeeiiiidnooooo?ouuuuy??"  // U+00C0
    "aaaaaa?ceeeeiiiidnooooo?ouuuuy?y"  // U+00E0
    "aaaaaaccccccccdd"                  // U+0100
    "ddeeeeeeeeeegggg"                  // U+0110
    "gggghhhhiiiiiiii"                  // U+0120
    "ii??jjkkklllllll"                  // U+0130
    "lllnnnnnnnnnoooo"                  // U+0140
    "oo??rrrrrrssssss"                  // U+0150
    "ssttttttuuuuuuuu"                  // U+0160
    "uuuuwwyyyzzzzzzs";                 // U+0170
static_assert(kLatinBase.size() == 0x180 - 0xC0);

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The length of the UTF-8 sequence starting at text[i] and its code point; 0 when invalid.
size_t Decode(std::string_view text, size_t i, char32_t& c)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    return length;
}

void AppendFolded(std::string& out, char32_t c)
{
    if (c >= 0xC0 && c < 0x180) {
        const char base = kLatinBase[c - 0xC0];
        if (base != '?') {
            out.push_back(base);
            return;
        }
        switch (c) {
        case 0xC6: case 0xE6: out += "ae"; return;
        case 0xDE: case 0xFE: out += "th"; return;
        case 0xDF: out += "ss"; return;
        case 0x132: case 0x133: out += "ij"; return;
        case 0x152: case 0x153: out += "oe"; return;
        default: break; // the multiplication and division signs
        }
    } else if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) {
        c += 0x20;
    } else if (c >= 0x410 && c <= 0x42F) {
        c += 0x20;
    } else if (c >= 0x400 && c <= 0x40F) {
        c += 0x50;
    }
    AppendUtf8(out, c);
}

} // namespace

void AppendFoldForFind(std::string& out, std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead >= 'A' && lead <= 'Z' ? char(lead + 32) : char(lead));
            ++i;
            continue;
        }
        char32_t c = 0;
        const size_t length = Decode(text, i, c);
        if (length == 0) {
            out.push_back(char(lead));
            ++i;
            continue;
        }
        AppendFolded(out, c);
        i += length;
    }
}

std::string FoldForFind(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendFoldForFind(out, text);
    return out;
}

} // namespace pelmora
