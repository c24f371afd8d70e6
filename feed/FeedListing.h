// Turns a loaded feed into list rows; shared by the window and the pelmora-feed tool.
#pragma once

#include "xml/LumXMLParser.h"

#include <string>
#include <vector>

namespace pelmora {

// One list row: caption and three sub-items, as the engine's bytes.
struct TFeedRow {
    std::string Title;
    std::string Description;
    std::string Link;
    std::string Date;
    friend bool operator==(const TFeedRow&, const TFeedRow&) = default;
};

// One row per child of root (empty date), then one per child named exactly "item" of root's
// first child (with its pubDate). Lookups add the missing children, as ItemByName does. Raises
// the list-index error for 0 when root has no children.
std::vector<TFeedRow> ListFeed(TXMLItem& root);

} // namespace pelmora
