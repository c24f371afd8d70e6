#include "feed/Enclosures.h"

#include "feed/AsciiText.h"
#include "feed/FeedLinks.h"

#include <algorithm>
#include <limits>

namespace pelmora {

namespace {

// An element's name without what a line break after it carried along (the load ends a name
// only at a space).
std::string_view ElementName(const TXMLItem& element)
{
    const std::string_view name = element.Name();
    return name.substr(0, std::min(name.find_first_of("\t\r\n"), name.size()));
}

// An attribute's value; the load keeps single quotes around a value, and the double quotes of
// an empty one, a reader does not.
std::string AttributeValue(const TXMLItem& item, std::string_view name)
{
    std::string value = item.Attributes().Values(name);
    const bool quoted = value.size() >= 2 && value.front() == value.back()
                        && (value.front() == '\'' || value.front() == '"');
    if (quoted)
        value = value.substr(1, value.size() - 2);
    return value;
}

// Adds one enclosure, or fills in a known address's missing type and length.
void Add(std::vector<TEnclosure>& enclosures, const TXMLItem& element, std::string_view urlName,
         std::string_view lengthName)
{
    TEnclosure enclosure{AttributeValue(element, urlName), AttributeValue(element, "type"),
                         AttributeValue(element, lengthName)};
    if (enclosure.Url.empty())
        return;
    const auto known = std::find_if(enclosures.begin(), enclosures.end(),
                                    [&](const TEnclosure& e) { return e.Url == enclosure.Url; });
    if (known != enclosures.end()) {
        if (known->Type.empty())
            known->Type = std::move(enclosure.Type);
        if (EnclosureBytes(known->Length) < 0 && EnclosureBytes(enclosure.Length) >= 0)
            known->Length = std::move(enclosure.Length);
        return;
    }
    enclosure.Bases = XmlBases(element);
    enclosures.push_back(std::move(enclosure));
}

void AddMediaContent(std::vector<TEnclosure>& enclosures, const TXMLItem& element)
{
    Add(enclosures, element, "url", "fileSize");
}

} // namespace

std::vector<TEnclosure> ReadEnclosures(const TXMLItem& entry, std::string_view atomLink)
{
    std::vector<TEnclosure> enclosures;
    for (int i = 0; i < entry.Count(); ++i) {
        const TXMLItem& child = *entry.Items(i);
        const std::string_view name = ElementName(child);
        if (SameAsciiText(name, "enclosure")) {
            Add(enclosures, child, "url", "length");
        } else if (!atomLink.empty() && SameAsciiText(name, atomLink)) {
            if (SameAsciiText(AttributeValue(child, "rel"), "enclosure"))
                Add(enclosures, child, "href", "length");
        } else if (SameAsciiText(name, "media:content")) {
            AddMediaContent(enclosures, child);
        } else if (SameAsciiText(name, "media:group")) {
            for (int j = 0; j < child.Count(); ++j) {
                if (SameAsciiText(ElementName(*child.Items(j)), "media:content"))
                    AddMediaContent(enclosures, *child.Items(j));
            }
        }
    }
    return enclosures;
}

int64_t EnclosureBytes(std::string_view length)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = length.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return -1;
    length = length.substr(first, length.find_last_not_of(kBlanks) - first + 1);
    int64_t bytes = 0;
    for (const char c : length) {
        if (c < '0' || c > '9')
            return -1;
        if (bytes > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10)
            return -1;
        bytes = bytes * 10 + (c - '0');
    }
    return bytes > 0 ? bytes : -1;
}

} // namespace pelmora
