// The progress text of a running fetch: kilobytes, then megabytes with a decimal comma.
#include "app/behaviour/FetchStatus.h"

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

} // namespace
} // namespace pelmora
