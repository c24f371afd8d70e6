// The feeds a web page names in its head, read by a lenient scan of the page's bytes (there is
// no HTML parser here): what lets a blog's home page stand for its feed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// One feed a page names: its absolute address and its title, UTF-8 (empty when it has none).
struct TPageFeed {
    std::string Address;
    std::string Title;
    friend bool operator==(const TPageFeed&, const TPageFeed&) = default;
};

// Whether a fetched document is an HTML page: its first element is html, or its media type
// (contentType, as Content-Type sent it) is HTML's or XHTML's and its first element is no feed's
// (a feed served as text/html stays a feed).
bool IsHtmlPage(std::string_view contentType, std::string_view head);

// The feeds html's head names, in its order, each address once: every link whose rel holds
// "alternate" and whose type is an RSS, Atom or RDF media type (JSON feeds are passed over),
// its href (references decoded) resolved against the page's first base href, which is itself
// resolved against pageAddress. A page on the net keeps its http and https addresses with a
// server only, a local page (a file: address) its file: ones only. Titles are decoded in the page's charset
// (contentType's charset, else a meta element's, else UTF-8). Attributes may come in any order
// and letter case, quoted or not; the scan ends with the head (its end tag, or the body's
// start).
std::vector<TPageFeed> PageFeeds(std::string_view html, std::string_view pageAddress,
                                 std::string_view contentType = {});

// What the status bar says after a page's feeds were found and the first listed:
// "Na stránce nalezen 1 kanál; zobrazen.", "Na stránce nalezeny 3 kanály; zobrazen první.",
// "Na stránce nalezeno 5 kanálů; zobrazen první.".
std::string PageFeedsText(size_t count);

} // namespace pelmora
