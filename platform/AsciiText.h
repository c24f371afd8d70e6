// The ASCII rules of names and addresses (element names, attribute values, charsets, schemes,
// escapes), where the user's locale must not change what matches.
#pragma once

#include <algorithm>
#include <string>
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

// text with its ASCII letters in lower case and every other byte as it was.
inline std::string AsciiLowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
}

// Whether text starts with prefix, the ASCII letters taken without their case.
inline bool StartsWithAsciiText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameAsciiText(text.substr(0, prefix.size()), prefix);
}

// text without the bytes at either end that isBlank takes for blanks.
template <class IsBlank>
std::string_view TrimmedBy(std::string_view text, IsBlank isBlank)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

inline bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit in either case; -1 for any other byte.
inline int HexDigitValue(char c)
{
    if (IsAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace pelmora
