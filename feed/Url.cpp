#include "feed/Url.h"

#include "platform/AsciiText.h"

#include <algorithm>

namespace pelmora {

namespace {

bool IsSchemeCharacter(char c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.';
}

// Where the scheme's ":" stands; npos when the reference has no scheme.
size_t SchemeColon(std::string_view reference)
{
    if (reference.empty() || !IsAsciiLetter(reference[0]))
        return std::string_view::npos;
    for (size_t i = 1; i < reference.size(); ++i) {
        if (reference[i] == ':')
            return i;
        if (!IsSchemeCharacter(reference[i]))
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

// The base's path with the reference's in place of its last segment (section 5.2.3).
std::string MergePaths(const TUrlParts& base, std::string_view path)
{
    if (base.Authority && base.Path.empty())
        return "/" + std::string(path);
    const size_t slash = base.Path.rfind('/');
    if (slash == std::string::npos)
        return std::string(path);
    return base.Path.substr(0, slash + 1) + std::string(path);
}

// Drops the last segment of output and the "/" before it.
void DropLastSegment(std::string& output)
{
    const size_t slash = output.rfind('/');
    output.resize(slash == std::string::npos ? 0 : slash);
}

} // namespace

TUrlParts SplitUrl(std::string_view reference)
{
    TUrlParts parts;
    std::string_view rest = reference;
    if (const size_t colon = SchemeColon(rest); colon != std::string_view::npos) {
        parts.Scheme = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.Fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.Query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        const size_t end = std::min(rest.find('/', 2), rest.size());
        parts.Authority = std::string(rest.substr(2, end - 2));
        rest.remove_prefix(end);
    }
    parts.Path = std::string(rest);
    return parts;
}

std::string JoinUrl(const TUrlParts& parts)
{
    std::string url;
    if (parts.Scheme)
        url += *parts.Scheme + ":";
    if (parts.Authority)
        url += "//" + *parts.Authority;
    url += parts.Path;
    if (parts.Query)
        url += "?" + *parts.Query;
    if (parts.Fragment)
        url += "#" + *parts.Fragment;
    return url;
}

std::string RemoveDotSegments(std::string_view path)
{
    std::string output;
    output.reserve(path.size());
    std::string_view input = path;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../")) {
            input.remove_prefix(3);
            DropLastSegment(output);
        } else if (input == "/..") {
            input = "/";
            DropLastSegment(output);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // The first segment, with its leading "/" if any, up to the next "/".
            const size_t end = std::min(input.find('/', 1), input.size());
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

std::string ResolveUrl(std::string_view base, std::string_view reference)
{
    const TUrlParts r = SplitUrl(reference);
    const TUrlParts b = SplitUrl(base);
    TUrlParts t;
    if (r.Scheme) {
        t.Scheme = r.Scheme;
        t.Authority = r.Authority;
        t.Path = RemoveDotSegments(r.Path);
        t.Query = r.Query;
    } else {
        if (r.Authority) {
            t.Authority = r.Authority;
            t.Path = RemoveDotSegments(r.Path);
            t.Query = r.Query;
        } else {
            if (r.Path.empty()) {
                t.Path = b.Path;
                t.Query = r.Query ? r.Query : b.Query;
            } else {
                t.Path = RemoveDotSegments(r.Path.starts_with('/') ? r.Path
                                                                  : MergePaths(b, r.Path));
                t.Query = r.Query;
            }
            t.Authority = b.Authority;
        }
        t.Scheme = b.Scheme;
    }
    t.Fragment = r.Fragment;
    return JoinUrl(t);
}

std::optional<std::string_view> SchemeOf(std::string_view link)
{
    const size_t colon = SchemeColon(link);
    if (colon == std::string_view::npos)
        return std::nullopt;
    return link.substr(0, colon);
}

std::string UrlScheme(std::string_view url)
{
    const size_t colon = SchemeColon(url);
    if (colon == std::string_view::npos)
        return {};
    return AsciiLowered(url.substr(0, colon));
}

std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0
            && HexDigitValue(text[i + 2]) >= 0) {
            decoded += char(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

bool IsFileAddress(std::string_view url)
{
    return StartsWithAsciiText(url, "file:");
}

std::optional<std::string> FileAddressPath(std::string_view url)
{
    if (!IsFileAddress(url))
        return std::nullopt;
    std::string_view rest = url.substr(5);
    // The query and the fragment are no part of a file's name; an escaped "?" or "#" is.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost")
            return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    std::string path = PercentDecoded(rest);
    if (!path.starts_with('/') || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

std::optional<std::string> DriveFileAddressPath(std::string_view url)
{
    std::optional<std::string> path = FileAddressPath(url);
    if (path && path->size() >= 3 && (*path)[2] == ':' && IsAsciiLetter((*path)[1]))
        path->erase(0, 1);
    return path;
}

} // namespace pelmora
