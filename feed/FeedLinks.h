// Links as a reader follows them: the xml:base values in scope where a link was written, and
// the link resolved against them and the document's own base (RFC 3986, XML Base).
#pragma once

#include "feed/FeedListing.h"
#include "feed/FeedText.h"
#include "xml/LumXMLParser.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// The xml:base values in scope at element, outermost first: the document element's, then each
// descendant's down to element's own; the engine's bytes.
std::vector<std::string> XmlBases(const TXMLItem& element);

// link resolved against the bases in turn, each of them resolved against the one before and
// the first against documentBase; an empty link stays empty (no link), and without any base
// the link stays as written.
std::string ResolvedLink(std::string_view link, const std::vector<std::string>& bases,
                         std::string_view documentBase);

// DisplayRow of row, its link then made absolute against row.LinkBases (read as plain text)
// and documentBase, its enclosures read as plain text and their addresses made absolute too.
TFeedRow ReaderRow(const TFeedRow& row, const TFeedTextDecoder& decoder,
                   std::string_view documentBase);

} // namespace pelmora
