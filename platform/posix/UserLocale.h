// The user's locale as the environment names it, for comparing and sorting texts.
#pragma once

#include <locale.h>

namespace pelmora {

// Read once from the environment without touching the process's locale; "C" where the
// environment names none this system has.
locale_t UserLocale();

} // namespace pelmora
