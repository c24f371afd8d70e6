#include "platform/LocaleSortKey.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace pelmora {

std::string LocaleSortKey(std::string_view text, size_t maxCharacters)
{
    std::wstring wide = windows::WideFromUtf8(text).value_or(std::wstring());
    if (wide.size() > maxCharacters)
        wide.resize(maxCharacters);
    if (wide.empty())
        return {};
    const int length = int(wide.size());
    const int needed = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, wide.data(),
                                       length, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0)
        return windows::Utf8FromWide(wide);
    std::string key(size_t(needed), '\0');
    ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, wide.data(), length,
                    reinterpret_cast<LPWSTR>(key.data()), needed, nullptr, nullptr, 0);
    // The key ends in a NUL byte that sorts nothing.
    if (!key.empty() && key.back() == '\0')
        key.pop_back();
    return key;
}

} // namespace pelmora
