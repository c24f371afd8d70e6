#include "feed/FeedListing.h"

namespace pelmora {

namespace {

// The lookups run one after another, so missing children are added in this order.
TFeedRow ReadEntry(TXMLItem& entry, bool withDate)
{
    TFeedRow row;
    row.Title = entry.ItemByName("title")->Text();
    row.Description = entry.ItemByName("description")->Text();
    row.Link = entry.ItemByName("link")->Text();
    if (withDate)
        row.Date = entry.ItemByName("pubDate")->Text();
    return row;
}

// RSS 1.0 entries, or the channel of RSS 2.0: every child of the document element.
void ListDocumentChildren(TXMLItem& root, std::vector<TFeedRow>& rows)
{
    const int count = root.Count();
    for (int i = 0; i < count; ++i)
        rows.push_back(ReadEntry(*root.Items(i), false));
}

// RSS 2.0 entries: the children named exactly "item" of the first child.
void ListChannelItems(TXMLItem& root, std::vector<TFeedRow>& rows)
{
    TXMLItem& channel = *root.Items(0); // a document element without children raises here
    const int count = channel.Count();
    for (int j = 0; j < count; ++j) {
        TXMLItem& entry = *channel.Items(j);
        if (entry.Name() == "item")
            rows.push_back(ReadEntry(entry, true));
    }
}

} // namespace

std::vector<TFeedRow> ListFeed(TXMLItem& root)
{
    std::vector<TFeedRow> rows;
    // Room for both passes up front (a lookup may add a few children to the first child).
    const size_t children = size_t(root.Count());
    rows.reserve(children + (children > 0 ? size_t(root.Items(0)->Count()) : 0));
    ListDocumentChildren(root, rows);
    ListChannelItems(root, rows);
    return rows;
}

} // namespace pelmora
