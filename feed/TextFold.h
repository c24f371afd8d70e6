// Text folded for finding: letter case and the diacritics of Latin letters dropped, so that a
// plain-typed word finds the written one ("zlutoucky" finds "žluťoučký").
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// The UTF-8 text with Latin letters taken to their lower-case base letters (ß to "ss", æ to
// "ae"), Greek and Cyrillic capitals lowered, other characters kept; invalid bytes kept as
// they are.
std::string FoldForFind(std::string_view text);
// Appends the fold of text to out.
void AppendFoldForFind(std::string& out, std::string_view text);

} // namespace pelmora
