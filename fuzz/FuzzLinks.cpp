// The link rule and the start link over any bytes, checked against what they promise: every
// refusal says why, an opened link is a web or mail link without blanks, a mail link that opens
// stops opening once a field to attach or insert a file is added (however it is spelled),
// the status bar never shows an invisible character, and a path given at start becomes a
// file: address that names that path.
#include "app/behaviour/LinkRule.h"
#include "feed/StartLink.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pelmora;

const std::string kRefused = "Odkaz nelze otevřít: ";
constexpr std::string_view kHex = "0123456789ABCDEF";

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool StartsCaseless(std::string_view text, std::string_view lower)
{
    if (text.size() < lower.size())
        return false;
    for (size_t i = 0; i < lower.size(); ++i)
        if (Lower(text[i]) != lower[i])
            return false;
    return true;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The text before the first ":" when it is a scheme (a letter, then scheme characters).
std::optional<std::string> SchemeBeforeColon(std::string_view link)
{
    const size_t colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsLetter(link[0]))
        return std::nullopt;
    std::string scheme;
    for (const char c : link.substr(0, colon)) {
        if (!IsSchemeChar(c))
            return std::nullopt;
        scheme += Lower(c);
    }
    return scheme;
}

// The code point at text[at] by UTF-8's rules (shortest form, no surrogates), or nothing.
std::optional<char32_t> ValidCodePoint(std::string_view text, size_t at, size_t& length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    length = 1;
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead;
    const size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || lead > 0xF4 || text.size() - at <= extra)
        return std::nullopt;
    char32_t c = lead & (0x3F >> extra);
    for (size_t i = 1; i <= extra; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    length = extra + 1;
    return c;
}

// Whether text holds a code point that the status bar must name instead of drawing.
bool HoldsShownCodePoint(std::string_view text)
{
    for (size_t at = 0, length = 0; at < text.size(); at += length) {
        const std::optional<char32_t> c = ValidCodePoint(text, at, length);
        if (c && IsShownAsCodePoint(*c))
            return true;
    }
    return false;
}

// The name spelled as a mail program would still read it, each letter as the seed picks:
// as it is, in capitals, percent-encoded once or twice.
std::string Disguised(std::string_view name, std::string_view seed)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const unsigned pick = seed.empty() ? 0 : static_cast<unsigned char>(seed[i % seed.size()]);
        const std::string escape = {kHex[c >> 4], kHex[c & 0x0F]};
        switch ((pick + i) % 5) {
        case 0:
            out += char(c);
            break;
        case 1:
            out += char(c - 'a' + 'A');
            break;
        case 2:
            out += "%" + escape;
            break;
        case 3:
            out += {'%', Lower(escape[0]), Lower(escape[1])};
            break;
        default:
            out += "%25" + escape;
            break;
        }
    }
    return out;
}

void CheckLink(const std::string& link)
{
    const TLinkVerdict verdict = JudgeLink(link);
    const std::string text = RefusalText(verdict);
    if (IsOpenableLink(link) != (verdict.Refusal == TLinkRefusal::None))
        fuzz::Fail("IsOpenableLink disagrees with JudgeLink");
    if ((verdict.Refusal == TLinkRefusal::None) != text.empty())
        fuzz::Fail("a refusal without a reason, or a reason without a refusal");
    if (!text.empty() && text.rfind(kRefused, 0) != 0)
        fuzz::Fail("a reason not in the form \"Odkaz nelze otevřít: ...\"");
    if (HoldsShownCodePoint(text) || HoldsShownCodePoint(ShownLink(link)))
        fuzz::Fail("the status bar shows an invisible character as it is");
    if (!HoldsShownCodePoint(link) && ShownLink(link) != link)
        fuzz::Fail("a link without invisible characters is shown changed");

    if ((verdict.Refusal == TLinkRefusal::Empty) != link.empty())
        fuzz::Fail("only the empty link is refused as empty");
    if (!link.empty() && (verdict.Refusal == TLinkRefusal::TooLong) != (link.size() > 8192))
        fuzz::Fail("the length limit is not 8192 bytes");
    const std::optional<std::string> scheme = SchemeBeforeColon(link);
    if (verdict.Refusal == TLinkRefusal::Relative && scheme)
        fuzz::Fail("a link with a scheme refused as relative");
    if (verdict.Refusal == TLinkRefusal::Scheme) {
        if (!scheme || *scheme != verdict.Scheme || *scheme == "http" || *scheme == "https"
            || *scheme == "mailto")
            fuzz::Fail("a scheme refused that is not the link's or is allowed");
        if (text != kRefused + "nepovolený druh adresy (" + *scheme + ")")
            fuzz::Fail("the refused scheme is not named");
    }
    if (verdict.Refusal == TLinkRefusal::MailAttachment && scheme != "mailto")
        fuzz::Fail("an attachment refused in a link that is no mail link");
    if (verdict.Refusal != TLinkRefusal::None)
        return;

    if (!scheme || (*scheme != "http" && *scheme != "https" && *scheme != "mailto"))
        fuzz::Fail("a link opens that is no web or mail link");
    for (const char c : link)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            fuzz::Fail("a link with a control character or a blank opens");
    // A field after another "?" is a field of its own; an ordinary one changes nothing.
    const std::string withSubject = link + "?subject=x";
    if (withSubject.size() <= kMaxOpenLinkBytes && !IsOpenableLink(withSubject))
        fuzz::Fail("an ordinary field stops a link from opening");
    if (*scheme != "mailto")
        return;
    for (const std::string_view name : {"attach", "attachment", "insert"}) {
        const std::string withFile = link + "?" + Disguised(name, link) + "=/etc/passwd";
        if (withFile.size() <= kMaxOpenLinkBytes
            && JudgeLink(withFile).Refusal != TLinkRefusal::MailAttachment)
            fuzz::Fail("a mail link with a field naming a file to take along opens");
    }
}

int HexDigit(char c)
{
    const size_t at = kHex.find(c);
    return at == std::string_view::npos ? -1 : int(at);
}

// A lexically normal absolute path: "/" and names that are neither "." nor "..".
bool IsNormalAbsolutePath(std::string_view path)
{
    if (path.size() < 2 || path[0] != '/' || path.back() == '/')
        return false;
    for (size_t start = 1; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        start = end + 1;
    }
    return true;
}

const std::string kWorkingFolder = "/home/reader/feeds";

void CheckStartAddress(const std::string& link)
{
    const std::string address = AddressFromLink(link, kWorkingFolder);
    if (StartsCaseless(link, "feed:")) {
        const std::string rest = link.substr(5);
        const bool web = StartsCaseless(rest, "http://") || StartsCaseless(rest, "https://");
        if (rest.rfind("//", 0) == 0 || web) {
            if (address != (web ? rest : "http:" + rest))
                fuzz::Fail("a feed: link is not the address it stands for");
            return;
        }
        // Anything else is a host written without "//" ("feed:example.org/rss"), or is kept.
        if (address != link && address != "http://" + rest)
            fuzz::Fail("a feed: link is neither kept nor read as a host's address");
        const size_t colon = rest.find(':');
        const bool plainHost = !rest.empty() && std::isalnum(static_cast<unsigned char>(rest[0]))
                               && (colon == std::string::npos || rest.find('/') < colon);
        if (plainHost && address != "http://" + rest)
            fuzz::Fail("a feed: link naming a host is not that host's address");
        return;
    }
    const std::optional<std::string> scheme = SchemeBeforeColon(link);
    // One letter before the colon is a Windows drive, so a path.
    if (link.empty() || (scheme && scheme->size() > 1)) {
        if (address != link)
            fuzz::Fail("a link with a scheme is not its own address");
        return;
    }
    if (address.rfind("file:///", 0) != 0)
        fuzz::Fail("the start address of a path is no file: address");
    std::string path;
    for (size_t i = 7; i < address.size(); ++i) {
        const char c = address[i];
        if (c == '%') {
            if (i + 2 >= address.size() || HexDigit(address[i + 1]) < 0
                || HexDigit(address[i + 2]) < 0)
                fuzz::Fail("a file: address with a broken escape");
            path += char(HexDigit(address[i + 1]) * 16 + HexDigit(address[i + 2]));
            i += 2;
        } else if (IsLetter(c) || (c >= '0' && c <= '9')
                   || std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos) {
            path += c;
        } else {
            fuzz::Fail("a file: address with a byte that should be escaped");
        }
    }
    if (IsNormalAbsolutePath(link) && path != link)
        fuzz::Fail("the file: address of an absolute path names another path");
    const std::string inFolder = kWorkingFolder + "/" + link;
    if (link[0] != '/' && IsNormalAbsolutePath(inFolder) && path != inFolder)
        fuzz::Fail("the file: address of a relative path is not in the working folder");
}

// The arguments the program would be started with: the bytes cut at line breaks.
std::vector<std::string> Arguments(const std::string& bytes)
{
    std::vector<std::string> arguments;
    for (size_t start = 0; start <= bytes.size() && arguments.size() < 8;) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

void CheckStartLink(const std::vector<std::string>& arguments)
{
    const std::optional<std::string> link = StartLink(arguments);
    std::optional<std::string> expected;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") {
            if (i + 1 < arguments.size())
                expected = arguments[i + 1];
            break;
        }
        if (!arguments[i].empty() && arguments[i][0] != '-') {
            expected = arguments[i];
            break;
        }
    }
    if (link != expected)
        fuzz::Fail("the start link is not the first argument that is no option");
    for (const std::string& argument : arguments)
        CheckStartAddress(argument);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzz::BytesOf(data, size);
    CheckLink(bytes);
    const std::vector<std::string> arguments = Arguments(bytes);
    for (const std::string& argument : arguments)
        CheckLink(argument);
    CheckStartLink(arguments);
    return 0;
}
