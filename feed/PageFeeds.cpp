#include "feed/PageFeeds.h"

#include "feed/AsciiText.h"
#include "feed/DisplayText.h"
#include "feed/FeedText.h"
#include "feed/Url.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace pelmora {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view Trimmed(std::string_view text)
{
    return TrimmedBy(text, IsBlank);
}

// A media type without its parameters, in lower case.
std::string MediaType(std::string_view contentType)
{
    return AsciiLowered(Trimmed(contentType.substr(0, contentType.find(';'))));
}

// The charset parameter of a Content-Type or of a meta element's content, unquoted.
std::string CharsetParameter(std::string_view value)
{
    const std::string lower = AsciiLowered(value);
    const size_t at = lower.find("charset");
    if (at == std::string::npos)
        return {};
    std::string_view rest = Trimmed(value.substr(at + 7));
    if (rest.empty() || rest.front() != '=')
        return {};
    rest = Trimmed(rest.substr(1));
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
        const char quote = rest.front();
        rest.remove_prefix(1);
        return std::string(rest.substr(0, rest.find(quote)));
    }
    const size_t end = rest.find_first_of("; \t\r\n\"'");
    return std::string(rest.substr(0, end));
}

// One tag as the scan read it: its name in lower case, its attributes as written (names in
// lower case, the first of a name kept), and where the scan goes on.
struct TTag {
    std::string Name;
    bool End = false;
    std::vector<std::pair<std::string, std::string>> Attributes;

    std::optional<std::string_view> Attribute(std::string_view name) const
    {
        for (const auto& [key, value] : Attributes)
            if (key == name)
                return std::string_view(value);
        return std::nullopt;
    }
};

bool IsNameChar(char c)
{
    return !IsBlank(c) && c != '/' && c != '>' && c != '=' && c != '<';
}

// Reads the tag that starts at html[pos] ("<" then a letter, or "</"); pos ends after its ">",
// or at the end of html when nothing closes it.
TTag ReadTag(std::string_view html, size_t& pos)
{
    TTag tag;
    ++pos;
    if (pos < html.size() && html[pos] == '/') {
        tag.End = true;
        ++pos;
    }
    const size_t nameStart = pos;
    while (pos < html.size() && IsNameChar(html[pos]))
        ++pos;
    tag.Name = AsciiLowered(html.substr(nameStart, pos - nameStart));
    while (pos < html.size()) {
        while (pos < html.size() && (IsBlank(html[pos]) || html[pos] == '/'))
            ++pos;
        if (pos >= html.size())
            break;
        if (html[pos] == '>') {
            ++pos;
            break;
        }
        // An attribute's name may begin with "=" or "<", as HTML's tokenizer allows.
        const size_t keyStart = pos++;
        while (pos < html.size() && IsNameChar(html[pos]))
            ++pos;
        std::string key = AsciiLowered(html.substr(keyStart, pos - keyStart));
        while (pos < html.size() && IsBlank(html[pos]))
            ++pos;
        std::string value;
        if (pos < html.size() && html[pos] == '=') {
            ++pos;
            while (pos < html.size() && IsBlank(html[pos]))
                ++pos;
            if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
                const char quote = html[pos++];
                const size_t end = std::min(html.find(quote, pos), html.size());
                value = std::string(html.substr(pos, end - pos));
                pos = std::min(end + 1, html.size());
            } else {
                const size_t valueStart = pos;
                while (pos < html.size() && !IsBlank(html[pos]) && html[pos] != '>')
                    ++pos;
                value = std::string(html.substr(valueStart, pos - valueStart));
            }
        }
        if (!tag.Attribute(key))
            tag.Attributes.emplace_back(std::move(key), std::move(value));
    }
    return tag;
}

// Past the markup at html[pos] that is no element (a comment, a declaration, an instruction):
// after its end, or at the end of html.
size_t SkipMarkup(std::string_view html, size_t pos)
{
    if (html.substr(pos, 4) == "<!--") {
        const size_t end = html.find("-->", pos + 4);
        return end == std::string_view::npos ? html.size() : end + 3;
    }
    const size_t end = html.find('>', pos);
    return end == std::string_view::npos ? html.size() : end + 1;
}

bool StartsTag(std::string_view html, size_t pos)
{
    if (pos + 1 >= html.size() || html[pos] != '<')
        return false;
    const char next =
        html[pos + 1] == '/' && pos + 2 < html.size() ? html[pos + 2] : html[pos + 1];
    return IsAsciiLetter(next);
}

// The element whose content is text to the scan: skipped to its end tag.
bool HoldsRawText(std::string_view name)
{
    return name == "script" || name == "style" || name == "title" || name == "textarea"
           || name == "noscript" || name == "template";
}

// Past the end tag of a raw text element named name, at or after pos.
size_t SkipRawText(std::string_view html, size_t pos, std::string_view name)
{
    while ((pos = html.find("</", pos)) != std::string_view::npos) {
        if (SameAsciiText(html.substr(pos + 2, name.size()), name))
            return pos;
        pos += 2;
    }
    return html.size();
}

// The type a link names a feed with: RSS, Atom and RDF, in their registered and their older
// spellings.
bool IsFeedType(std::string_view type)
{
    static constexpr std::string_view kTypes[] = {
        "application/rss+xml",   "application/atom+xml",  "application/rdf+xml",
        "application/x-rss+xml", "application/x-atom+xml", "application/rss",
        "text/rss+xml",          "text/atom+xml",
    };
    const std::string media = MediaType(type);
    return std::find(std::begin(kTypes), std::end(kTypes), media) != std::end(kTypes);
}

bool HasRelToken(std::string_view rel, std::string_view token)
{
    size_t pos = 0;
    while (pos < rel.size()) {
        while (pos < rel.size() && IsBlank(rel[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < rel.size() && !IsBlank(rel[pos]))
            ++pos;
        if (pos > start && SameAsciiText(rel.substr(start, pos - start), token))
            return true;
    }
    return false;
}

// An attribute's address as a browser reads it: references decoded, blanks at either end and
// tabs and line breaks within dropped.
std::string AddressValue(std::string_view value)
{
    std::string decoded = DecodeReferences(value, true);
    std::string address;
    for (const char c : Trimmed(decoded))
        if (c != '\t' && c != '\n' && c != '\r')
            address.push_back(c);
    return address;
}

// The first element's name in lower case, past a byte order mark, blanks, comments,
// declarations and instructions; empty when head holds none.
std::string FirstElementName(std::string_view head)
{
    size_t pos = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < head.size()) {
        if (IsBlank(head[pos])) {
            ++pos;
            continue;
        }
        if (head[pos] != '<')
            return {};
        if (StartsTag(head, pos)) {
            const TTag tag = ReadTag(head, pos);
            return tag.End ? std::string() : tag.Name;
        }
        pos = SkipMarkup(head, pos);
    }
    return {};
}

// The link elements and the base of a page's head, as written.
struct THeadScan {
    std::vector<std::pair<std::string, std::string>> Feeds; // href, title
    std::optional<std::string> Base;
    std::string Charset;
};

THeadScan ScanHead(std::string_view html)
{
    THeadScan scan;
    size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string_view::npos) {
        if (!StartsTag(html, pos)) {
            const char next = pos + 1 < html.size() ? html[pos + 1] : '\0';
            pos = next == '!' || next == '?' ? SkipMarkup(html, pos) : pos + 1;
            continue;
        }
        const TTag tag = ReadTag(html, pos);
        if (tag.End) {
            if (tag.Name == "head")
                break;
            continue;
        }
        if (tag.Name == "body")
            break;
        if (HoldsRawText(tag.Name)) {
            pos = SkipRawText(html, pos, tag.Name);
        } else if (tag.Name == "base") {
            if (const auto href = tag.Attribute("href"); href && !scan.Base)
                scan.Base = AddressValue(*href);
        } else if (tag.Name == "meta" && scan.Charset.empty()) {
            if (const auto charset = tag.Attribute("charset"))
                scan.Charset = std::string(Trimmed(*charset));
            else if (const auto content = tag.Attribute("content");
                     content && SameAsciiText(tag.Attribute("http-equiv").value_or(""),
                                              "content-type"))
                scan.Charset = CharsetParameter(*content);
        } else if (tag.Name == "link") {
            const auto href = tag.Attribute("href");
            if (!href || !HasRelToken(tag.Attribute("rel").value_or(""), "alternate")
                || !IsFeedType(tag.Attribute("type").value_or("")))
                continue;
            std::string address = AddressValue(*href);
            if (!address.empty())
                scan.Feeds.emplace_back(std::move(address),
                                        std::string(tag.Attribute("title").value_or("")));
        }
    }
    return scan;
}

} // namespace

bool IsHtmlPage(std::string_view contentType, std::string_view head)
{
    const std::string first = FirstElementName(head);
    if (first == "html")
        return true;
    // A feed's own element: the media type is wrong, not the document.
    if (first == "rss" || first == "feed" || first == "rdf:rdf" || first == "channel")
        return false;
    const std::string media = MediaType(contentType);
    return media == "text/html" || media == "application/xhtml+xml";
}

std::vector<TPageFeed> PageFeeds(std::string_view html, std::string_view pageAddress,
                                 std::string_view contentType)
{
    const THeadScan scan = ScanHead(html);
    const std::string base =
        scan.Base ? ResolveUrl(pageAddress, *scan.Base) : std::string(pageAddress);
    std::string charset = CharsetParameter(contentType);
    if (charset.empty())
        charset = scan.Charset;
    const TFeedTextDecoder decoder(charset);
    // A page on the net never makes the reader open a local file, nor a local page go online.
    const bool localPage = UrlScheme(pageAddress) == "file";
    std::vector<TPageFeed> feeds;
    for (const auto& [href, title] : scan.Feeds) {
        std::string address = ResolveUrl(base, href);
        const std::string scheme = UrlScheme(address);
        // The scheme in its canonical lower case, so that "HTTP://x" and "http://x" are one.
        address.replace(0, scheme.size(), scheme);
        // A web address without a server ("http:/x", "https:x") names no feed.
        const std::optional<std::string> server = SplitUrl(address).Authority;
        const bool allowed = localPage ? scheme == "file"
                                       : (scheme == "http" || scheme == "https") && server
                                             && !server->empty();
        if (!allowed)
            continue;
        const bool known = std::any_of(feeds.begin(), feeds.end(), [&](const TPageFeed& feed) {
            return feed.Address == address;
        });
        if (known)
            continue;
        feeds.push_back(
            {std::move(address), FoldBlanks(DecodeReferences(decoder.Decode(title), true))});
    }
    return feeds;
}

std::string PageFeedsText(size_t count)
{
    const std::string number = std::to_string(count);
    if (count == 1)
        return "Na stránce nalezen 1 kanál; zobrazen.";
    if (count >= 2 && count <= 4)
        return "Na stránce nalezeny " + number + " kanály; zobrazen první.";
    return "Na stránce nalezeno " + number + " kanálů; zobrazen první.";
}

} // namespace pelmora
