// What the program is started with: the feed link among its arguments, and the address that
// the link stands for (feed: links and local paths turned into addresses that are fetched).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// The first argument that is no option (does not start with "-"); an argument "--" ends the
// options, so the one after it is taken as it is. Later arguments are ignored; none at all
// gives nothing.
std::optional<std::string> StartLink(const std::vector<std::string>& arguments);

// The address a link stands for: "feed://x" is "http://x", "feed:http://x" and
// "feed:https://x" are the address after "feed:" (the scheme in any letter case), and
// "feed:host/x" (a host, perhaps with a port, right after the colon) is read as
// "feed://host/x"; a local path, one without a scheme, is a file:// address (relative to
// workingFolder, the bytes outside a path's safe set percent-encoded); every other link is its
// own address.
std::string AddressFromLink(std::string_view link, const std::string& workingFolder);

// The address typed into the address box: the blanks (bytes 0 to 32) around it dropped; an
// absolute local path, or one starting with "~/" (in homeFolder; kept as typed when that is
// empty), becomes a file:// address as AddressFromLink makes it; a feed: link is turned as
// AddressFromLink turns it; anything else stays as typed, a relative name among them, which
// is more likely a host without its scheme than a file.
std::string AddressFromTyped(std::string_view typed, const std::string& homeFolder);

} // namespace pelmora
