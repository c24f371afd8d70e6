// Reading a start or empty tag's text: its element name and its attribute lines.
#pragma once

#include "platform/StringList.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora {

// A tag's name (ExtractTagName's bytes, as a part of the tag text) and the place of its first
// blank (npos when none), found in one pass.
struct TTagParts {
    std::string_view name;
    size_t blank = std::string_view::npos;
};
TTagParts SplitTag(std::string_view tagText);

// The element name of a start or empty tag's text ("<name ...>").
std::string ExtractTagName(std::string_view tagText);
// Fills list with the tag's attributes, one "name=value" line each.
void ParseAttributes(std::string_view tagText, TStringList& list);
// The same for a tag text whose first blank is known to stand at blank (npos when none).
void ParseAttributesAt(std::string_view tagText, size_t blank, TStringList& list);

} // namespace pelmora
