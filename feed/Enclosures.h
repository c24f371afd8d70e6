// The files an entry carries along (a podcast's audio, a video): RSS enclosure, Atom links of
// rel "enclosure" and Media RSS content, read from the tree without changing it.
#pragma once

#include "xml/LumXMLParser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// One enclosure: its address, media type and length in bytes as the feed writes them (the
// engine's bytes while listed; UTF-8, the address absolute, once a reader's row holds it).
struct TEnclosure {
    std::string Url;
    std::string Type;
    std::string Length;
    // The xml:base values in scope where the enclosure was written, outermost first.
    std::vector<std::string> Bases{};
    friend bool operator==(const TEnclosure&, const TEnclosure&) = default;
};

// The enclosures of entry, in document order: each child "enclosure" (url, length, type),
// each link of rel "enclosure" (href, length, type) named atomLink (the Atom prefix's "link";
// empty outside Atom), each "media:content" (url, fileSize, type), also inside a
// "media:group". One without an address is passed over; an address written again fills in
// what the first one lacked and adds no enclosure.
std::vector<TEnclosure> ReadEnclosures(const TXMLItem& entry, std::string_view atomLink);

// The length in bytes: digits only (blanks around them aside), above 0 (feeds write 0 for
// unknown); -1 otherwise.
int64_t EnclosureBytes(std::string_view length);

} // namespace pelmora
