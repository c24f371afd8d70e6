// Turns a loaded feed into list rows; shared by the window and the pelmora-feed tool.
#pragma once

#include "feed/Enclosures.h"
#include "xml/LumXMLParser.h"

#include <functional>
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
    // The files the entry carries along, in both kinds of cells alike.
    std::vector<TEnclosure> Enclosures{};
    friend bool operator==(const TFeedRow&, const TFeedRow&) = default;
};

// Which bytes a row's cells hold.
enum class TRowCells : unsigned char {
    // The engine's bytes of each cell's own element (title, description, link, pubDate else
    // dc:date; in Atom title, summary else content, the link's href, updated else published),
    // as pelmora-feed --raw prints them.
    Raw,
    // What a reader reads: each cell from the first present, non-empty element of its
    // fallbacks, an encoded Atom text decoded, element children taken along, the kinds set;
    // still the document's bytes, for DisplayRow.
    Read,
};

// What a document is to a reader, for the status bar and pelmora-feed's exit code.
enum class TDocumentKind : unsigned char {
    Feed,      // an RSS or Atom feed with entries
    EmptyFeed, // a feed without entries: no error, only the channel's row if any
    NoFeed,    // a document that is no feed, an HTML page for instance: no rows
    Empty,     // nothing at all: an empty body, or only a declaration and comments
};

// Takes each row as the listing makes it; it may move the row's strings away.
using TRowSink = std::function<void(TFeedRow& row)>;

// Hands sink the rows of the document under root, one at a time, and says what the document
// is. Document type declarations at the top (however many) are looked through to the element
// they hide. An Atom feed gives a row for the feed, then one per entry. An RSS feed gives one
// row per child of the document element, then one per child named exactly "item" of its
// first child named "channel" (else of its first child). A document that is no feed, and an
// empty one, give none. The tree is only read: nothing is added to it.
TDocumentKind ListFeed(TXMLItem& root, TRowCells cells, const TRowSink& sink);
// The same rows collected.
std::vector<TFeedRow> ListFeed(TXMLItem& root, TRowCells cells = TRowCells::Raw);

// The status text for a document that DocumentKind does not take for a feed.
inline constexpr std::string_view kNoFeedText = "Dokument není kanál RSS ani Atom.";
// The status text for a feed without entries.
inline constexpr std::string_view kEmptyFeedText = "Kanál neobsahuje žádné položky.";
// The status text for a document that holds nothing.
inline constexpr std::string_view kEmptyDocumentText = "Server poslal prázdný dokument.";

// What the document under root is: an Atom feed element, an rss or RDF document element, or a
// document element (behind its declarations) holding a "channel" or an "item", or whose
// channel holds an "item", is a feed; it has entries when it holds an Atom entry or an item.
TDocumentKind DocumentKind(const TXMLItem& root);
// The status bar's text for kind: empty for a feed with entries.
std::string_view DocumentStatusText(TDocumentKind kind);
// Whether DocumentKind says Feed or EmptyFeed.
bool IsFeedDocument(const TXMLItem& root);

} // namespace pelmora
