// The rule on Windows: equal bytes are equal, and pure ASCII compares with its letters folded.
// Otherwise each string is read as text, as UTF-8 when it is valid UTF-8 and else in the ANSI
// code page (windows-1250 for Czech), and its letters fold one for one by the user's locale:
// no letter expands (æ stays apart from "ae", ß from "ss") and nothing is ignored, NUL and other
// control bytes included. Bytes that neither reading takes stand for themselves.
#include "platform/LocaleCompare.h"

#include "platform/AsciiText.h"

#include <climits>
#include <cstdint>
#include <vector>

#include <windows.h>

namespace pelmora {
namespace {

// The bytes read as UTF-16 in the code page, or empty when some bytes do not belong to it.
std::wstring Decode(std::string_view s, UINT codePage)
{
    if (s.size() > size_t(INT_MAX))
        return std::wstring();
    const int length = int(s.size());
    const int needed =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, s.data(), length, nullptr, 0);
    if (needed <= 0)
        return std::wstring();
    std::wstring wide(size_t(needed), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, s.data(), length, wide.data(), needed);
    return wide;
}

// The text mapped by the user's locale (LCMAP_UPPERCASE, LCMAP_LOWERCASE).
std::wstring MapCase(const std::wstring& text, DWORD how)
{
    const DWORD flags = how | LCMAP_LINGUISTIC_CASING;
    const int length = int(text.size());
    const int needed = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text.data(), length,
                                       nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0)
        return text;
    std::wstring mapped(size_t(needed), L'\0');
    ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text.data(), length, mapped.data(), needed,
                    nullptr, nullptr, 0);
    return mapped;
}

// The string as a sequence of symbols that are equal exactly when the rule calls the strings
// equal: an ASCII byte is itself, a folded UTF-16 unit is 0x80 and its two bytes, a byte that
// no reading takes is 0x81 and the byte. No symbol is a prefix of another, so equal keys mean
// equal symbols.
std::string Key(std::string_view s)
{
    std::string key;
    key.reserve(s.size() + 8);
    std::wstring text = Decode(s, CP_UTF8);
    if (text.empty())
        text = Decode(s, CP_ACP);
    if (text.empty()) {
        for (const unsigned char c : s) {
            if (c >= 0x80)
                key.push_back(char(0x81));
            key.push_back(char(c < 0x80 ? AsciiLower(c) : c));
        }
        return key;
    }
    const std::wstring folded = MapCase(MapCase(text, LCMAP_UPPERCASE), LCMAP_LOWERCASE);
    // The mappings keep the length; should one not, its own units are the letters.
    const bool aligned = folded.size() == text.size();
    for (size_t i = 0; i < folded.size(); ++i) {
        // ASCII letters fold as ASCII, as in a pure-ASCII string, whatever the locale.
        const wchar_t original = aligned ? text[i] : folded[i];
        const wchar_t unit = original < 0x80 ? wchar_t(AsciiLower(uint8_t(original))) : folded[i];
        if (unit < 0x80) {
            key.push_back(char(unit));
            continue;
        }
        key.push_back(char(0x80));
        key.push_back(char(uint16_t(unit) & 0xFF));
        key.push_back(char(uint16_t(unit) >> 8));
    }
    return key;
}

} // namespace

std::string LocaleFoldKey(std::string_view text)
{
    return Key(text);
}

bool LocaleSameText(std::string_view a, std::string_view b)
{
    return AnsiFoldKey(a) == AnsiFoldKey(b);
}

} // namespace pelmora
