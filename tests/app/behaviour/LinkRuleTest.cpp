// Which links open, why the others do not, and how the status bar shows a link.
#include "app/behaviour/LinkRule.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora {
namespace {

struct TLinkCase {
    const char* Name;
    std::string Link;
    TLinkRefusal Refusal;
    std::string Scheme = {}; // the refused scheme
};

void PrintTo(const TLinkCase& link, std::ostream* out)
{
    *out << link.Name;
}

class OpenableLinkTest : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(OpenableLinkTest, OnlyWebAndMailLinksWithoutAnAttachmentOpen)
{
    const TLinkVerdict verdict = JudgeLink(GetParam().Link);
    EXPECT_EQ(verdict.Refusal, GetParam().Refusal);
    EXPECT_EQ(verdict.Scheme, GetParam().Scheme);
    EXPECT_EQ(IsOpenableLink(GetParam().Link), GetParam().Refusal == TLinkRefusal::None);
}

const std::string kWeb = "https://example.org/";
const std::string kMail = "mailto:editors@example.org";

constexpr TLinkRefusal kOpens = TLinkRefusal::None;
constexpr TLinkRefusal kAttachment = TLinkRefusal::MailAttachment;

// Escapes nested one level deeper than the link rule undoes.
std::string NestedPastReason()
{
    std::string nested = "%";
    for (int i = 0; i < 19; ++i)
        nested += "25";
    return nested;
}

INSTANTIATE_TEST_SUITE_P(
    Links, OpenableLinkTest,
    ::testing::Values(
        TLinkCase{"Http", "http://example.org/feed?a=1&b=2#top", kOpens},
        TLinkCase{"HttpsInCapitals", "HTTPS://EXAMPLE.ORG/NEWS", kOpens},
        TLinkCase{"MailtoInMixedCase", "MailTo:editors@example.org", kOpens},
        TLinkCase{"LettersBeyondAscii", kWeb + "zprávy/žluťoučký", kOpens},
        TLinkCase{"ExactlyTheLimit", kWeb + std::string(8192 - kWeb.size(), 'a'), kOpens},
        TLinkCase{"OneByteOver", kWeb + std::string(8193 - kWeb.size(), 'a'),
                  TLinkRefusal::TooLong},
        TLinkCase{"Empty", "", TLinkRefusal::Empty},
        TLinkCase{"File", "file:///etc/passwd", TLinkRefusal::Scheme, "file"},
        TLinkCase{"LocalPath", "/usr/share/applications/xterm.desktop", TLinkRefusal::Relative},
        TLinkCase{"RelativeName", "evil.desktop", TLinkRefusal::Relative},
        TLinkCase{"ColonInThePath", "./a:b", TLinkRefusal::Relative},
        TLinkCase{"DigitFirst", "1http://example.org/", TLinkRefusal::Relative},
        TLinkCase{"Javascript", "javascript:alert(1)", TLinkRefusal::Scheme, "javascript"},
        TLinkCase{"SchemeInCapitals", "JavaScript:alert(1)", TLinkRefusal::Scheme,
                  "javascript"},
        TLinkCase{"SchemeWithPlusDotHyphen", "x-a.b+c:d", TLinkRefusal::Scheme, "x-a.b+c"},
        TLinkCase{"SchemeAsPrefix", "httpx://example.org/", TLinkRefusal::Scheme, "httpx"},
        TLinkCase{"ColonFirst", ":http://example.org/", TLinkRefusal::Relative},
        // A letter that folds to "s" outside ASCII makes no scheme at all.
        TLinkCase{"LongSInTheScheme", "http\xC5\xBF://example.org/", TLinkRefusal::Relative},
        TLinkCase{"FormatCharacterFirst", "\xEF\xBB\xBF" + kWeb, TLinkRefusal::Relative},
        TLinkCase{"LeadingBlank", " " + kWeb, TLinkRefusal::ControlOrBlank},
        TLinkCase{"Tab", kWeb + "\ta", TLinkRefusal::ControlOrBlank},
        TLinkCase{"Nul", kWeb + std::string(1, '\0') + "x", TLinkRefusal::ControlOrBlank},
        TLinkCase{"Del", kWeb + "\x7F", TLinkRefusal::ControlOrBlank},
        TLinkCase{"C1Control", kWeb + "\xC2\x85", TLinkRefusal::ControlOrBlank},
        TLinkCase{"NoBreakSpace", kWeb + "\xC2\xA0", TLinkRefusal::ControlOrBlank},
        TLinkCase{"IdeographicSpace", kWeb + "\xE3\x80\x80", TLinkRefusal::ControlOrBlank},
        TLinkCase{"LineSeparator", kWeb + "\xE2\x80\xA8", TLinkRefusal::ControlOrBlank},
        TLinkCase{"BlankInAJavascriptLink", "javascript:a b", TLinkRefusal::ControlOrBlank},
        // A byte that is no UTF-8 is a replacement character, which is neither.
        TLinkCase{"StrayByte", kWeb + "\xFF", kOpens},
        TLinkCase{"CutSequence", kWeb + "\xE2\x80", kOpens},
        TLinkCase{"FormatCharactersAreShownNotRefused", kWeb + "\xE2\x80\xAE", kOpens},
        // Mail programs' names for a file to take along: "attach", "attachment" (attached),
        // "insert" (put into the body); in any case, encoding and separator.
        TLinkCase{"Attach", kMail + "?attach=/etc/passwd", kAttachment},
        TLinkCase{"Attachment", kMail + "?attachment=/etc/passwd", kAttachment},
        TLinkCase{"Insert", kMail + "?insert=/etc/passwd", kAttachment},
        TLinkCase{"InsertInCapitals", kMail + "?INSERT=~/.ssh/id_rsa", kAttachment},
        TLinkCase{"InsertInMixedCase", kMail + "?subject=a&InSeRt=/etc/passwd", kAttachment},
        TLinkCase{"AttachmentAfterBody", kMail + "?body=x&ATTACHMENT=/etc/passwd", kAttachment},
        TLinkCase{"NamePercentEncoded", kMail + "?%61ttach=/etc/passwd", kAttachment},
        TLinkCase{"InsertPercentEncoded", kMail + "?%69nsert=/etc/passwd", kAttachment},
        TLinkCase{"InsertEveryLetterEncoded", kMail + "?%69%6E%73%65%72%74=/etc/passwd",
                  kAttachment},
        TLinkCase{"InsertLowerCaseHex", kMail + "?%69n%73ert=/etc/passwd", kAttachment},
        TLinkCase{"NameEncodedTwice", kMail + "?subject=a&%2561TTACH=/etc/passwd", kAttachment},
        TLinkCase{"InsertEncodedTwice", kMail + "?%2569nsert=/etc/passwd", kAttachment},
        TLinkCase{"QuestionMarkEncoded", kMail + "%3Fattach=/etc/passwd", kAttachment},
        TLinkCase{"AmpersandEncoded", kMail + "?subject=a%26insert=/etc/passwd", kAttachment},
        TLinkCase{"SemicolonBetweenFields", kMail + "?subject=a;attach=~/.ssh/id_rsa",
                  kAttachment},
        TLinkCase{"SemicolonBeforeInsert", kMail + "?subject=a;insert=/etc/passwd", kAttachment},
        TLinkCase{"RepeatedQuestionMarks", kMail + "??subject=a?insert=/etc/passwd",
                  kAttachment},
        TLinkCase{"InsertAfterEmptyFields", kMail + "?&&;insert=/etc/passwd", kAttachment},
        TLinkCase{"InsertInTheFragment", kMail + "#x?insert=/etc/passwd", kAttachment},
        TLinkCase{"InsertWithABlankEncoded", kMail + "?%20insert=/etc/passwd", kAttachment},
        TLinkCase{"InsertWithoutAnAddress", "MAILTO:?Insert=/etc/shadow", kAttachment},
        // Names that a Unicode case-insensitive comparison reads as the ASCII ones.
        TLinkCase{"InsertWithDotlessI", kMail + "?\xC4\xB1nsert=/etc/passwd", kAttachment},
        TLinkCase{"InsertWithDottedCapitalI", kMail + "?\xC4\xB0NSERT=/etc/passwd",
                  kAttachment},
        TLinkCase{"InsertWithLongSEncoded", kMail + "?in%C5%BFert=/etc/passwd", kAttachment},
        TLinkCase{"EscapesNestedPastReason", kMail + "?" + NestedPastReason()
                                                 + "61ttach=/etc/passwd", kAttachment},
        TLinkCase{"EscapeCutAtTheEnd", kMail + "?subject=%6", kOpens},
        TLinkCase{"AttachWithoutAValue", kMail + "?attach", kAttachment},
        TLinkCase{"InsertWithoutAValue", kMail + "?subject=a&insert", kAttachment},
        TLinkCase{"AttachAsTheAddress", "mailto:attach@example.org", kOpens},
        TLinkCase{"InsertAsTheAddress", "mailto:insert@example.org?subject=insert", kOpens},
        TLinkCase{"AttachInValues", kMail + "?subject=attach%3D1&body=attachment", kOpens},
        TLinkCase{"InsertInValues", kMail + "?subject=insert&body=insert%3D/etc/passwd",
                  kOpens},
        TLinkCase{"UsualFields", kMail + "?cc=a@example.org&bcc=b@example.org&subject=Hi"
                                         "&body=Dobr%C3%BD%20den&in-reply-to=%3Cx@y%3E",
                  kOpens},
        TLinkCase{"AttachFieldOfAWebLink", kWeb + "?attach=/etc/passwd", kOpens},
        TLinkCase{"InsertFieldOfAWebLink", kWeb + "?insert=/etc/passwd", kOpens}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TRefusalCase {
    const char* Name;
    TLinkVerdict Verdict;
    const char* Text;
};

void PrintTo(const TRefusalCase& refusal, std::ostream* out)
{
    *out << refusal.Name;
}

class RefusalTextTest : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(RefusalTextTest, EachRefusalSaysWhyInCzech)
{
    EXPECT_EQ(RefusalText(GetParam().Verdict), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTextTest,
    ::testing::Values(
        TRefusalCase{"Opens", {TLinkRefusal::None, {}}, ""},
        TRefusalCase{"Empty", {TLinkRefusal::Empty, {}},
                     "Odkaz nelze otevřít: prázdná adresa"},
        TRefusalCase{"TooLong", {TLinkRefusal::TooLong, {}},
                     "Odkaz nelze otevřít: příliš dlouhá adresa"},
        TRefusalCase{"ControlOrBlank", {TLinkRefusal::ControlOrBlank, {}},
                     "Odkaz nelze otevřít: adresa obsahuje mezery nebo řídicí znaky"},
        TRefusalCase{"Relative", {TLinkRefusal::Relative, {}},
                     "Odkaz nelze otevřít: relativní adresa"},
        TRefusalCase{"Javascript", {TLinkRefusal::Scheme, "javascript"},
                     "Odkaz nelze otevřít: nepovolený druh adresy (javascript)"},
        TRefusalCase{"File", {TLinkRefusal::Scheme, "file"},
                     "Odkaz nelze otevřít: nepovolený druh adresy (file)"},
        TRefusalCase{"MailAttachment", {TLinkRefusal::MailAttachment, {}},
                     "Odkaz nelze otevřít: e-mail s přílohou"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TShownCase {
    const char* Name;
    std::string Link;
    std::string Shown;
};

void PrintTo(const TShownCase& shown, std::ostream* out)
{
    *out << shown.Name;
}

class ShownLinkTest : public ::testing::TestWithParam<TShownCase> {};

TEST_P(ShownLinkTest, InvisibleFormatCharactersAreNamed)
{
    EXPECT_EQ(ShownLink(GetParam().Link), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ShownLinkTest,
    ::testing::Values(
        TShownCase{"RightToLeftOverride", kWeb + "\xE2\x80\xAElmth.exe",
                   kWeb + "<U+202E>lmth.exe"},
        TShownCase{"SoftHyphen", kWeb + "pay\xC2\xADpal", kWeb + "pay<U+00AD>pal"},
        TShownCase{"ByteOrderMarkFirst", "\xEF\xBB\xBF" + kWeb, "<U+FEFF>" + kWeb},
        TShownCase{"TagBeyondTheBasicPlane", kWeb + "\xF3\xA0\x81\x81x", kWeb + "<U+E0041>x"},
        TShownCase{"ArabicNumberSign", kWeb + "\xD8\x80", kWeb + "<U+0600>"},
        TShownCase{"LastTag", kWeb + "\xF3\xA0\x81\xBF", kWeb + "<U+E007F>"},
        TShownCase{"HangulFillers", kWeb + "\xE3\x85\xA4\xE1\x85\x9F\xEF\xBE\xA0",
                   kWeb + "<U+3164><U+115F><U+FFA0>"},
        TShownCase{"CombiningGraphemeJoiner", kWeb + "a\xCD\x8F", kWeb + "a<U+034F>"},
        TShownCase{"VariationSelectors", kWeb + "\xEF\xB8\x80\xEF\xB8\x8F\xF3\xA0\x84\x80",
                   kWeb + "<U+FE00><U+FE0F><U+E0100>"},
        TShownCase{"ReservedIgnorable", kWeb + "\xE2\x81\xA5\xF3\xA0\xBF\xBF",
                   kWeb + "<U+2065><U+E0FFF>"},
        TShownCase{"HieroglyphFormatControlOfUnicode15", kWeb + "\xF0\x93\x90\xBF",
                   kWeb + "<U+1343F>"},
        TShownCase{"PastTheIsolates", kWeb + "\xE2\x81\xB0", kWeb + "\xE2\x81\xB0"},
        TShownCase{"PastTheTags", kWeb + "\xF3\xA1\x80\x80", kWeb + "\xF3\xA1\x80\x80"},
        TShownCase{"CzechLettersStay", kWeb + "zprávy/ž", kWeb + "zprávy/ž"},
        // Bytes that are no UTF-8 are shown as they came; the window's toolkit replaces them.
        TShownCase{"StrayBytesStay", kWeb + "\xFF\xE2\x80", kWeb + "\xFF\xE2\x80"},
        TShownCase{"OverlongSequenceStays", kWeb + "\xC0\xAE", kWeb + "\xC0\xAE"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
