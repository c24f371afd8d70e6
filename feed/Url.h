// Addresses as RFC 3986 reads them: a reference split into its five parts, and a relative
// reference resolved against a base; one resolver for the links of a feed and for redirects;
// percent escapes, and the path a file: address names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// An address's five parts (RFC 3986, appendix B); an absent part differs from an empty one.
struct TUrlParts {
    std::optional<std::string> Scheme;
    std::optional<std::string> Authority;
    std::string Path;
    std::optional<std::string> Query;
    std::optional<std::string> Fragment;
    friend bool operator==(const TUrlParts&, const TUrlParts&) = default;
};

// Splits any text into the five parts; every text is some reference.
TUrlParts SplitUrl(std::string_view reference);

// The parts joined again (section 5.3): SplitUrl's input back, byte for byte.
std::string JoinUrl(const TUrlParts& parts);

// The path without its "." and ".." segments (section 5.2.4).
std::string RemoveDotSegments(std::string_view path);

// reference resolved against base (section 5.2.2, strict: "http:g" stays "http:g"); the base's
// fragment is never taken.
std::string ResolveUrl(std::string_view base, std::string_view reference);

// The scheme before the link's first ":", as written, when the text before it is one (a letter,
// then letters, digits, "+", "-" or "."); nullopt for a relative link.
std::optional<std::string_view> SchemeOf(std::string_view link);

// The scheme of an address in lower case: a letter, then letters, digits, "+", "-" or ".",
// before the first ":"; empty when the text has none.
std::string UrlScheme(std::string_view url);

// One round of percent escapes undone; an escape without two hex digits stays as written.
std::string PercentDecoded(std::string_view text);

// Whether url is a file: address (the scheme in any letter case).
bool IsFileAddress(std::string_view url);

// The path a file: address names: "file:///x", "file://localhost/x" and "file:/x" are /x, the
// query and fragment left out, the percent escapes decoded; none for another host, an empty
// path or an escaped NUL.
std::optional<std::string> FileAddressPath(std::string_view url);

// FileAddressPath's path where paths begin with a drive: "file:///C:/x" names C:/x.
std::optional<std::string> DriveFileAddressPath(std::string_view url);

} // namespace pelmora
