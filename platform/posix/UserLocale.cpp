#include "platform/posix/UserLocale.h"

namespace pelmora {

locale_t UserLocale()
{
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", locale_t(nullptr));
        return l ? l : newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    }();
    return locale;
}

} // namespace pelmora
