// How repeated timings become a ratio with its spread, and a verdict taken on the median.
#pragma once

#include "bench/Format.h"
#include "bench/Measure.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace pelmora::bench {

// The ratio of one row's rate to another's, from their per-repetition times.
struct TRatioSpread {
    double Median = -1;  // -1: not measured
    double Lowest = -1;
    double Highest = -1;
    size_t Count = 0;    // per-repetition ratios the figures come from

    bool Measured() const { return Count > 0; }
    // The verdict rests on the median, so one slow repetition of either row cannot decide it.
    bool AtLeast(double minimum) const { return Measured() && Median >= minimum; }
};

// Rates of equal work: repetition i of the row against repetition i of the reference, as many
// pairs as both have. The rate ratio is the reference's time over the row's.
inline TRatioSpread RatioSpread(const std::vector<double>& rowSeconds,
                                const std::vector<double>& referenceSeconds)
{
    std::vector<double> ratios;
    const size_t pairs = std::min(rowSeconds.size(), referenceSeconds.size());
    for (size_t i = 0; i < pairs; ++i)
        if (rowSeconds[i] > 0 && referenceSeconds[i] > 0)
            ratios.push_back(referenceSeconds[i] / rowSeconds[i]);
    TRatioSpread spread;
    if (ratios.empty())
        return spread;
    spread.Count = ratios.size();
    spread.Lowest = *std::min_element(ratios.begin(), ratios.end());
    spread.Highest = *std::max_element(ratios.begin(), ratios.end());
    spread.Median = Median(std::move(ratios));
    return spread;
}

// A rate ratio against a fixed reference rate (the machine's read limit): each repetition's
// rate over it.
inline TRatioSpread RateSpread(const std::vector<double>& rowSeconds, double workBytes,
                               double referenceRate)
{
    std::vector<double> referenceSeconds;
    if (referenceRate > 0)
        referenceSeconds.assign(rowSeconds.size(), workBytes / referenceRate);
    return RatioSpread(rowSeconds, referenceSeconds);
}

// How a fresh row's runs settled: the fewest and most probes of those that did, and how many
// ran out of probes first (recorded as minus the probes they ran).
struct TSettling {
    int Runs = 0;
    int Fewest = 0;
    int Most = 0;
    int Unsettled = 0;
};

inline TSettling Settling(const std::vector<int>& probes)
{
    TSettling settling;
    for (const int count : probes) {
        ++settling.Runs;
        if (count < 0) {
            ++settling.Unsettled;
            continue;
        }
        settling.Fewest = settling.Fewest == 0 ? count : std::min(settling.Fewest, count);
        settling.Most = std::max(settling.Most, count);
    }
    return settling;
}

// "1.19 [1.10-1.25]": the median of the per-repetition ratios, then their lowest and highest.
inline std::string SpreadText(const TRatioSpread& spread)
{
    if (!spread.Measured())
        return "-";
    return Fixed(spread.Median, 2) + " [" + Fixed(spread.Lowest, 2) + "-" +
           Fixed(spread.Highest, 2) + "]";
}

} // namespace pelmora::bench
