// Sort keys of text under the user's locale, for lists the user sorts.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// How many characters a list's sort head covers at least; texts alike that far are told apart
// by their whole keys.
inline constexpr size_t kSortKeyCharacters = 32;

// A key whose byte order is the order of the whole UTF-8 text under the user's locale (Czech:
// "ch" after "h"); the C locale orders by code point. Each system (posix/, windows/) makes it.
std::string LocaleSortKey(std::string_view text);
void AppendLocaleSortKey(std::string& keys, std::string_view text);

// Where a sort head's text ends: after at least minCharacters characters, before the first
// character that no locale joins to its neighbours (a blank, a digit, punctuation but the
// apostrophe, a CJK ideograph or kana), so that no letter group ("ch") is cut; else the end.
size_t SortHeadLength(std::string_view text, size_t minCharacters = kSortKeyCharacters);

// The first level (base letters, accent and case aside) of the key of the text's start up to
// SortHeadLength, appended to keys; a whole text's head ends in the key's level separator.
void AppendLocaleSortHead(std::string& keys, std::string_view text,
                          size_t minCharacters = kSortKeyCharacters);

// How two sort heads order their texts: negative or positive when they differ within their
// common length, as the whole keys then do; 0 when only the whole keys can tell.
int CompareSortHeads(std::string_view a, std::string_view b);

} // namespace pelmora
