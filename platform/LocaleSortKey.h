// Sort keys of text under the user's locale, for lists the user sorts.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// How many characters a list's sort key covers; texts equal that far are told apart whole.
inline constexpr size_t kSortKeyCharacters = 32;

// A key whose byte order is the order of the UTF-8 text's first maxCharacters characters
// under the user's locale (Czech: "ch" after "h"); the C locale orders by code point.
std::string LocaleSortKey(std::string_view text, size_t maxCharacters = kSortKeyCharacters);
// The same key appended to keys, so that a list's keys can share one block.
void AppendLocaleSortKey(std::string& keys, std::string_view text,
                         size_t maxCharacters = kSortKeyCharacters);

} // namespace pelmora
