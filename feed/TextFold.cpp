#include "feed/TextFold.h"

#include "feed/AsciiText.h"
#include "feed/Utf8.h"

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
            out.push_back(AsciiLower(char(lead)));
            ++i;
            continue;
        }
        size_t length = 0;
        const char32_t c = Utf8CodePointAt(text, i, length);
        // An ill-formed sequence is kept as its bytes, as U+FFFD itself is.
        if (c == 0xFFFD)
            out.append(text.substr(i, length));
        else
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
