#include "platform/LocaleSortKey.h"

#include "platform/posix/UserLocale.h"

#include <cstring>
#include <locale.h>
#include <string.h>

namespace pelmora {

void AppendLocaleSortKey(std::string& keys, std::string_view text)
{
    // The text without its NUL bytes, which would end it early.
    thread_local std::string plain;
    if (std::memchr(text.data(), '\0', text.size()) == nullptr) {
        plain.assign(text);
    } else {
        plain.clear();
        for (const char c : text)
            if (c != '\0')
                plain.push_back(c);
    }
    const locale_t locale = UserLocale();
    // Reused and large enough for most keys at once: a key made twice costs twice.
    thread_local std::string buffer;
    if (buffer.size() < plain.size() * 8 + 64)
        buffer.resize(plain.size() * 8 + 64);
    size_t length = strxfrm_l(buffer.data(), plain.c_str(), buffer.size(), locale);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = strxfrm_l(buffer.data(), plain.c_str(), buffer.size(), locale);
    }
    keys.append(buffer.data(), length);
}

} // namespace pelmora
