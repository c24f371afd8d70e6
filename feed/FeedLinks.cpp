#include "feed/FeedLinks.h"

#include "feed/AsciiText.h"
#include "feed/DisplayText.h"
#include "feed/Url.h"

#include <algorithm>

namespace pelmora {

std::vector<std::string> XmlBases(const TXMLItem& element)
{
    std::vector<std::string> bases;
    for (const TXMLItem* item = &element; item; item = item->Parent()) {
        // A document type declaration stands above the document element only in the tree.
        if (SameAsciiText(item->Name(), "!DOCTYPE"))
            continue;
        if (item->Attributes().IndexOfName("xml:base") < 0)
            continue;
        std::string value = item->Attributes().Values("xml:base");
        // The load keeps single quotes around a value.
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        bases.push_back(std::move(value));
    }
    std::reverse(bases.begin(), bases.end());
    return bases;
}

std::string ResolvedLink(std::string_view link, const std::vector<std::string>& bases,
                         std::string_view documentBase)
{
    if (link.empty())
        return {};
    std::string base(documentBase);
    for (const std::string& xmlBase : bases)
        base = base.empty() ? xmlBase : ResolveUrl(base, xmlBase);
    return base.empty() ? std::string(link) : ResolveUrl(base, link);
}

TFeedRow ReaderRow(const TFeedRow& row, const TFeedTextDecoder& decoder,
                   std::string_view documentBase)
{
    TFeedRow shown = DisplayRow(row, decoder);
    std::vector<std::string> bases;
    bases.reserve(row.LinkBases.size());
    for (const std::string& base : row.LinkBases)
        bases.push_back(DisplayText(decoder.Decode(base), TTextKind::Plain));
    shown.Link = ResolvedLink(shown.Link, bases, documentBase);
    for (const TEnclosure& enclosure : row.Enclosures) {
        std::vector<std::string> enclosureBases;
        for (const std::string& base : enclosure.Bases)
            enclosureBases.push_back(DisplayText(decoder.Decode(base), TTextKind::Plain));
        const std::string url = DisplayText(decoder.Decode(enclosure.Url), TTextKind::Plain);
        shown.Enclosures.push_back(
            {ResolvedLink(url, enclosureBases, documentBase),
             DisplayText(decoder.Decode(enclosure.Type), TTextKind::Plain),
             DisplayText(decoder.Decode(enclosure.Length), TTextKind::Plain)});
    }
    return shown;
}

} // namespace pelmora
