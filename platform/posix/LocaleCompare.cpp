#include "platform/LocaleCompare.h"

#include "platform/posix/UserLocale.h"

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace pelmora {
namespace {

// Decodes s into case-folded code points; an undecodable byte becomes a value no character
// has, so it only ever equals the same byte.
std::vector<wint_t> Fold(std::string_view s, locale_t locale)
{
    constexpr wint_t kRawByte = 0x110000;
    std::vector<wint_t> out;
    out.reserve(s.size());
    std::mbstate_t state{};
    size_t i = 0;
    while (i < s.size()) {
        wchar_t wc = 0;
        const size_t n = std::mbrtowc(&wc, s.data() + i, s.size() - i, &state);
        if (n == size_t(-1) || n == size_t(-2)) {
            out.push_back(kRawByte + static_cast<unsigned char>(s[i]));
            state = std::mbstate_t{};
            ++i;
        } else if (n == 0) {
            out.push_back(0); // an embedded NUL byte
            ++i;
        } else {
            out.push_back(towlower_l(towupper_l(wint_t(wc), locale), locale));
            i += n;
        }
    }
    return out;
}

// Runs f with the user's locale as this thread's locale.
template <class F> auto WithUserLocale(F f)
{
    const locale_t locale = UserLocale();
    const locale_t previous = uselocale(locale);
    auto result = f(locale);
    uselocale(previous);
    return result;
}

} // namespace

std::string LocaleFoldKey(std::string_view text)
{
    std::string key;
    key.reserve(text.size());
    const std::vector<wint_t> folded = WithUserLocale([&](locale_t l) { return Fold(text, l); });
    // ASCII code points stay single bytes, so that a folded non-ASCII letter meets its ASCII
    // equal; any other code point is 0x80 and four bytes.
    for (const wint_t c : folded) {
        if (c < 0x80) {
            key.push_back(char(c));
            continue;
        }
        key.push_back(char(0x80));
        for (int shift = 0; shift < 32; shift += 8)
            key.push_back(char((uint32_t(c) >> shift) & 0xFF));
    }
    return key;
}

bool LocaleSameText(std::string_view a, std::string_view b)
{
    return WithUserLocale([&](locale_t l) { return Fold(a, l) == Fold(b, l); });
}

} // namespace pelmora
