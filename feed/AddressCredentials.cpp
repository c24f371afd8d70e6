#include "feed/AddressCredentials.h"

#include "feed/AsciiText.h"
#include "feed/Url.h"

namespace pelmora {

namespace {

// The host and port of an authority, without its credentials: the host in lower case, the
// port empty when none is written.
struct THostPort {
    std::string Host;
    std::string Port;
};

THostPort HostPort(std::string_view authority)
{
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    THostPort result;
    // An IPv6 literal holds colons of its own.
    const size_t close = authority.starts_with('[') ? authority.find(']') : 0;
    const size_t colon =
        authority.find(':', close == std::string_view::npos ? authority.size() : close);
    result.Host = AsciiLowered(authority.substr(0, colon));
    if (colon != std::string_view::npos)
        result.Port = std::string(authority.substr(colon + 1));
    return result;
}

std::string DefaultPort(std::string_view scheme)
{
    if (scheme == "http")
        return "80";
    if (scheme == "https")
        return "443";
    return {};
}

bool EndsAuthority(char c)
{
    return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n'
           || c == '"' || c == '\'' || c == '<' || c == '>';
}

} // namespace

std::optional<TAddressCredentials> AddressCredentials(std::string_view url)
{
    const TUrlParts parts = SplitUrl(url);
    if (!parts.Authority)
        return std::nullopt;
    const std::string_view authority = *parts.Authority;
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view userInfo = authority.substr(0, at);
    const size_t colon = userInfo.find(':');
    TAddressCredentials credentials;
    credentials.User = PercentDecoded(userInfo.substr(0, colon));
    if (colon != std::string_view::npos)
        credentials.Password = PercentDecoded(userInfo.substr(colon + 1));
    return credentials;
}

std::string BasicAuthorization(const TAddressCredentials& credentials)
{
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string plain = credentials.User + ":" + credentials.Password;
    std::string out = "Basic ";
    for (size_t i = 0; i < plain.size(); i += 3) {
        const size_t left = plain.size() - i;
        const unsigned bits = unsigned(static_cast<unsigned char>(plain[i])) << 16
                              | (left > 1 ? unsigned(static_cast<unsigned char>(plain[i + 1])) << 8
                                          : 0u)
                              | (left > 2 ? unsigned(static_cast<unsigned char>(plain[i + 2]))
                                          : 0u);
        out.push_back(kDigits[(bits >> 18) & 63]);
        out.push_back(kDigits[(bits >> 12) & 63]);
        out.push_back(left > 1 ? kDigits[(bits >> 6) & 63] : '=');
        out.push_back(left > 2 ? kDigits[bits & 63] : '=');
    }
    return out;
}

bool SameServer(std::string_view a, std::string_view b)
{
    const TUrlParts first = SplitUrl(a);
    const TUrlParts second = SplitUrl(b);
    if (!first.Authority || !second.Authority)
        return false;
    const std::string scheme = UrlScheme(a);
    if (scheme != UrlScheme(b))
        return false;
    THostPort one = HostPort(*first.Authority);
    THostPort two = HostPort(*second.Authority);
    if (one.Port.empty())
        one.Port = DefaultPort(scheme);
    if (two.Port.empty())
        two.Port = DefaultPort(scheme);
    return one.Host == two.Host && one.Port == two.Port;
}

std::string HidePasswords(std::string_view text)
{
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t slashes = text.find("://", pos);
        if (slashes == std::string_view::npos)
            break;
        const size_t start = slashes + 3;
        size_t end = start;
        while (end < text.size() && !EndsAuthority(text[end]))
            ++end;
        const std::string_view authority = text.substr(start, end - start);
        const size_t at = authority.rfind('@');
        const size_t colon = authority.find(':');
        out.append(text.substr(pos, start - pos));
        if (at != std::string_view::npos && colon < at) {
            out.append(authority.substr(0, colon + 1));
            out.append("***");
            out.append(authority.substr(at));
        } else {
            out.append(authority);
        }
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace pelmora
