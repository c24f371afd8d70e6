// The feeds in samples/, where they are and the rows they must give, and small feeds for
// tests that need a body of a few bytes.
#pragma once

#include "feed/FeedListing.h"
#include "tests/support/ScratchDirectory.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::testsupport {

inline std::string SamplePath(const std::string& name)
{
    return std::string(PELMORA_SAMPLES_DIR) + "/" + name;
}

inline std::string SampleBytes(const std::string& name)
{
    return ReadAll(SamplePath(name));
}

// A feed of one row: the channel titled "served".
inline const std::string kOneRowFeed = "<rss><channel><title>served</title></channel></rss>\n";

// The UTF-16 bytes of text in one byte order, with a byte-order mark when asked.
inline std::string Utf16Bytes(std::u16string_view text, bool little, bool mark)
{
    std::u16string units = mark ? u"\uFEFF" : u"";
    units += text;
    std::string bytes;
    for (const char16_t unit : units) {
        bytes += char(little ? unit & 0xFF : unit >> 8);
        bytes += char(little ? unit >> 8 : unit & 0xFF);
    }
    return bytes;
}

// A feed of two rows in UTF-16 (with a character beyond the 16-bit range) and its rows.
inline const std::u16string kWideFeed =
    u"<rss><channel><title>Zprávy</title><item><title>Žluťoučký kůň \U0001F600</title>"
    u"<link>https://example.org/1</link><pubDate>Čt, 05 Bře 2026</pubDate></item>"
    u"</channel></rss>";
inline const std::vector<TFeedRow> kWideRows = {
    {"Zprávy", "", "", ""},
    {"Žluťoučký kůň \xF0\x9F\x98\x80", "", "https://example.org/1", "Čt, 05 Bře 2026"},
};

// A feed whose one row is titled title: two feeds told apart by their rows.
inline std::string NamedFeed(const std::string& title)
{
    return "<rss><channel><title>" + title + "</title></channel></rss>\n";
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

// doctype.xml: listed through its document type declaration, the channel and its item.
inline const std::vector<TFeedRow> kDoctypeRows = {
    {"Declared document type", "An RSS 0.91 feed behind its document type declaration",
     "https://example.org/dtd/", ""},
    {"Listed through the declaration", "The reader looks past the declaration to the feed",
     "https://example.org/dtd/first", ""},
};

// atom.xml as the engine reads it: the feed, then its entries; the kinds from each text's type.
inline const std::vector<TFeedRow> kAtomRows = {
    {"Pelmora Atom sample", "Entries in <em>Atom</em> 1.0", "https://example.org/atom/",
     "2026-03-05T10:00:00Z", TTextKind::Plain, TTextKind::Html},
    {"Plain text & a reference: caf&#233;", "The summary is shown; the content is not.",
     "https://example.org/atom/plain", "2026-03-05T09:00:00Z", TTextKind::Plain,
     TTextKind::Plain, {}, {{"https://example.org/atom/plain.mp3", "", ""}}},
    {"HTML title with <b>markup</b>", "<p>First paragraph.</p><p>Second &amp; last.</p>",
     "https://example.org/atom/html", "2026-03-04T08:00:00Z", TTextKind::Html, TTextKind::Html},
    {"XHTML content",
     "<div xmlns=\"http://www.w3.org/1999/xhtml\">\r\n  <p>\r\n    Written as elements\r\n  </p>"
     "\r\n</div>\r\n",
     "https://example.org/atom/xhtml", "2026-03-03T07:00:00Z", TTextKind::Plain, TTextKind::Html},
};

// atom.xml as a reader sees it.
inline const std::vector<TFeedRow> kAtomShownRows = {
    {"Pelmora Atom sample", "Entries in Atom 1.0", "https://example.org/atom/",
     "2026-03-05T10:00:00Z"},
    {"Plain text & a reference: caf\xC3\xA9", "The summary is shown; the content is not.",
     "https://example.org/atom/plain", "2026-03-05T09:00:00Z", TTextKind::Plain,
     TTextKind::Html, {}, {{"https://example.org/atom/plain.mp3", "", ""}}},
    {"HTML title with markup", "First paragraph. Second & last.",
     "https://example.org/atom/html", "2026-03-04T08:00:00Z"},
    {"XHTML content", "Written as elements", "https://example.org/atom/xhtml",
     "2026-03-03T07:00:00Z"},
};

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

} // namespace pelmora::testsupport

namespace pelmora {

// Shows a row readably when an expectation fails; an html title or a plain description,
// which are not what most rows hold, are named.
inline void PrintTo(const TFeedRow& row, std::ostream* out)
{
    *out << "{\"" << row.Title << "\", \"" << row.Description << "\", \"" << row.Link
         << "\", \"" << row.Date << "\"";
    if (row.TitleKind == TTextKind::Html)
        *out << ", html title";
    if (row.DescriptionKind == TTextKind::Plain)
        *out << ", plain description";
    for (const TEnclosure& enclosure : row.Enclosures)
        *out << ", enclosure {\"" << enclosure.Url << "\", \"" << enclosure.Type << "\", \""
             << enclosure.Length << "\"}";
    *out << "}";
}

// Shows an enclosure readably when an expectation fails.
inline void PrintTo(const TEnclosure& enclosure, std::ostream* out)
{
    *out << "{\"" << enclosure.Url << "\", \"" << enclosure.Type << "\", \"" << enclosure.Length
         << "\"}";
}

} // namespace pelmora
