#include "platform/LocaleSortKey.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace pelmora {

void AppendLocaleSortKey(std::string& keys, std::string_view text)
{
    const std::wstring wide = windows::WideFromUtf8(text).value_or(std::wstring());
    if (wide.empty())
        return;
    const int length = int(wide.size());
    const int needed = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, wide.data(),
                                       length, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0) {
        keys += windows::Utf8FromWide(wide);
        return;
    }
    const size_t start = keys.size();
    keys.resize(start + size_t(needed));
    ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, wide.data(), length,
                    reinterpret_cast<LPWSTR>(keys.data() + start), needed, nullptr, nullptr, 0);
    // The key ends in a NUL byte that sorts nothing.
    if (keys.size() > start && keys.back() == '\0')
        keys.pop_back();
}

} // namespace pelmora
