// Case-insensitive comparison of byte strings under the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// True when a and b are equal ignoring letter case by the rules of the user's locale (taken
// from the environment). Pure ASCII is compared directly; bytes the locale cannot decode
// compare exactly, so equal bytes are always equal.
bool AnsiSameText(std::string_view a, std::string_view b);

// A key for hashing: equal for two strings exactly when AnsiSameText holds for them.
std::string AnsiFoldKey(std::string_view text);

// What each system (posix/, windows/) makes of text that is not pure ASCII, behind the two
// above (LocaleCompare.cpp), which answer pure ASCII themselves.
std::string LocaleFoldKey(std::string_view text);
bool LocaleSameText(std::string_view a, std::string_view b);

} // namespace pelmora
