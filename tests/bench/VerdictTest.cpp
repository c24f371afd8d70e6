#include "bench/Verdict.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using namespace pelmora::bench;

struct SpreadCase {
    const char* name;
    std::vector<double> row;        // seconds per repetition
    std::vector<double> reference;  // the reference's, same work
    double minimum;                 // the verdict's goal
    TRatioSpread expected;
    bool met;
};

void PrintTo(const SpreadCase& c, std::ostream* out) { *out << c.name; }

class RatioSpreadTest : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(RatioSpreadTest, PairsRepetitionsAndJudgesOnTheMedian)
{
    const SpreadCase& c = GetParam();
    const TRatioSpread spread = RatioSpread(c.row, c.reference);
    EXPECT_EQ(spread.Count, c.expected.Count);
    EXPECT_DOUBLE_EQ(spread.Median, c.expected.Median);
    EXPECT_DOUBLE_EQ(spread.Lowest, c.expected.Lowest);
    EXPECT_DOUBLE_EQ(spread.Highest, c.expected.Highest);
    EXPECT_EQ(spread.AtLeast(c.minimum), c.met);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RatioSpreadTest,
    ::testing::Values(
        // The rate ratio is the reference's time over the row's: half the time, twice the rate.
        SpreadCase{"TwiceAsFast", {1, 2}, {2, 4}, 1.1, {2, 2, 2, 2}, true},
        // One repetition slowed ten times cannot pull the verdict under its goal...
        SpreadCase{"OneSlowRepetition", {1, 1, 10, 1, 1}, {1.2, 1.2, 1.2, 1.2, 1.2}, 1.1,
                   {1.2, 0.12, 1.2, 5}, true},
        // ... nor one lucky one lift it over.
        SpreadCase{"OneFastRepetition", {1, 1, 0.1, 1, 1}, {1, 1, 1, 1, 1}, 1.1,
                   {1, 1, 10, 5}, false},
        SpreadCase{"EvenCountAveragesTheMiddleTwo", {1, 1, 1, 1}, {1.4, 1.0, 2.0, 1.2}, 1.25,
                   {1.3, 1.0, 2.0, 4}, true},
        SpreadCase{"JustUnderTheGoal", {1, 1, 1}, {1.09, 1.2, 1.0}, 1.1, {1.09, 1.0, 1.2, 3},
                   false},
        // Repetition i goes with repetition i; what only one row has is left out.
        SpreadCase{"UnequalCounts", {1, 1, 1}, {2, 3}, 1.1, {2.5, 2, 3, 2}, true},
        SpreadCase{"FailedRepetitionsLeftOut", {0, 1, 1}, {5, 1.5, -1}, 1.1, {1.5, 1.5, 1.5, 1},
                   true},
        SpreadCase{"NotMeasured", {}, {1, 1}, 0.5, {-1, -1, -1, 0}, false}),
    [](const ::testing::TestParamInfo<SpreadCase>& info) { return info.param.name; });

TEST(RateSpreadTest, SetsEachRepetitionAgainstAFixedRate)
{
    // 1 MB at 1000 MB/s takes 1 ms; the row took 2, 4 and 1 ms.
    const TRatioSpread spread = RateSpread({0.002, 0.004, 0.001}, 1e6, 1e9);
    EXPECT_EQ(spread.Count, 3u);
    EXPECT_DOUBLE_EQ(spread.Median, 0.5);
    EXPECT_DOUBLE_EQ(spread.Lowest, 0.25);
    EXPECT_DOUBLE_EQ(spread.Highest, 1.0);
    EXPECT_FALSE(RateSpread({0.002}, 1e6, 0).Measured());
}

TEST(SpreadTextTest, ShowsMedianThenLowestAndHighest)
{
    EXPECT_EQ(SpreadText(RatioSpread({1, 1, 1}, {1.19, 1.104, 1.254})), "1.19 [1.10-1.25]");
    EXPECT_EQ(SpreadText(TRatioSpread{}), "-");
}

TEST(SettlingTest, CountsProbesOfSettledRunsAndTheRunsThatRanOut)
{
    const TSettling settling = Settling({3, 2, -8, 5, -4});
    EXPECT_EQ(settling.Runs, 5);
    EXPECT_EQ(settling.Fewest, 2);
    EXPECT_EQ(settling.Most, 5);
    EXPECT_EQ(settling.Unsettled, 2);
    EXPECT_EQ(Settling({}).Runs, 0);
}

} // namespace
