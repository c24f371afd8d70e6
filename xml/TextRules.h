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
