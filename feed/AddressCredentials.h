// The user name and password an address may carry ("http://user:password@host/"): read for a
// server's Basic login, and hidden wherever an address is shown or logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The credentials of an address's authority, percent-decoded.
struct TAddressCredentials {
    std::string User;
    std::string Password;
    friend bool operator==(const TAddressCredentials&, const TAddressCredentials&) = default;
};

// The credentials in url's authority; none when it has no "@" there. A user without ":" has
// an empty password.
std::optional<TAddressCredentials> AddressCredentials(std::string_view url);

// The value of an Authorization header for a Basic login: "Basic " and the Base64 of
// "user:password".
std::string BasicAuthorization(const TAddressCredentials& credentials);

// Whether a and b reach the same server: the same scheme, host (letter case ignored) and port
// (a scheme's default port counting as written). Credentials go to no other.
bool SameServer(std::string_view a, std::string_view b);

// text with every password of an address in it ("scheme://user:password@") shown as "***":
// what the status bar, a message or a log may show.
std::string HidePasswords(std::string_view text);

} // namespace pelmora
