// A web page's feeds and an address's password over any bytes, checked against what they
// promise: every feed found is an absolute http or https address of a page on the net, once,
// without blanks a browser drops; and a password written in an address never survives
// HidePasswords, which changes nothing a second time.
#include "feed/AddressCredentials.h"
#include "feed/PageFeeds.h"
#include "fuzz/FuzzSupport.h"

#include <set>
#include <string>

namespace {

using namespace pelmora;

void CheckPageFeeds(const std::string& bytes)
{
    static_cast<void>(IsHtmlPage("text/html", bytes));
    std::set<std::string> seen;
    for (const TPageFeed& feed : PageFeeds(bytes, "http://example.org:8080/blog/", "text/html")) {
        if (!feed.Address.starts_with("http://") && !feed.Address.starts_with("https://"))
            fuzz::Fail("a page on the net leads to http and https only");
        if (feed.Address.find_first_of("\t\r\n") != std::string::npos)
            fuzz::Fail("an address keeps no tab or line break");
        if (!seen.insert(feed.Address).second)
            fuzz::Fail("each address once");
    }
}

void CheckPassword(const std::string& bytes)
{
    // The bytes as a password in an address, as the status bar or a log might show it.
    std::string password;
    for (const char c : bytes)
        if (c != '@' && c != '/' && c != '?' && c != '#' && c != ' ' && c != '\t' && c != '\r'
            && c != '\n' && c != '"' && c != '\'' && c != '<' && c != '>')
            password.push_back(c);
    if (password.empty())
        return;
    const std::string text = "fetching https://user:" + password + "@host/feed failed";
    const std::string hidden = HidePasswords(text);
    if (hidden != "fetching https://user:***@host/feed failed")
        fuzz::Fail("the password never shows");
    if (HidePasswords(hidden) != hidden)
        fuzz::Fail("hiding twice changes nothing");
    if (HidePasswords(bytes) != HidePasswords(HidePasswords(bytes)))
        fuzz::Fail("hiding any text twice changes nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzz::BytesOf(data, size);
    CheckPageFeeds(bytes);
    CheckPassword(bytes);
    return 0;
}
