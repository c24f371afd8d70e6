// The text people read in a cell: character references decoded, HTML markup removed, blanks
// folded; UTF-8 in, UTF-8 out, no toolkit types.
#pragma once

#include "feed/FeedListing.h"
#include "feed/FeedText.h"

#include <string>
#include <string_view>

namespace pelmora {

// Decimal, hexadecimal and HTML's named references in text decoded to UTF-8. A named one needs
// its ";" unless legacy (HTML text, where browsers take "&copy" and the like without it); a
// numeric one of 0, a surrogate or past U+10FFFF gives U+FFFD, one of 0x80 to 0x9F the
// windows-1252 character browsers show for it. Anything else stays as written.
std::string DecodeReferences(std::string_view text, bool legacy);

// text without what looks like a tag ("<" then a letter, "/", "!" or "?"), comments and the
// content of script and style; a block element's start or end becomes a blank.
std::string RemoveMarkup(std::string_view html);

// Runs of blanks (line breaks included) as one blank, none at either end.
std::string FoldBlanks(std::string_view text);

// utf8 as a reader sees it: an Html text loses its markup, then references are decoded and
// blanks folded.
std::string DisplayText(std::string_view utf8, TTextKind kind);

// The row's cells in UTF-8 (through decoder) as display text; its kinds are the defaults, for
// the cells are no longer the engine's bytes.
TFeedRow DisplayRow(const TFeedRow& row, const TFeedTextDecoder& decoder);

} // namespace pelmora
