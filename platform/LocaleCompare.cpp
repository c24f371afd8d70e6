#include "platform/LocaleCompare.h"

#include "platform/AsciiText.h"

namespace pelmora {
namespace {

bool IsAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

} // namespace

std::string AnsiFoldKey(std::string_view text)
{
    if (!IsAscii(text))
        return LocaleFoldKey(text);
    std::string key;
    key.reserve(text.size());
    for (const char c : text)
        key.push_back(AsciiLower(c));
    return key;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (IsAscii(a) && IsAscii(b))
        return SameAsciiText(a, b);
    return LocaleSameText(a, b);
}

} // namespace pelmora
