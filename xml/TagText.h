// Reading a start or empty tag's text: its element name and its attribute lines.
#pragma once

#include "platform/StringList.h"
#include "xml/ByteScan.h"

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
// Inline, since loading splits every tag.
inline TTagParts SplitTag(std::string_view tagText)
{
    if (tagText.empty())
        return {};
    const std::string_view rest = tagText.substr(1);
    const char* const start = rest.data();
    const char* const end = start + rest.size();
    const char* const hit = bytescan::FindEither(start, end, ' ', '/');
    const size_t at = size_t(hit - start);
    if (hit == end) {
        // Markup left open at the end of input has no ">" to drop.
        if (!rest.empty() && rest.back() == '>')
            return {rest.substr(0, rest.size() - 1)};
        return {rest};
    }
    if (*hit == ' ')
        return {rest.substr(0, at), at + 1};
    // A "/" came first; a blank after it still ends the name.
    if (const size_t blank = rest.find(' ', at); blank != std::string_view::npos)
        return {rest.substr(0, blank), blank + 1};
    return {rest.substr(0, at)};
}

// The element name of a start or empty tag's text ("<name ...>").
std::string ExtractTagName(std::string_view tagText);
// Fills list with the tag's attributes, one "name=value" line each.
void ParseAttributes(std::string_view tagText, TStringList& list);
// The same for a tag text whose first blank is known to stand at blank (npos when none).
void ParseAttributesAt(std::string_view tagText, size_t blank, TStringList& list);

} // namespace pelmora
