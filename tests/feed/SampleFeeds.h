// The rows that the feeds in samples/ must give, and where those feeds are.
#pragma once

#include "feed/FeedListing.h"

#include <ostream>
#include <string>
#include <vector>

namespace pelmora::testfeeds {

inline std::string SamplePath(const std::string& name)
{
    return std::string(PELMORA_SAMPLES_DIR) + "/" + name;
}

// rss2-utf8.xml: the channel, then its three items with their dates.
inline const std::vector<TFeedRow> kRss2Rows = {
    {"Pelmora sample news", "Three short entries for trying the reader",
     "https://example.org/news/", ""},
    {"Reader opens its first feed", "The list shows title, description, link & date.",
     "https://example.org/news/first-feed", "Mon, 02 Mar 2026 08:00:00 +0000"},
    {"Entities: <tags> and \"quotes\"",
     "Caf\xC3\xA9, na\xC3\xAFve, Z\xC3\xBCrich: UTF-8 bytes pass through unchanged.",
     "https://example.org/news/entities", "Tue, 03 Mar 2026 12:30:00 +0000"},
    {"Write to the editors", "A mail link opens the mail program.",
     "mailto:editors@example.org", "Wed, 04 Mar 2026 17:45:00 +0000"},
};

// rss1.xml: one row per child of the document element, the image without a description.
inline const std::vector<TFeedRow> kRss1Rows = {
    {"Pelmora RDF sample", "An RSS 1.0 feed: the entries stand beside the channel",
     "https://example.org/rdf/", ""},
    {"Pelmora logo", "", "https://example.org/rdf/", ""},
    {"First entry", "Listed by the first pass, with an empty date", "https://example.org/rdf/one",
     ""},
    {"Second entry", "RSS 1.0 has no pubDate", "https://example.org/rdf/two", ""},
    {"Third entry", "The last of three", "https://example.org/rdf/three", ""},
    {"Search", "Search the sample site", "https://example.org/rdf/search", ""},
};

// doctype.xml: the declaration is the document element, so one row of empty cells.
inline const std::vector<TFeedRow> kDoctypeRows = {{"", "", "", ""}};

// rss2-windows-1250.xml: the Czech letters as windows-1250 bytes, untouched.
inline const std::vector<TFeedRow> kWindows1250Rows = {
    {"Zpr\xE1vy z Pelmory", "Uk\xE1zkov\xFD kan\xE1l v k\xF3" "dov\xE1n\xED windows-1250",
     "https://example.org/zpravy/", ""},
    {"P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy",
     "V\xECta, kter\xE1 obsahuje v\x9A" "echna \xE8" "esk\xE1 p\xEDsmena s h\xE1\xE8ky a "
     "\xE8\xE1rkami.",
     "https://example.org/zpravy/kun", "\xC8t, 05 B\xF8" "e 2026 09:15:00 +0100"},
    {"\x8A\x9D" "astn\xE9 \xF8" "e\x9A" "en\xED \xE8te\xE8ky",
     "\xC8" "e\x9Atina se \xE8te spr\xE1vn\xEC: \xEC \x9A \xE8 \xF8 \x9E \xFD \xE1 \xED \xE9 "
     "\xFA \xF9 \x9D \xEF \xF2.",
     "https://example.org/zpravy/ctecka", "P\xE1, 06 B\xF8" "e 2026 18:00:00 +0100"},
};

} // namespace pelmora::testfeeds

namespace pelmora {

// Shows a row readably when an expectation fails.
inline void PrintTo(const TFeedRow& row, std::ostream* out)
{
    *out << "{\"" << row.Title << "\", \"" << row.Description << "\", \"" << row.Link
         << "\", \"" << row.Date << "\"}";
}

} // namespace pelmora
