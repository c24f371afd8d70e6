#include "feed/StartLink.h"

#include "feed/Url.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace pelmora {

namespace {

// A scheme (SchemeOf) of more than one letter: one letter is a Windows drive ("C:\feeds").
bool HasScheme(std::string_view link)
{
    const std::optional<std::string_view> scheme = SchemeOf(link);
    return scheme && scheme->size() > 1;
}

// What follows "feed:" when it is a host, as in "feed:example.org/rss": it starts as a host
// name or an IPv6 literal does, and it has no scheme of its own, unless what looks like one is
// a host followed by a port ("example.org:8080/rss").
bool StartsWithHost(std::string_view rest)
{
    if (rest.empty() || !(IsAsciiLetter(rest[0]) || IsAsciiDigit(rest[0]) || rest[0] == '['))
        return false;
    if (!HasScheme(rest))
        return true;
    const size_t colon = rest.find(':');
    const size_t end = std::min(rest.find('/', colon), rest.size());
    if (end == colon + 1)
        return false;
    for (size_t i = colon + 1; i < end; ++i)
        if (!IsAsciiDigit(rest[i]))
            return false;
    return true;
}

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// The bytes a file:// path keeps as they are: unreserved ones, "/" and the sub-delimiters.
bool KeptInPath(unsigned char c)
{
    if (IsAsciiLetter(char(c)) || IsAsciiDigit(char(c)))
        return true;
    return std::string_view("-._~/!$&'()*+,;=:@").find(char(c)) != std::string_view::npos;
}

// A path from UTF-8 bytes, on every system.
std::filesystem::path Utf8Path(std::string_view text)
{
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string FileAddress(std::string_view path, const std::string& workingFolder)
{
    // UTF-8 on every system, and "/" between the parts, as an address has them.
    const auto utf8 = Utf8Path;
    std::filesystem::path full = utf8(path);
    if (full.is_relative())
        full = utf8(workingFolder) / full;
    const std::u8string generic = full.lexically_normal().generic_u8string();
    static constexpr char kHex[] = "0123456789ABCDEF";
    // A Windows drive ("C:/feeds") begins the address's path after a "/" of its own.
    const bool drive =
        generic.size() >= 2 && IsAsciiLetter(char(generic[0])) && generic[1] == u8':';
    std::string address = drive ? "file:///" : "file://";
    for (const char8_t c : generic) {
        if (KeptInPath(c)) {
            address += char(c);
        } else {
            address += '%';
            address += kHex[c >> 4];
            address += kHex[c & 0x0F];
        }
    }
    return address;
}

} // namespace

std::optional<std::string> StartLink(const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--")
            return i + 1 < arguments.size() ? std::optional(arguments[i + 1]) : std::nullopt;
        if (!arguments[i].empty() && arguments[i][0] != '-')
            return arguments[i];
    }
    return std::nullopt;
}

std::string AddressFromLink(std::string_view link, const std::string& workingFolder)
{
    if (StartsWithAsciiText(link, "feed:")) {
        const std::string_view rest = link.substr(5);
        if (rest.substr(0, 2) == "//")
            return "http:" + std::string(rest);
        if (StartsWithAsciiText(rest, "http://") || StartsWithAsciiText(rest, "https://"))
            return std::string(rest);
        if (StartsWithHost(rest))
            return "http://" + std::string(rest);
        return std::string(link);
    }
    if (!HasScheme(link) && !link.empty())
        return FileAddress(link, workingFolder);
    return std::string(link);
}

std::string AddressFromTyped(std::string_view typed, const std::string& homeFolder)
{
    const std::string_view address = TrimmedBy(typed, IsBlank);
    if (address.substr(0, 2) == "~/") {
        if (homeFolder.empty())
            return std::string(address);
        return FileAddress(address.substr(2), homeFolder);
    }
    if (Utf8Path(address).is_absolute() || StartsWithAsciiText(address, "feed:"))
        return AddressFromLink(address, homeFolder);
    return std::string(address);
}

} // namespace pelmora
