// Turns a loaded feed into list rows; shared by the window and the pelmora-feed tool.
#pragma once

#include "xml/LumXMLParser.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// How a cell's bytes are meant: as plain text, or as HTML whose markup a reader never sees.
enum class TTextKind : unsigned char { Plain, Html };

// One list row: caption and three sub-items, as the engine's bytes, and how the title and the
// description are meant (an RSS description is HTML, an Atom text says what it is).
struct TFeedRow {
    std::string Title;
    std::string Description;
    std::string Link;
    std::string Date;
    TTextKind TitleKind = TTextKind::Plain;
    TTextKind DescriptionKind = TTextKind::Html;
    // The xml:base values in scope where the link was written, outermost first (XmlBases).
    std::vector<std::string> LinkBases{};
    friend bool operator==(const TFeedRow&, const TFeedRow&) = default;
};

// The rows of the document under root. A document type declaration at the top is looked
// through to its first child. An Atom feed gives a row for the feed, then one per entry.
// Otherwise one row per child of the document element, then one per child named exactly
// "item" of its first child named "channel" (else of its first child); in an RSS document
// both passes date their rows with pubDate, else dc:date. Lookups add the missing title,
// description, link and (second pass) pubDate children, as ItemByName does; nothing else is
// added. Raises the list-index error for 0 when the document element has no children and is
// no Atom feed.
std::vector<TFeedRow> ListFeed(TXMLItem& root);

// The status text for a document that IsFeedDocument does not take for a feed.
inline constexpr std::string_view kNoFeedText = "Dokument není kanál RSS ani Atom.";

// Whether the document under root is an RSS or Atom feed: an Atom feed element, or a
// document element (behind a document type declaration) holding a "channel" or an "item",
// or whose channel holds an "item".
bool IsFeedDocument(const TXMLItem& root);

} // namespace pelmora
