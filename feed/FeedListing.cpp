#include "feed/FeedListing.h"

#include "feed/AsciiText.h"
#include "feed/FeedLinks.h"

#include <algorithm>
#include <string>

namespace pelmora {

namespace {

constexpr std::string_view kAtomNamespaces[] = {
    "http://www.w3.org/2005/Atom",
    "http://purl.org/atom/ns#",
};

// An element's name as a reader sees it: the load ends a name only at a space, so a line
// break after it carries the attributes along.
std::string_view ElementName(const TXMLItem& element)
{
    const std::string_view name = element.Name();
    return name.substr(0, std::min(name.find_first_of("\t\r\n"), name.size()));
}

// The first child named name (ignoring case), without adding one; null when none.
const TXMLItem* FindChild(const TXMLItem& item, std::string_view name)
{
    const int index = item.IndexOfName(name);
    return index >= 0 ? item.Items(index) : nullptr;
}

std::string_view TextOf(const TXMLItem* item)
{
    return item ? item->Text() : std::string_view();
}

// An attribute's value; the load keeps single quotes around a value, a reader does not.
std::string AttributeValue(const TXMLItem& item, std::string_view name)
{
    std::string value = item.Attributes().Values(name);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        value = value.substr(1, value.size() - 2);
    return value;
}

// The element the document's content hangs from: behind a document type declaration, which
// the load makes the document element, its first child.
template <class Item> Item& DocumentElement(Item& root)
{
    if (SameAsciiText(root.Name(), "!DOCTYPE") && root.Count() > 0)
        return *root.Items(0);
    return root;
}

bool IsAtomNamespace(std::string_view uri)
{
    return std::find(std::begin(kAtomNamespaces), std::end(kAtomNamespaces), uri)
           != std::end(kAtomNamespaces);
}

// Whether element is an Atom feed, and the prefix its Atom names carry ("atom:", or none).
bool IsAtomFeed(const TXMLItem& element, std::string& prefix)
{
    const std::string_view name = ElementName(element);
    if (name == "feed") {
        prefix.clear();
        return true;
    }
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos || name.substr(colon + 1) != "feed")
        return false;
    prefix = std::string(name.substr(0, colon + 1));
    return IsAtomNamespace(AttributeValue(element, "xmlns:" + prefix.substr(0, colon)));
}

bool IsRssElement(std::string_view name)
{
    const size_t colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    return SameAsciiText(name, "rss") || local == "RDF";
}

// RSS dates: pubDate's text, else dc:date's (RSS 1.0, and RSS 2.0 with Dublin Core).
std::string_view DateOf(const TXMLItem& entry, std::string_view pubDate)
{
    return pubDate.empty() ? TextOf(FindChild(entry, "dc:date")) : pubDate;
}

// The lookups run one after another, so missing children are added in this order.
TFeedRow ReadEntry(TXMLItem& entry, bool withDate)
{
    TFeedRow row;
    row.Title = entry.ItemByName("title")->Text();
    row.Description = entry.ItemByName("description")->Text();
    const TXMLItem& link = *entry.ItemByName("link");
    row.Link = link.Text();
    row.LinkBases = XmlBases(link);
    if (withDate)
        row.Date = DateOf(entry, entry.ItemByName("pubDate")->Text());
    return row;
}

// RSS 1.0 entries, or the channel of RSS 2.0: every child of the document element. Only an
// RSS document dates them, and without adding a pubDate child.
void ListDocumentChildren(TXMLItem& element, std::vector<TFeedRow>& rows)
{
    const bool dated = IsRssElement(ElementName(element));
    const int count = element.Count();
    for (int i = 0; i < count; ++i) {
        TXMLItem& entry = *element.Items(i);
        rows.push_back(ReadEntry(entry, false));
        if (dated)
            rows.back().Date = DateOf(entry, TextOf(FindChild(entry, "pubDate")));
    }
}

// Where the channel of RSS 2.0 stands: the first child named "channel", else the first child.
int ChannelIndex(const TXMLItem& element)
{
    const int index = element.IndexOfName("channel");
    return index >= 0 ? index : 0;
}

// RSS 2.0 entries: the children named exactly "item" of the channel.
void ListChannelItems(TXMLItem& element, std::vector<TFeedRow>& rows)
{
    TXMLItem& channel = *element.Items(ChannelIndex(element)); // no children raises here
    const int count = channel.Count();
    for (int j = 0; j < count; ++j) {
        TXMLItem& entry = *channel.Items(j);
        if (entry.Name() == "item")
            rows.push_back(ReadEntry(entry, true));
    }
}

// How an Atom text is meant, from its type; html and xhtml carry markup.
TTextKind AtomTextKind(const TXMLItem& text)
{
    const std::string type = AttributeValue(text, "type");
    const bool markup = SameAsciiText(type, "html") || SameAsciiText(type, "xhtml")
                        || SameAsciiText(type, "text/html")
                        || SameAsciiText(type, "application/xhtml+xml");
    return markup ? TTextKind::Html : TTextKind::Plain;
}

// An Atom text's bytes. xhtml arrives as child elements, which the load keeps apart from the
// text: they are written back as markup behind it.
std::string AtomTextBytes(TXMLItem& text)
{
    std::string bytes(text.Text());
    if (AtomTextKind(text) == TTextKind::Html) {
        for (int i = 0; i < text.Count(); ++i)
            text.Items(i)->WriteTo(bytes, 0);
    }
    return bytes;
}

// Puts an Atom text into a cell with its kind; an absent one leaves the cell empty.
void ReadAtomText(TXMLItem* text, std::string& cell, TTextKind& kind)
{
    kind = TTextKind::Plain;
    if (!text)
        return;
    cell = AtomTextBytes(*text);
    kind = AtomTextKind(*text);
}

TXMLItem* FindAtomChild(TXMLItem& item, const std::string& prefix, std::string_view name)
{
    const int index = item.IndexOfName(prefix + std::string(name));
    return index >= 0 ? item.Items(index) : nullptr;
}

// The link whose rel is "alternate" or absent, else the first link; null when none.
const TXMLItem* AtomLink(const TXMLItem& item, const std::string& prefix)
{
    const std::string linkName = prefix + "link";
    const TXMLItem* first = nullptr;
    for (int i = 0; i < item.Count(); ++i) {
        const TXMLItem& child = *item.Items(i);
        if (!SameAsciiText(child.Name(), linkName))
            continue;
        const std::string rel = AttributeValue(child, "rel");
        if (rel.empty() || SameAsciiText(rel, "alternate"))
            return &child;
        if (!first)
            first = &child;
    }
    return first;
}

// The feed's row (title, subtitle) or an entry's (title, summary else content); updated,
// else published.
TFeedRow ReadAtomEntry(TXMLItem& item, const std::string& prefix, std::string_view textName)
{
    TFeedRow row;
    ReadAtomText(FindAtomChild(item, prefix, "title"), row.Title, row.TitleKind);
    TXMLItem* text = FindAtomChild(item, prefix, textName);
    if (!text && textName == "summary")
        text = FindAtomChild(item, prefix, "content");
    ReadAtomText(text, row.Description, row.DescriptionKind);
    if (const TXMLItem* link = AtomLink(item, prefix)) {
        row.Link = AttributeValue(*link, "href");
        row.LinkBases = XmlBases(*link);
    }
    row.Date = TextOf(FindAtomChild(item, prefix, "updated"));
    if (row.Date.empty())
        row.Date = TextOf(FindAtomChild(item, prefix, "published"));
    return row;
}

void ListAtomFeed(TXMLItem& feed, const std::string& prefix, std::vector<TFeedRow>& rows)
{
    rows.push_back(ReadAtomEntry(feed, prefix, "subtitle"));
    const std::string entryName = prefix + "entry";
    const int count = feed.Count();
    for (int i = 0; i < count; ++i) {
        TXMLItem& entry = *feed.Items(i);
        if (ElementName(entry) == entryName)
            rows.push_back(ReadAtomEntry(entry, prefix, "summary"));
    }
}

bool HoldsItem(const TXMLItem& element)
{
    for (int i = 0; i < element.Count(); ++i) {
        if (element.Items(i)->Name() == "item")
            return true;
    }
    return false;
}

} // namespace

std::vector<TFeedRow> ListFeed(TXMLItem& root)
{
    std::vector<TFeedRow> rows;
    TXMLItem& element = DocumentElement(root);
    std::string prefix;
    if (IsAtomFeed(element, prefix)) {
        rows.reserve(size_t(element.Count()));
        ListAtomFeed(element, prefix, rows);
        return rows;
    }
    // Room for both passes up front (a lookup may add a few children to the first child).
    const size_t children = size_t(element.Count());
    rows.reserve(children + (children > 0 ? size_t(element.Items(ChannelIndex(element))->Count()) : 0));
    ListDocumentChildren(element, rows);
    ListChannelItems(element, rows);
    return rows;
}

bool IsFeedDocument(const TXMLItem& root)
{
    const TXMLItem& element = DocumentElement(root);
    std::string prefix;
    if (IsAtomFeed(element, prefix))
        return true;
    if (element.Count() == 0)
        return false;
    if (FindChild(element, "channel") || HoldsItem(element))
        return true;
    return HoldsItem(*element.Items(ChannelIndex(element)));
}

} // namespace pelmora
