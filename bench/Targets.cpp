// The closing summary: each target of the engine, the figure this run reached, met or missed.
#include "bench/Table.h"

#include "bench/Format.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace pelmora::bench {

namespace {

enum class TState { Met, Missed, NotMeasured };

struct TTarget {
    std::string What;
    std::string Figure;
    std::string Goal;
    TState State = TState::NotMeasured;
};

const char* StateName(TState state)
{
    switch (state) {
    case TState::Met: return "met";
    case TState::Missed: return "MISSED";
    case TState::NotMeasured: return "not measured";
    }
    return "";
}

std::string RatioText(double ratio) { return ratio > 0 ? Fixed(ratio, 2) : "-"; }

// A rate ratio in both memory modes, the reloaded one's median at least reloaded and the fresh
// one's at least fresh.
TTarget BothModesAtLeast(const TResults& results, TSection section, const std::string& subject,
                         const std::string& label, double reloaded, double fresh,
                         std::string what)
{
    const TThroughputRow* reused = results.Find(section, subject, label, kReused);
    const TThroughputRow* freshRow = results.Find(section, subject, label, kFresh);
    const TRatioSpread a = reused ? results.Ratio(*reused) : TRatioSpread{};
    const TRatioSpread b = freshRow ? results.Ratio(*freshRow) : TRatioSpread{};
    TTarget target{std::move(what), SpreadText(a) + " / " + SpreadText(b),
                   ">= " + Fixed(reloaded, 1) + " x / " + Fixed(fresh, 1) + " x"};
    if (a.Measured() && b.Measured())
        target.State = a.AtLeast(reloaded) && b.AtLeast(fresh) ? TState::Met : TState::Missed;
    return target;
}

void AddLoadingTargets(const TResults& results, std::vector<TTarget>& targets)
{
    const std::pair<const char*, const char*> files[] = {
        {"rss2-10MB-crlf-indented.xml", "10 MB CR LF feed"},
        {"rss2-10MB-lf-indented.xml", "10 MB LF feed"},
        {"rss2-100MB-crlf-indented.xml", "100 MB feed"},
        {"rss1-10MB-crlf-indented.xml", "RSS 1.0 feed"},
        {"rss2-10MB-oneline.xml", "one-line 10 MB feed"},
    };
    for (const auto& [file, description] : files) {
        std::vector<TLoader> loaders{TLoader::PelmoraLoadFromFile};
        if (std::string_view(file) == "rss2-10MB-oneline.xml")
            loaders.push_back(TLoader::PelmoraLoadWholeStream);
        for (TLoader loader : loaders) {
            const std::string label(LoaderName(loader));
            const std::string how =
                loader == TLoader::PelmoraLoadFromFile ? "LoadFromFile" : "LoadWholeStream";
            targets.push_back(BothModesAtLeast(results, TSection::Load, file, label, 2.0, 3.0,
                                               "loading the " + std::string(description) +
                                                   ", " + how));
        }
    }
}

void AddLoadReadTargets(const TResults& results, std::vector<TTarget>& targets)
{
    const std::pair<const char*, const char*> files[] = {
        {"rss2-10MB-crlf-indented.xml", "10 MB CR LF feed"},
        {"rss2-10MB-lf-indented.xml", "10 MB LF feed"},
        {"rss1-10MB-crlf-indented.xml", "RSS 1.0 feed"},
        {"rss2-10MB-oneline.xml", "one-line 10 MB feed"},
    };
    constexpr double minimum = 1.6;
    for (const auto& [file, description] : files) {
        const TThroughputRow* row = results.Find(TSection::LoadRead, file,
                                                 "pelmora, each Text()",
                                                 kReused);
        const TRatioSpread ratio = row ? results.Ratio(*row) : TRatioSpread{};
        TTarget target{"loading the " + std::string(description) + ", then every text",
                       SpreadText(ratio) + " reloaded", ">= " + Fixed(minimum, 1) + " x"};
        if (ratio.Measured())
            target.State = ratio.AtLeast(minimum) ? TState::Met : TState::Missed;
        targets.push_back(std::move(target));
    }
}

// The one-line reload through a 24-byte relative path, against the same reload through the
// absolute path: within 10% of its rate.
TTarget RelativeReloadTarget(const TResults& results)
{
    const TThroughputRow* relative =
        results.Find(TSection::Load, kOneLineReloadFile, kRelativePathLabel, kReused);
    const TThroughputRow* absolute = results.Find(
        TSection::Load, kOneLineReloadFile, std::string(LoaderName(TLoader::PelmoraLoadFromFile)),
        kReused);
    TRatioSpread spread;
    if (relative && absolute && relative->Error.empty() && absolute->Error.empty())
        spread = RatioSpread(relative->Seconds, absolute->Seconds);
    TTarget target{"reloading the one-line 390 KB feed through a 24-byte relative path",
                   SpreadText(spread) + " of the absolute path's rate", ">= 0.91 x"};
    if (spread.Measured())
        target.State = spread.AtLeast(1 / 1.1) ? TState::Met : TState::Missed;
    return target;
}

void AddSavingTargets(const TResults& results, std::vector<TTarget>& targets)
{
    targets.push_back(BothModesAtLeast(results, TSection::Save, kSaveFile, kSaveCrLfOnLabel,
                                       2.0, 2.5, "saving to memory, CrLfInAsString on"));
    targets.push_back(BothModesAtLeast(results, TSection::Save, kSaveFile, kSaveCrLfOffLabel,
                                       2.0, 2.5, "saving to memory, CrLfInAsString off"));
}

void AddMemoryTargets(const std::vector<TMemoryRow>& rows, std::vector<TTarget>& targets)
{
    const int64_t largeUnits = ScaleBaseUnits(TScaleShape::Siblings) * kScaleFactor;
    const std::string units = Grouped(largeUnits);
    const std::pair<std::string, std::pair<std::string, double>> files[] = {
        {kMemoryFeed, {"the 100 MB feed", 0.80}},
        {ScaleFileName(TScaleShape::Siblings, largeUnits), {units + " siblings", 0.80}},
        {ScaleFileName(TScaleShape::Deep, largeUnits), {"a tree " + units + " deep", 1.0}},
    };
    for (const auto& [file, goal] : files) {
        const TMemoryRow* row = FindMemoryRow(rows, file, TLoader::PelmoraLoadFromFile);
        const double ratio = row ? PeakRatio(rows, *row) : -1;
        TTarget target{"peak memory loading " + goal.first + ", LoadFromFile",
                       RatioText(ratio) + " x pugixml", "<= " + Fixed(goal.second, 2) + " x"};
        if (ratio > 0)
            target.State = ratio <= goal.second ? TState::Met : TState::Missed;
        targets.push_back(std::move(target));
    }
}

TTarget WindowTarget(const TChildMeasurements& children)
{
    TTarget target{"the window after a 50 MB feed, then a one-row one", "-", "<= 48 MiB more"};
    const double difference = children.Window ? WindowDifferenceMiB(*children.Window) : -1e9;
    if (difference > -1e9) {
        target.Figure = Fixed(difference, 1) + " MiB more than fresh";
        target.State = difference <= 48 ? TState::Met : TState::Missed;
    }
    return target;
}

// What the runs at 4 and 64 times the base size showed, which tells a base that fit in the
// caches from a cost that keeps growing faster than the input.
std::string ExtraSizesNote(const TScaleRow& row)
{
    const double times4 = row.Times4.Number("median_seconds");
    const double times64 = row.Times64.Number("median_seconds");
    if (!row.Times4.Succeeded() || !row.Times64.Succeeded() || times4 <= 0)
        return "";
    return " (4x to 64x: " + Fixed(times64 / times4, 1) + ")";
}

TTarget LinearTarget(const std::vector<TScaleRow>& rows)
{
    TTarget target{"every linear-cost ratio (16 x the input)", "-", "<= 32"};
    if (rows.empty())
        return target;
    std::string failing;  // the rows over 32, over the time limit or failed
    double worst = -1;
    std::string worstName;
    for (const TScaleRow& row : rows) {
        if (RefusedByWindow(row))
            continue;
        const std::string name = std::string(ScaleShapeName(row.Shape)) + " " + row.Operation;
        const double ratio = ScaleRatio(row);
        std::string failure;
        if (row.Large.TimedOut)
            failure = name + " over the limit";
        else if (ratio < 0)
            failure = name + " failed";
        else if (ratio > 32)
            failure = name + " " + Fixed(ratio, 1) + ExtraSizesNote(row);
        if (ratio > worst) {
            worst = ratio;
            worstName = name;
        }
        if (!failure.empty())
            failing += (failing.empty() ? "" : ", ") + failure;
    }
    target.Figure = failing.empty() ? "worst " + Fixed(worst, 1) + " (" + worstName + ")"
                                    : failing;
    target.State = failing.empty() ? TState::Met : TState::Missed;
    return target;
}

TTarget TokenizerTarget(const TChildMeasurements& children)
{
    TTarget target{"the 1 GB window tokenizer run, resident memory", "-",
                   "constant (+1 MiB at most)"};
    if (!children.Stream || !children.Stream->Result.Succeeded())
        return target;
    const TChildResult& run = children.Stream->Result;
    const double early = run.Number("resident_early_kib") / 1024;
    const double end = run.Number("resident_end_kib") / 1024;
    target.Figure = Fixed(early, 1) + " MiB after 1M tokens, " + Fixed(end, 1) + " at the end";
    target.State = end - early <= 1.0 ? TState::Met : TState::Missed;
    return target;
}

} // namespace

void PrintTargets(const TResults& results, const TChildMeasurements& children)
{
    std::vector<TTarget> targets;
    AddLoadingTargets(results, targets);
    AddLoadReadTargets(results, targets);
    targets.push_back(RelativeReloadTarget(results));
    AddSavingTargets(results, targets);
    AddMemoryTargets(children.Memory, targets);
    targets.push_back(WindowTarget(children));
    targets.push_back(LinearTarget(children.Scaling));
    targets.push_back(TokenizerTarget(children));

    std::printf("\nTargets (ratios to pugixml as reloaded / fresh, each the median of the"
                " per-repetition ratios [lowest-highest]; a summary, not a test)\n");
    const char* const format = "  %-56s %-26s %-13s %s\n";
    std::printf(format, "target", "goal", "", "reached");
    for (const TTarget& target : targets)
        std::printf(format, target.What.c_str(), target.Goal.c_str(), StateName(target.State),
                    target.Figure.c_str());
    const auto missed = std::count_if(targets.begin(), targets.end(), [](const TTarget& target) {
        return target.State == TState::Missed;
    });
    std::printf("  %zu targets: %lld missed\n", targets.size(), static_cast<long long>(missed));
}

} // namespace pelmora::bench
