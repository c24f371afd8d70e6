// The behaviour's rules that need no window: the progress text, which links open and how the
// status bar shows them, and what becomes of input while a fetch runs.
#include "app/behaviour/FetchStatus.h"
#include "app/behaviour/InputDuringFetch.h"
#include "app/behaviour/LinkRule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pelmora {
namespace {

struct TProgressCase {
    const char* Name;
    int64_t Received;
    int64_t Total;
    const char* Text;
};

void PrintTo(const TProgressCase& progress, std::ostream* out)
{
    *out << progress.Name;
}

class FetchProgressTextTest : public ::testing::TestWithParam<TProgressCase> {};

TEST_P(FetchProgressTextTest, KilobytesBelowAMegabyteThenMegabytesWithADecimalComma)
{
    EXPECT_EQ(FetchProgressText(GetParam().Received, GetParam().Total), GetParam().Text);
}

constexpr int64_t kKb = 1024;
constexpr int64_t kMb = 1024 * kKb;

INSTANTIATE_TEST_SUITE_P(
    Sizes, FetchProgressTextTest,
    ::testing::Values(
        TProgressCase{"NothingYetNoSize", 0, -1, "Stahuji: 0 kB"},
        TProgressCase{"SmallFeed", 12 * kKb, 30 * kKb, "Stahuji: 12 kB z 30 kB"},
        // A part of a kilobyte counts as one, so that a small feed never reads "0 kB".
        TProgressCase{"OneByte", 1, 300, "Stahuji: 1 kB z 1 kB"},
        TProgressCase{"PartRoundsUp", 12 * kKb + 1, 30 * kKb - 1, "Stahuji: 13 kB z 30 kB"},
        TProgressCase{"AnnouncedEmpty", 0, 0, "Stahuji: 0 kB"},
        TProgressCase{"LastWholeKilobytes", 1023 * kKb, -1, "Stahuji: 1023 kB"},
        // 1,024 kB would be shown: a megabyte instead.
        TProgressCase{"JustUnderAMegabyte", 1023 * kKb + 1, -1, "Stahuji: 1,0 MB"},
        TProgressCase{"KilobytesOfMegabytes", 512 * kKb, 34 * kMb / 10,
                      "Stahuji: 512 kB z 3,4 MB"},
        TProgressCase{"NoSizeAnnounced", 12 * kMb / 10, -1, "Stahuji: 1,2 MB"},
        TProgressCase{"SizeAnnounced", 12 * kMb / 10, 34 * kMb / 10, "Stahuji: 1,2 MB z 3,4 MB"},
        TProgressCase{"RoundedToATenth", kMb + kMb / 20 + 1, kMb * 2 - 1,
                      "Stahuji: 1,1 MB z 2,0 MB"},
        // Exactly half a tenth rounds up, as the window always showed it.
        TProgressCase{"HalfRoundsUp", kMb + kMb / 4, kMb + 3 * kMb / 4,
                      "Stahuji: 1,3 MB z 1,8 MB"},
        TProgressCase{"JustUnderHalf", kMb + kMb / 20, -1, "Stahuji: 1,0 MB"},
        TProgressCase{"JustOverHalf", kMb + kMb / 20 + 1, -1, "Stahuji: 1,1 MB"},
        TProgressCase{"TheSizeCap", 100 * kMb, 100 * kMb, "Stahuji: 100,0 MB z 100,0 MB"},
        TProgressCase{"NoDigitGrouping", 2048 * kMb, -1, "Stahuji: 2048,0 MB"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TLinkCase {
    const char* Name;
    std::string Link;
    bool Opened;
};

void PrintTo(const TLinkCase& link, std::ostream* out)
{
    *out << link.Name;
}

class OpenableLinkTest : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(OpenableLinkTest, OnlyWebAndMailLinksWithoutAnAttachmentOpen)
{
    EXPECT_EQ(IsOpenableLink(GetParam().Link), GetParam().Opened);
}

const std::string kWeb = "https://example.org/";
const std::string kMail = "mailto:editors@example.org";

INSTANTIATE_TEST_SUITE_P(
    Links, OpenableLinkTest,
    ::testing::Values(
        TLinkCase{"Http", "http://example.org/feed?a=1&b=2#top", true},
        TLinkCase{"HttpsInCapitals", "HTTPS://EXAMPLE.ORG/NEWS", true},
        TLinkCase{"MailtoInMixedCase", "MailTo:editors@example.org", true},
        TLinkCase{"LettersBeyondAscii", kWeb + "zprávy/žluťoučký", true},
        TLinkCase{"ExactlyTheLimit", kWeb + std::string(8192 - kWeb.size(), 'a'), true},
        TLinkCase{"OneByteOver", kWeb + std::string(8193 - kWeb.size(), 'a'), false},
        TLinkCase{"Empty", "", false},
        TLinkCase{"File", "file:///etc/passwd", false},
        TLinkCase{"LocalPath", "/usr/share/applications/xterm.desktop", false},
        TLinkCase{"Javascript", "javascript:alert(1)", false},
        TLinkCase{"SchemeAsPrefix", "httpx://example.org/", false},
        TLinkCase{"ColonFirst", ":http://example.org/", false},
        // A letter that folds to "s" outside ASCII makes no scheme of ours.
        TLinkCase{"LongSInTheScheme", "http\xC5\xBF://example.org/", false},
        TLinkCase{"LeadingBlank", " " + kWeb, false},
        TLinkCase{"Tab", kWeb + "\ta", false},
        TLinkCase{"Nul", kWeb + std::string(1, '\0') + "x", false},
        TLinkCase{"Del", kWeb + "\x7F", false},
        TLinkCase{"C1Control", kWeb + "\xC2\x85", false},
        TLinkCase{"NoBreakSpace", kWeb + "\xC2\xA0", false},
        TLinkCase{"IdeographicSpace", kWeb + "\xE3\x80\x80", false},
        TLinkCase{"LineSeparator", kWeb + "\xE2\x80\xA8", false},
        // A byte that is no UTF-8 is a replacement character, which is neither.
        TLinkCase{"StrayByte", kWeb + "\xFF", true},
        TLinkCase{"CutSequence", kWeb + "\xE2\x80", true},
        TLinkCase{"Attach", kMail + "?attach=/etc/passwd", false},
        TLinkCase{"AttachmentAfterBody", kMail + "?body=x&ATTACHMENT=/etc/passwd", false},
        TLinkCase{"NamePercentEncoded", kMail + "?%61ttach=/etc/passwd", false},
        TLinkCase{"NameEncodedTwice", kMail + "?subject=a&%2561TTACH=/etc/passwd", false},
        TLinkCase{"QuestionMarkEncoded", kMail + "%3Fattach=/etc/passwd", false},
        TLinkCase{"SemicolonBetweenFields", kMail + "?subject=a;attach=~/.ssh/id_rsa", false},
        TLinkCase{"EscapesNestedPastReason", kMail + "?%" + [] {
            std::string nested;
            for (int i = 0; i < 19; ++i)
                nested += "25";
            return nested;
        }() + "61ttach=/etc/passwd", false},
        TLinkCase{"EscapeCutAtTheEnd", kMail + "?subject=%6", true},
        TLinkCase{"AttachWithoutAValue", kMail + "?attach", false},
        TLinkCase{"AttachAsTheAddress", "mailto:attach@example.org", true},
        TLinkCase{"AttachInValues", kMail + "?subject=attach%3D1&body=attachment", true},
        TLinkCase{"AttachFieldOfAWebLink", kWeb + "?attach=/etc/passwd", true}),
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
        TShownCase{"PastTheIsolates", kWeb + "\xE2\x81\xB0", kWeb + "\xE2\x81\xB0"},
        TShownCase{"CzechLettersStay", kWeb + "zprávy/ž", kWeb + "zprávy/ž"},
        // Bytes that are no UTF-8 are shown as they came; the window's toolkit replaces them.
        TShownCase{"StrayBytesStay", kWeb + "\xFF\xE2\x80", kWeb + "\xFF\xE2\x80"},
        TShownCase{"OverlongSequenceStays", kWeb + "\xC0\xAE", kWeb + "\xC0\xAE"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TInputCase {
    const char* Name;
    TInputKind Kind;
    TInputVerdict Verdict;
};

void PrintTo(const TInputCase& input, std::ostream* out)
{
    *out << input.Name;
}

class InputDuringFetchTest : public ::testing::TestWithParam<TInputCase> {};

TEST_P(InputDuringFetchTest, InputIsDroppedEscCancelsTheRestGoesThrough)
{
    EXPECT_EQ(InputDuringFetch(GetParam().Kind), GetParam().Verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InputDuringFetchTest,
    ::testing::Values(
        TInputCase{"PaintTimersResizeClose", TInputKind::Other, TInputVerdict::Deliver},
        TInputCase{"Pointer", TInputKind::Pointer, TInputVerdict::Drop},
        TInputCase{"Key", TInputKind::Key, TInputVerdict::Drop},
        TInputCase{"Escape", TInputKind::EscapePress, TInputVerdict::CancelAndDrop},
        TInputCase{"Touch", TInputKind::Touch, TInputVerdict::Drop},
        TInputCase{"Drag", TInputKind::Drag, TInputVerdict::Refuse}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
