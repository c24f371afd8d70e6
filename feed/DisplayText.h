// The text people read in a cell: character references decoded, HTML markup removed, blanks
// folded; UTF-8 in, UTF-8 out, no toolkit types.
#pragma once

#include "feed/FeedListing.h"
#include "feed/FeedText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

// Decimal, hexadecimal and HTML's named references in text decoded to UTF-8. A named one needs
// its ";" unless legacy (HTML text, where browsers take "&copy" and the like without it); a
// numeric one of 0, a surrogate or past U+10FFFF gives U+FFFD, one of 0x80 to 0x9F the
// windows-1252 character browsers show for it. Anything else stays as written.
std::string DecodeReferences(std::string_view text, bool legacy);

// text without its markup, read as an HTML tokenizer reads it: tags (a quoted value may hold
// ">"), comments, declarations, instructions and the content of script and style; a block
// element's start or end becomes a blank. A "<" that nothing closes stays; a comment, script,
// style or quoted value left open hides the rest.
std::string RemoveMarkup(std::string_view html);

// Runs of blanks (line breaks included) as one blank, none at either end.
std::string FoldBlanks(std::string_view text);

// utf8 as a reader sees it. An Html text is decoded at both levels: the XML references that
// the engine leaves (numeric ones and "&apos;"), then its markup goes, then its HTML references
// are decoded. A Plain text has its references decoded once. Blanks are folded last.
std::string DisplayText(std::string_view utf8, TTextKind kind);

// The row's cells in UTF-8 (through decoder) as display text; its kinds are the defaults, for
// the cells are no longer the engine's bytes.
TFeedRow DisplayRow(const TFeedRow& row, const TFeedTextDecoder& decoder);

#ifdef PELMORA_COUNT_STEPS
// How many bytes the display text's steps have looked at so far: the fuzz build's measure of
// their cost, the same on every run.
uint64_t DisplayTextSteps();
#endif

} // namespace pelmora
