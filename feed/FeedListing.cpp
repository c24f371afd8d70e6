#include "feed/FeedListing.h"

#include "feed/AsciiText.h"
#include "feed/FeedLinks.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pelmora {

namespace {

constexpr std::string_view kAtomNamespaces[] = {
    "http://www.w3.org/2005/Atom",
    "http://purl.org/atom/ns#",
};

// One element a cell may be read from, and how its bytes are meant.
struct TFallback {
    std::string_view Name;
    TTextKind Kind;
    // The element's "type" attribute says whether it is html (Media RSS).
    bool TypedByAttribute = false;
};

constexpr TFallback kTitleFallbacks[] = {
    {"title", TTextKind::Plain},
    {"dc:title", TTextKind::Plain},
};

constexpr TFallback kDescription[] = {{"description", TTextKind::Html}};

// What follows the description (in Atom the summary) when it is absent or empty; Atom's own
// content stands between the HTML ones and the podcast ones.
constexpr TFallback kHtmlBodyFallbacks[] = {
    {"content:encoded", TTextKind::Html},
    {"xhtml:body", TTextKind::Html},
};
constexpr TFallback kSummaryFallbacks[] = {
    {"itunes:summary", TTextKind::Plain},
    {"itunes:subtitle", TTextKind::Plain},
    {"media:description", TTextKind::Plain, true},
};

// An item's dates in the order they are tried; a channel's last build date comes third.
constexpr std::string_view kDateNames[] = {
    "pubDate", "dc:date", "dcterms:modified", "dcterms:issued", "dcterms:created",
};
constexpr int kChannelDatePosition = 2;
constexpr std::string_view kChannelDateName = "lastBuildDate";

// Atom's dates: 1.0's, then those of 0.3.
constexpr std::string_view kAtomDateNames[] = {"updated", "published", "modified", "issued",
                                               "created"};

// An element's name as a reader sees it: the load ends a name only at a space, so a line
// break after it carries the attributes along.
std::string_view ElementName(const TXMLItem& element)
{
    const std::string_view name = element.Name();
    return name.substr(0, std::min(name.find_first_of("\t\r\n"), name.size()));
}

std::string_view LocalName(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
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

// Whether an element gives a cell anything: a text, or elements written inside it.
bool HasContent(const TXMLItem* item)
{
    return item && (!item->Text().empty() || item->Count() > 0);
}

// An attribute's value; the load keeps single quotes around a value, a reader does not.
std::string AttributeValue(const TXMLItem& item, std::string_view name)
{
    std::string value = item.Attributes().Values(name);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        value = value.substr(1, value.size() - 2);
    return value;
}

bool IsDeclaration(const TXMLItem& item)
{
    return item.Name().starts_with('!');
}

// The element the document's content hangs from. The load makes a document type declaration
// the document element, and each declaration of an internal subset the parent of what
// follows it: the first child that is no declaration, looked for down the declarations. A
// document that is one empty tag ("<feed/>") leaves the root without a name, the tag its child.
const TXMLItem& DocumentElement(const TXMLItem& root)
{
    const TXMLItem* element = &root;
    if (root.Name().empty() && root.Count() > 0)
        element = root.Items(0);
    while (IsDeclaration(*element)) {
        const TXMLItem* declaration = nullptr;
        for (int i = 0; i < element->Count(); ++i) {
            const TXMLItem* child = element->Items(i);
            if (!IsDeclaration(*child))
                return *child;
            if (!declaration)
                declaration = child;
        }
        if (!declaration)
            break;
        element = declaration;
    }
    return *element;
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
    return SameAsciiText(name, "rss") || LocalName(name) == "RDF";
}

// Where the channel of RSS 2.0 stands: the first child named "channel", else the first child.
int ChannelIndex(const TXMLItem& element)
{
    const int index = element.IndexOfName("channel");
    return index >= 0 ? index : 0;
}

// Whether element holds an "item": named exactly so (what the second pass lists), or with
// any prefix where the first pass lists every child anyway (an RDF document's).
bool HoldsItem(const TXMLItem& element, bool anyPrefix)
{
    for (int i = 0; i < element.Count(); ++i) {
        const std::string_view name =
            anyPrefix ? LocalName(ElementName(*element.Items(i))) : element.Items(i)->Name();
        if (name == "item")
            return true;
    }
    return false;
}

bool HoldsAtomEntry(const TXMLItem& feed, const std::string& prefix)
{
    const std::string entryName = prefix + "entry";
    for (int i = 0; i < feed.Count(); ++i) {
        if (ElementName(*feed.Items(i)) == entryName)
            return true;
    }
    return false;
}

// The kind of a document element that is no Atom feed.
TDocumentKind RssKind(const TXMLItem& element)
{
    const bool rss = IsRssElement(ElementName(element));
    if (element.Count() == 0)
        return rss ? TDocumentKind::EmptyFeed : TDocumentKind::NoFeed;
    if (HoldsItem(element, rss) || HoldsItem(*element.Items(ChannelIndex(element)), false))
        return TDocumentKind::Feed;
    return rss || FindChild(element, "channel") ? TDocumentKind::EmptyFeed
                                                : TDocumentKind::NoFeed;
}

bool IsEmptyDocument(const TXMLItem& root)
{
    return root.Name().empty() && root.Text().empty() && root.Count() == 0;
}

// The texts of item's descendants in document order, each after a blank.
void AppendDescendantTexts(const TXMLItem& item, std::string& bytes)
{
    // An explicit stack instead of recursion, so that any depth is read.
    std::vector<std::pair<const TXMLItem*, int>> stack{{&item, 0}};
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        if (next == parent->Count()) {
            stack.pop_back();
            continue;
        }
        const TXMLItem* child = parent->Items(next++);
        if (!child->Text().empty()) {
            if (!bytes.empty())
                bytes += ' ';
            bytes.append(child->Text());
        }
        if (child->Count() > 0)
            stack.emplace_back(child, 0);
    }
}

// A text's bytes with the elements written inside it (invalid in RSS, common all the same):
// as markup behind an HTML text, which loses it for display, or as their texts behind a plain
// one. The load keeps an element's text apart from its children, so the words come text first.
std::string ContentBytes(const TXMLItem& item, TTextKind kind)
{
    std::string bytes(item.Text());
    if (item.Count() == 0)
        return bytes;
    if (kind == TTextKind::Plain) {
        AppendDescendantTexts(item, bytes);
        return bytes;
    }
    if (!bytes.empty())
        bytes += '\n';
    for (int i = 0; i < item.Count(); ++i)
        item.Items(i)->WriteTo(bytes, 0);
    return bytes;
}

// Whether an Atom type names markup: html and xhtml, as keywords or media types.
bool IsMarkupType(std::string_view type)
{
    return SameAsciiText(type, "html") || SameAsciiText(type, "xhtml")
           || SameAsciiText(type, "text/html") || SameAsciiText(type, "application/xhtml+xml");
}

bool EndsWithAscii(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && SameAsciiText(text.substr(text.size() - end.size()), end);
}

bool IsTextType(std::string_view type)
{
    return type.empty() || SameAsciiText(type, "text") || SameAsciiText(type.substr(0, 5), "text/")
           || IsMarkupType(type);
}

// An Atom 1.0 media type whose content is base64: neither text nor XML.
bool IsBase64Type(std::string_view type)
{
    return type.find('/') != std::string_view::npos && !IsTextType(type)
           && !EndsWithAscii(type, "+xml") && !EndsWithAscii(type, "/xml");
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

// base64's bytes; blanks and other strays are passed over, the first "=" ends it.
std::string DecodeBase64(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const int value = Base64Value(c);
        if (value < 0)
            continue;
        bits = (bits << 6) | uint32_t(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

// How an Atom text is meant, from its type; html and xhtml carry markup.
TTextKind AtomTextKind(const TXMLItem& text)
{
    return IsMarkupType(AttributeValue(text, "type")) ? TTextKind::Html : TTextKind::Plain;
}

// An Atom text's bytes. xhtml arrives as child elements, which the load keeps apart from the
// text: they are written back as markup behind it.
std::string AtomTextBytes(const TXMLItem& text)
{
    std::string bytes(text.Text());
    if (AtomTextKind(text) == TTextKind::Html) {
        for (int i = 0; i < text.Count(); ++i)
            text.Items(i)->WriteTo(bytes, 0);
    }
    return bytes;
}

// Puts an Atom text into a cell with its kind as the engine has it; an absent one leaves the
// cell empty.
void ReadRawAtomText(const TXMLItem* text, std::string& cell, TTextKind& kind)
{
    kind = TTextKind::Plain;
    if (!text)
        return;
    cell = AtomTextBytes(*text);
    kind = AtomTextKind(*text);
}

// An Atom text as a reader reads it: Atom 0.3's escaped text as HTML and its base64 decoded;
// 1.0's text of another media type is base64, shown as its type unless it is text.
void ReadAtomText(const TXMLItem& text, std::string& cell, TTextKind& kind)
{
    const std::string type = AttributeValue(text, "type");
    const std::string mode = AttributeValue(text, "mode");
    if (SameAsciiText(mode, "base64") || IsBase64Type(type)) {
        kind = IsMarkupType(type) ? TTextKind::Html : TTextKind::Plain;
        cell = IsTextType(type) ? DecodeBase64(text.Text()) : "[" + type + "]";
        return;
    }
    kind = SameAsciiText(mode, "escaped") || IsMarkupType(type) ? TTextKind::Html
                                                                : TTextKind::Plain;
    cell = ContentBytes(text, kind);
}

// Reads the first fallback present with content into the cell; false when none is.
template <size_t N>
bool ReadFallbacks(const TXMLItem& entry, const TFallback (&fallbacks)[N], std::string& cell,
                   TTextKind& kind)
{
    for (const TFallback& fallback : fallbacks) {
        const TXMLItem* found = FindChild(entry, fallback.Name);
        if (!HasContent(found))
            continue;
        kind = fallback.Kind;
        if (fallback.TypedByAttribute && SameAsciiText(AttributeValue(*found, "type"), "html"))
            kind = TTextKind::Html;
        cell = ContentBytes(*found, kind);
        return true;
    }
    return false;
}

// The first date present, with a channel's last build date after its Dublin Core date.
std::string_view RssDate(const TXMLItem& entry, bool channel)
{
    for (int i = 0; i < int(std::size(kDateNames)); ++i) {
        if (channel && i == kChannelDatePosition) {
            const std::string_view built = TextOf(FindChild(entry, kChannelDateName));
            if (!built.empty())
                return built;
        }
        const std::string_view date = TextOf(FindChild(entry, kDateNames[i]));
        if (!date.empty())
            return date;
    }
    return {};
}

// RSS dates as the engine has them: pubDate's text, else dc:date's.
std::string_view RawRssDate(const TXMLItem& entry)
{
    const std::string_view pubDate = TextOf(FindChild(entry, "pubDate"));
    return pubDate.empty() ? TextOf(FindChild(entry, "dc:date")) : pubDate;
}

// The element an RSS entry's link is read from: its link, else (as a reader) a guid that is
// a permalink, which RSS 2.0 takes it for unless isPermaLink says "false".
const TXMLItem* RssLinkItem(const TXMLItem& entry, TRowCells cells)
{
    const TXMLItem* link = FindChild(entry, "link");
    if (cells == TRowCells::Raw || !TextOf(link).empty())
        return link;
    const TXMLItem* guid = FindChild(entry, "guid");
    if (TextOf(guid).empty())
        return link;
    const std::string permaLink = AttributeValue(*guid, "isPermaLink");
    return permaLink.empty() || SameAsciiText(permaLink, "true") ? guid : link;
}

TFeedRow ReadEntry(const TXMLItem& entry, TRowCells cells, bool dated)
{
    TFeedRow row;
    const TXMLItem* linkItem = RssLinkItem(entry, cells);
    row.Link = TextOf(linkItem);
    if (linkItem)
        row.LinkBases = XmlBases(*linkItem);
    row.Enclosures = ReadEnclosures(entry, {});
    if (cells == TRowCells::Raw) {
        row.Title = TextOf(FindChild(entry, "title"));
        row.Description = TextOf(FindChild(entry, "description"));
        if (dated)
            row.Date = RawRssDate(entry);
        return row;
    }
    ReadFallbacks(entry, kTitleFallbacks, row.Title, row.TitleKind);
    if (!ReadFallbacks(entry, kDescription, row.Description, row.DescriptionKind)
        && !ReadFallbacks(entry, kHtmlBodyFallbacks, row.Description, row.DescriptionKind))
        ReadFallbacks(entry, kSummaryFallbacks, row.Description, row.DescriptionKind);
    if (dated)
        row.Date = RssDate(entry, SameAsciiText(ElementName(entry), "channel"));
    return row;
}

// RSS 1.0 entries, or the channel of RSS 2.0: every child of the document element. Only an
// RSS document dates them.
void ListDocumentChildren(const TXMLItem& element, TRowCells cells, const TRowSink& sink)
{
    const bool dated = IsRssElement(ElementName(element));
    const int count = element.Count();
    for (int i = 0; i < count; ++i) {
        TFeedRow row = ReadEntry(*element.Items(i), cells, dated);
        sink(row);
    }
}

// RSS 2.0 entries: the children named exactly "item" of the channel.
void ListChannelItems(const TXMLItem& element, TRowCells cells, const TRowSink& sink)
{
    if (element.Count() == 0)
        return;
    const TXMLItem& channel = *element.Items(ChannelIndex(element));
    const int count = channel.Count();
    for (int j = 0; j < count; ++j) {
        const TXMLItem& entry = *channel.Items(j);
        if (entry.Name() == "item") {
            TFeedRow row = ReadEntry(entry, cells, true);
            sink(row);
        }
    }
}

const TXMLItem* FindAtomChild(const TXMLItem& item, const std::string& prefix,
                              std::string_view name)
{
    return FindChild(item, prefix + std::string(name));
}

// The link whose rel is "alternate" or absent, else the first link.
const TXMLItem* AtomLinkItem(const TXMLItem& item, const std::string& prefix)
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

// The Atom text a reader takes for the description: the first of names present with content.
bool ReadAtomTexts(const TXMLItem& item, const std::string& prefix,
                   std::initializer_list<std::string_view> names, std::string& cell,
                   TTextKind& kind)
{
    for (const std::string_view name : names) {
        const TXMLItem* text = FindAtomChild(item, prefix, name);
        if (HasContent(text)) {
            ReadAtomText(*text, cell, kind);
            return true;
        }
    }
    return false;
}

// The feed's row (title, subtitle) or an entry's (title, summary else content), dated by
// updated, else published.
TFeedRow ReadAtomEntry(const TXMLItem& item, const std::string& prefix, bool feedRow,
                       TRowCells cells)
{
    TFeedRow row;
    const TXMLItem* linkItem = AtomLinkItem(item, prefix);
    if (linkItem) {
        row.Link = AttributeValue(*linkItem, "href");
        row.LinkBases = XmlBases(*linkItem);
    }
    row.Enclosures = ReadEnclosures(item, prefix + "link");
    const TXMLItem* title = FindAtomChild(item, prefix, "title");
    if (cells == TRowCells::Raw) {
        ReadRawAtomText(title, row.Title, row.TitleKind);
        const TXMLItem* text = FindAtomChild(item, prefix, feedRow ? "subtitle" : "summary");
        if (!text && !feedRow)
            text = FindAtomChild(item, prefix, "content");
        ReadRawAtomText(text, row.Description, row.DescriptionKind);
        row.Date = TextOf(FindAtomChild(item, prefix, "updated"));
        if (row.Date.empty())
            row.Date = TextOf(FindAtomChild(item, prefix, "published"));
        return row;
    }
    row.TitleKind = TTextKind::Plain;
    if (title)
        ReadAtomText(*title, row.Title, row.TitleKind);
    row.DescriptionKind = TTextKind::Plain;
    // Atom 0.3 calls the subtitle a tagline.
    const bool read = feedRow
                          ? ReadAtomTexts(item, prefix, {"subtitle", "tagline"}, row.Description,
                                          row.DescriptionKind)
                          : ReadAtomTexts(item, prefix, {"summary"}, row.Description,
                                          row.DescriptionKind);
    if (!read && !ReadFallbacks(item, kHtmlBodyFallbacks, row.Description, row.DescriptionKind)
        && (feedRow
            || !ReadAtomTexts(item, prefix, {"content"}, row.Description, row.DescriptionKind)))
        ReadFallbacks(item, kSummaryFallbacks, row.Description, row.DescriptionKind);
    for (const std::string_view name : kAtomDateNames) {
        row.Date = TextOf(FindAtomChild(item, prefix, name));
        if (!row.Date.empty())
            break;
    }
    return row;
}

void ListAtomFeed(const TXMLItem& feed, const std::string& prefix, TRowCells cells,
                  const TRowSink& sink)
{
    TFeedRow feedRow = ReadAtomEntry(feed, prefix, true, cells);
    sink(feedRow);
    const std::string entryName = prefix + "entry";
    const int count = feed.Count();
    for (int i = 0; i < count; ++i) {
        const TXMLItem& entry = *feed.Items(i);
        if (ElementName(entry) == entryName) {
            TFeedRow row = ReadAtomEntry(entry, prefix, false, cells);
            sink(row);
        }
    }
}

} // namespace

TDocumentKind ListFeed(TXMLItem& root, TRowCells cells, const TRowSink& sink)
{
    if (IsEmptyDocument(root))
        return TDocumentKind::Empty;
    const TXMLItem& element = DocumentElement(root);
    std::string prefix;
    if (IsAtomFeed(element, prefix)) {
        ListAtomFeed(element, prefix, cells, sink);
        return HoldsAtomEntry(element, prefix) ? TDocumentKind::Feed : TDocumentKind::EmptyFeed;
    }
    const TDocumentKind kind = RssKind(element);
    if (kind == TDocumentKind::NoFeed)
        return kind;
    ListDocumentChildren(element, cells, sink);
    ListChannelItems(element, cells, sink);
    return kind;
}

std::vector<TFeedRow> ListFeed(TXMLItem& root, TRowCells cells)
{
    std::vector<TFeedRow> rows;
    ListFeed(root, cells, [&rows](TFeedRow& row) { rows.push_back(std::move(row)); });
    return rows;
}

TDocumentKind DocumentKind(const TXMLItem& root)
{
    if (IsEmptyDocument(root))
        return TDocumentKind::Empty;
    const TXMLItem& element = DocumentElement(root);
    std::string prefix;
    if (IsAtomFeed(element, prefix))
        return HoldsAtomEntry(element, prefix) ? TDocumentKind::Feed : TDocumentKind::EmptyFeed;
    return RssKind(element);
}

std::string_view DocumentStatusText(TDocumentKind kind)
{
    switch (kind) {
    case TDocumentKind::EmptyFeed:
        return kEmptyFeedText;
    case TDocumentKind::NoFeed:
        return kNoFeedText;
    case TDocumentKind::Empty:
        return kEmptyDocumentText;
    case TDocumentKind::Feed:
        break;
    }
    return {};
}

bool IsFeedDocument(const TXMLItem& root)
{
    const TDocumentKind kind = DocumentKind(root);
    return kind == TDocumentKind::Feed || kind == TDocumentKind::EmptyFeed;
}

} // namespace pelmora
