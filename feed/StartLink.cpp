#include "feed/StartLink.h"

#include <filesystem>

namespace pelmora {

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != prefix[i])
            return false;
    return true;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
bool HasScheme(std::string_view link)
{
    if (link.empty() || !IsAsciiLetter(link[0]))
        return false;
    for (size_t i = 1; i < link.size(); ++i) {
        const char c = link[i];
        // One letter before the colon is a Windows drive ("C:\feeds"), never a scheme.
        if (c == ':')
            return i > 1;
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// The bytes a file:// path keeps as they are: unreserved ones, "/" and the sub-delimiters.
bool KeptInPath(unsigned char c)
{
    if (IsAsciiLetter(char(c)) || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-._~/!$&'()*+,;=:@").find(char(c)) != std::string_view::npos;
}

std::string FileAddress(std::string_view path, const std::string& workingFolder)
{
    // UTF-8 on every system, and "/" between the parts, as an address has them.
    const auto utf8 = [](std::string_view text) {
        return std::filesystem::path(
            std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
    };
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
    if (StartsWithIgnoringCase(link, "feed:")) {
        const std::string_view rest = link.substr(5);
        if (rest.substr(0, 2) == "//")
            return "http:" + std::string(rest);
        if (StartsWithIgnoringCase(rest, "http://") || StartsWithIgnoringCase(rest, "https://"))
            return std::string(rest);
        return std::string(link);
    }
    if (!HasScheme(link) && !link.empty())
        return FileAddress(link, workingFolder);
    return std::string(link);
}

} // namespace pelmora
