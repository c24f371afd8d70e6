// Comparing the ASCII names of feed formats (element names, attribute values, charsets), where
// the user's locale must not change what matches.
#pragma once

#include <algorithm>
#include <string_view>

namespace pelmora {

inline char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// a and b equal when the ASCII letters are taken without their case.
inline bool SameAsciiText(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(),
                         [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace pelmora
