#include "platform/LocaleSortKey.h"

#include <cstring>
#include <locale.h>

namespace pelmora {
namespace {

// The user's collation, read once from the environment without touching the process's locale.
locale_t UserCollation()
{
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", locale_t(nullptr));
        return l ? l : newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    }();
    return locale;
}

// The first maxCharacters UTF-8 characters of text, without its NUL bytes, into prefix.
void Prefix(std::string& prefix, std::string_view text, size_t maxCharacters)
{
    prefix.clear();
    size_t characters = 0;
    for (const char c : text) {
        const bool lead = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (lead && ++characters > maxCharacters)
            break;
        if (c != '\0')
            prefix.push_back(c);
    }
}

} // namespace

void AppendLocaleSortKey(std::string& keys, std::string_view text, size_t maxCharacters)
{
    thread_local std::string prefix;
    Prefix(prefix, text, maxCharacters);
    const locale_t locale = UserCollation();
    // Reused and large enough for most keys at once: a key made twice costs twice.
    thread_local std::string buffer;
    if (buffer.size() < prefix.size() * 8 + 64)
        buffer.resize(prefix.size() * 8 + 64);
    size_t length = strxfrm_l(buffer.data(), prefix.c_str(), buffer.size(), locale);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = strxfrm_l(buffer.data(), prefix.c_str(), buffer.size(), locale);
    }
    keys.append(buffer.data(), length);
}

std::string LocaleSortKey(std::string_view text, size_t maxCharacters)
{
    std::string key;
    AppendLocaleSortKey(key, text, maxCharacters);
    return key;
}

} // namespace pelmora
