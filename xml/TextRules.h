// Small byte-string rules that loading and saving share: trimming and ASCII upper-casing.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// True when text trimmed (bytes 0 to 32 dropped at both ends) is empty.
inline bool IsTrimmedEmpty(std::string_view text)
{
    for (const unsigned char c : text)
        if (c > 32)
            return false;
    return true;
}

// Removes CR LF pairs, then LF CR pairs of what is left, then collapses each run of blanks to
// one, into out (room for raw.size() bytes; out may be raw.data() itself, as a text decoded when
// first read is); gives the end of what was written.
inline char* CleanInto(char* out, std::string_view raw)
{
    // The three steps in one pass, each taking the bytes of the one before as they come; the
    // output never runs ahead of the byte being read.
    char* d = out;
    bool heldLineFeed = false;
    const auto collapse = [out, &d](char c) {
        if (c != ' ' || d == out || d[-1] != ' ')
            *d++ = c;
    };
    const auto dropLineFeedReturn = [&heldLineFeed, &collapse](char c) {
        if (heldLineFeed) {
            heldLineFeed = false;
            if (c == '\r')
                return;
            collapse('\n');
        }
        if (c == '\n')
            heldLineFeed = true;
        else
            collapse(c);
    };
    const char* const bytes = raw.data();
    const size_t size = raw.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        else
            dropLineFeedReturn(c);
    }
    if (heldLineFeed)
        collapse('\n');
    return d;
}

// The text with the ASCII letters a to z upper-cased and every other byte kept.
inline std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return upper;
}

} // namespace pelmora
