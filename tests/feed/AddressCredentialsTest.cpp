// Credentials in an address: read for a Basic login, percent-decoded; sent to one server only;
// their password hidden in every text that shows an address.
#include "feed/AddressCredentials.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelmora {
namespace {

struct TCredentialsCase {
    const char* Name;
    const char* Url;
    std::optional<TAddressCredentials> Credentials;
    const char* Authorization; // when credentials
};

class AddressCredentialsRead : public ::testing::TestWithParam<TCredentialsCase> {};

TEST_P(AddressCredentialsRead, AreDecodedForABasicLogin)
{
    const std::optional<TAddressCredentials> read = AddressCredentials(GetParam().Url);
    ASSERT_EQ(read.has_value(), GetParam().Credentials.has_value());
    if (!read)
        return;
    EXPECT_EQ(read->User, GetParam().Credentials->User);
    EXPECT_EQ(read->Password, GetParam().Credentials->Password);
    EXPECT_EQ(BasicAuthorization(*read), GetParam().Authorization);
}

const TCredentialsCase kCredentialsCases[] = {
    // RFC 7617's own example.
    {"Plain", "http://Aladdin:open%20sesame@example.org/feed",
     TAddressCredentials{"Aladdin", "open sesame"}, "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
    {"EscapedColonAndAt", "https://us%3Aer:p%40ss:w@host:8443/x?q",
     TAddressCredentials{"us:er", "p@ss:w"}, "Basic dXM6ZXI6cEBzczp3"},
    {"UserOnly", "http://user@host/", TAddressCredentials{"user", ""}, "Basic dXNlcjo="},
    {"Utf8Password", "http://jan:%C5%BEluv@host/", TAddressCredentials{"jan", "\xC5\xBEluv"},
     "Basic amFuOsW+bHV2"},
    {"None", "http://host:80/feed", std::nullopt, ""},
    {"AtInThePathOnly", "http://host/mail@x", std::nullopt, ""},
    {"NoAuthority", "mailto:user:x@example.org", std::nullopt, ""},
};

INSTANTIATE_TEST_SUITE_P(Addresses, AddressCredentialsRead, ::testing::ValuesIn(kCredentialsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct THideCase {
    const char* Name;
    const char* Text;
    const char* Shown;
};

class PasswordsHidden : public ::testing::TestWithParam<THideCase> {};

TEST_P(PasswordsHidden, AsThreeStars)
{
    EXPECT_EQ(HidePasswords(GetParam().Text), GetParam().Shown);
}

const THideCase kHideCases[] = {
    {"Address", "https://user:secret@host/feed", "https://user:***@host/feed"},
    {"WithPort", "http://u:p@127.0.0.1:8080/", "http://u:***@127.0.0.1:8080/"},
    {"AtInPassword", "http://u:a@b@host/x", "http://u:***@host/x"},
    {"InASentence", "a redirect to http://a:b@x/ is refused, then ftp://c:d@y",
     "a redirect to http://a:***@x/ is refused, then ftp://c:***@y"},
    {"UserOnlyStays", "http://user@host/", "http://user@host/"},
    {"PortOnlyStays", "http://host:8080/a@b", "http://host:8080/a@b"},
    {"NoAddress", "Server odpověděl: 401", "Server odpověděl: 401"},
};

INSTANTIATE_TEST_SUITE_P(Texts, PasswordsHidden, ::testing::ValuesIn(kHideCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TServerCase {
    const char* Name;
    const char* A;
    const char* B;
    bool Same;
};

class ServerOfAddress : public ::testing::TestWithParam<TServerCase> {};

TEST_P(ServerOfAddress, IsSchemeHostAndPort)
{
    EXPECT_EQ(SameServer(GetParam().A, GetParam().B), GetParam().Same);
}

const TServerCase kServerCases[] = {
    {"OtherPath", "http://u:p@Host/a", "http://host/b?c", true},
    {"DefaultPortWritten", "https://host/a", "https://host:443/b", true},
    {"OtherHost", "http://u:p@host/a", "http://other/a", false},
    {"OtherPort", "http://host:8080/a", "http://host:8081/a", false},
    {"OtherScheme", "https://host/a", "http://host/a", false},
    {"Ipv6", "http://[::1]:80/a", "http://[::1]/b", true},
};

INSTANTIATE_TEST_SUITE_P(Pairs, ServerOfAddress, ::testing::ValuesIn(kServerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
