// The UTF-8 rules every text of a feed is read and written by: how far a sequence runs, the code
// point it stands for, and the bytes a code point is written as.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora {

// How far the UTF-8 sequence at bytes[pos] runs: its length, and whether it is well-formed.
// An ill-formed one covers its lead and the continuation bytes that fitted, as one fault.
inline size_t Utf8SequenceLength(std::string_view bytes, size_t pos, bool& wellFormed)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    wellFormed = true;
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        wellFormed = false;
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        const bool fits = pos + i < bytes.size() && byte(pos + i) >= (i == 1 ? low : 0x80)
                          && byte(pos + i) <= (i == 1 ? high : 0xBF);
        if (!fits) {
            wellFormed = false;
            return i;
        }
    }
    return length;
}

// The code point of the UTF-8 sequence at bytes[pos], and its length as Utf8SequenceLength
// gives it; U+FFFD for an ill-formed one.
inline char32_t Utf8CodePointAt(std::string_view bytes, size_t pos, size_t& length)
{
    bool wellFormed = true;
    length = Utf8SequenceLength(bytes, pos, wellFormed);
    if (!wellFormed)
        return 0xFFFD;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
    if (length == 1)
        return byte(0);
    char32_t c = byte(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        c = (c << 6) | (byte(i) & 0x3F);
    return c;
}

// The UTF-8 bytes of code (at most U+10FFFF) into out, which has room for four; their number.
inline size_t EncodeUtf8(char* out, char32_t code)
{
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xC0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = char(0xE0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3F));
    out[2] = char(0x80 | ((code >> 6) & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

// Appends the UTF-8 bytes of code to out.
inline void AppendUtf8(std::string& out, char32_t code)
{
    char bytes[4];
    out.append(bytes, EncodeUtf8(bytes, code));
}

} // namespace pelmora
