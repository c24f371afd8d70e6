#include "bench/Table.h"

#include "bench/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace pelmora::bench {

namespace {

void PrintHeading(const char* text) { std::printf("\n%s\n", text); }

constexpr int kLabelWidth = 26;

// The MB/s, ratio and read cells of one mode, or dashes when the row was not run in it.
std::string RateCells(const TResults& results, const TThroughputRow* row, bool withRead)
{
    char cells[128];
    const int width = withRead ? 35 : 27;
    if (!row || (row->Error.empty() && row->Seconds.empty())) {
        std::snprintf(cells, sizeof cells, "%8s %-18s%s", "-", "-", withRead ? "      - " : "");
        return cells;
    }
    if (!row->Error.empty()) {
        std::snprintf(cells, sizeof cells, "%-*s", width, "  failed");
        return cells;
    }
    std::snprintf(cells, sizeof cells, "%8.1f %-18s", row->MegabytesPerSecond(),
                  SpreadText(results.Ratio(*row)).c_str());
    std::string text = cells;
    if (withRead) {
        const TRatioSpread read = results.OfRead(*row);
        std::snprintf(cells, sizeof cells, " %6s ",
                      read.Measured() ? Fixed(read.Median, 3).c_str() : "-");
        text += cells;
    }
    return text;
}

// Whether the row's benchmark ran (a filter may have left it out).
bool WasRun(const TThroughputRow& row) { return !row.Seconds.empty() || !row.Error.empty(); }

void PrintErrors(const TResults& results, TSection section)
{
    for (const TThroughputRow& row : results.Rows)
        if (row.Section == section && !row.Error.empty())
            std::printf("    %s (%s): %s\n", row.Label.c_str(), row.Mode.c_str(),
                        row.Error.c_str());
}

struct TModeColumn {
    const char* Mode;
    const char* Heading;
};

// The file's read(2) line above its rows: the machine's limit for its bytes.
void PrintReadLimit(const TResults& results, const std::string& subject)
{
    for (const TThroughputRow& row : results.Rows) {
        if (row.Section != TSection::Read || row.Subject != subject || !WasRun(row))
            continue;
        if (!row.Error.empty()) {
            std::printf("  %-*s failed: %s\n", kLabelWidth, row.Label.c_str(), row.Error.c_str());
            return;
        }
        std::vector<double> rates;
        for (const double seconds : row.Seconds)
            rates.push_back(seconds > 0 ? double(row.Bytes) / seconds / 1e6 : 0);
        std::printf("  %-*s %8.1f MB/s [%.0f-%.0f]\n", kLabelWidth, row.Label.c_str(),
                    row.MegabytesPerSecond(), *std::min_element(rates.begin(), rates.end()),
                    *std::max_element(rates.begin(), rates.end()));
        return;
    }
}

// One block per subject; one line per label, with the modes' cells side by side.
void PrintRateSection(const TResults& results, TSection section,
                      const std::vector<TModeColumn>& columns, bool withRead, bool withOutput)
{
    if (std::none_of(results.Rows.begin(), results.Rows.end(), [&](const TThroughputRow& row) {
            return row.Section == section && WasRun(row);
        })) {
        std::printf("  not measured\n");
        return;
    }
    const int width = withRead ? 35 : 27;
    std::printf("%-*s", kLabelWidth + 2, "");
    for (const TModeColumn& column : columns)
        std::printf(" %-*s", width, column.Heading);
    std::printf("%s\n", withOutput ? " output" : "");
    std::printf("%-*s", kLabelWidth + 2, "");
    for (size_t i = 0; i < columns.size(); ++i)
        std::printf(" %8s %-18s%s", "MB/s", "x pugixml [spread]", withRead ? " x read " : "");
    std::printf("\n");
    std::vector<std::string> subjects;
    for (const TThroughputRow& row : results.Rows)
        if (row.Section == section &&
            std::find(subjects.begin(), subjects.end(), row.Subject) == subjects.end())
            subjects.push_back(row.Subject);
    for (const std::string& subject : subjects) {
        std::vector<const TThroughputRow*> labels;
        for (const TThroughputRow& row : results.Rows) {
            if (row.Section != section || row.Subject != subject || !WasRun(row))
                continue;
            const bool seen = std::any_of(labels.begin(), labels.end(),
                                          [&](auto* other) { return other->Label == row.Label; });
            if (!seen)
                labels.push_back(&row);
        }
        if (labels.empty())
            continue;
        std::printf("%s (%s)\n", subject.c_str(), Megabytes(labels.front()->Bytes).c_str());
        if (withRead)
            PrintReadLimit(results, subject);
        for (const TThroughputRow* first : labels) {
            std::printf("  %-*s", kLabelWidth, first->Label.c_str());
            const TThroughputRow* shown = nullptr;
            for (const TModeColumn& column : columns) {
                const TThroughputRow* row = results.Find(section, subject, first->Label,
                                                         column.Mode);
                shown = shown ? shown : row;
                std::printf(" %s", RateCells(results, row, withRead).c_str());
            }
            if (withOutput && shown && shown->OutputBytes > 0)
                std::printf(" %s", Megabytes(shown->OutputBytes).c_str());
            std::printf("\n");
        }
    }
    PrintErrors(results, section);
}

// The fresh rows' settling before their runs, in one line.
void PrintSettling(const TResults& results)
{
    std::vector<int> probes;
    for (const TThroughputRow& row : results.Rows)
        probes.insert(probes.end(), row.SettleProbes.begin(), row.SettleProbes.end());
    const TSettling settling = Settling(probes);
    if (settling.Runs == 0)
        return;
    std::printf("  (fresh runs start once two probe runs of their work on handed-back pages take"
                " the same time within 5%%:\n   %d runs settled after %d to %d probes, %d ran"
                " out of probes first)\n",
                settling.Runs - settling.Unsettled, settling.Fewest, settling.Most,
                settling.Unsettled);
}

void PrintListing(const TResults& results)
{
    bool any = false;
    for (const TThroughputRow& row : results.Rows) {
        if (row.Section != TSection::List || !WasRun(row))
            continue;
        if (!any)
            PrintHeading("Listing a loaded feed: ListFeed, both passes (median time per listing)");
        any = true;
        if (!row.Error.empty()) {
            std::printf("  %-30s failed: %s\n", row.Subject.c_str(), row.Error.c_str());
            continue;
        }
        const double seconds = row.MedianSeconds();
        std::printf("  %-30s %10s rows %10.3f ms %8.2f M rows/s\n", row.Subject.c_str(),
                    Grouped(row.Rows).c_str(), seconds * 1e3,
                    seconds > 0 ? double(row.Rows) / seconds / 1e6 : 0.0);
    }
    if (!any)
        PrintHeading("Listing: not measured");
}

void PrintWindow(const TResults& results)
{
    bool any = false;
    for (const TThroughputRow& row : results.Rows) {
        if (row.Section != TSection::Window || !WasRun(row))
            continue;
        if (!any)
            PrintHeading("The window on the offscreen platform (median time per run)");
        any = true;
        if (!row.Error.empty()) {
            std::printf("  %-52s failed: %s\n", row.Label.c_str(), row.Error.c_str());
            continue;
        }
        const double seconds = row.MedianSeconds();
        std::printf("  %-52s %8s rows %10.3f ms %8.2f M rows/s\n", row.Label.c_str(),
                    Grouped(row.Rows).c_str(), seconds * 1e3,
                    seconds > 0 ? double(row.Rows) / seconds / 1e6 : 0.0);
    }
    if (!any)
        PrintHeading("The window: not measured");
}

void PrintMemoryRow(const std::vector<TMemoryRow>& rows, const TMemoryRow& row)
{
    const std::string name(LoaderName(row.Loader));
    if (!row.Result.Succeeded()) {
        std::printf("  %-28s %s\n", name.c_str(), row.Result.Outcome().c_str());
        return;
    }
    const double peak = row.Result.Number("peak_kib");
    const double elements = row.Result.Number("elements");
    const double perElement = BytesPerElement(row);
    const TMemoryRow* pugixml = FindMemoryRow(rows, row.File, TLoader::Pugixml);
    const double pugixmlPerElement = pugixml ? BytesPerElement(*pugixml) : -1;
    const double ratio = PeakRatio(rows, row);
    std::printf("  %-28s %10.1f %10.1f %8.2f %10s %11.1f %10s %10s %10.1f\n", name.c_str(),
                peak / 1024, row.Result.Number("rusage_peak_kib") / 1024,
                peak * 1024 / double(row.FileBytes), Grouped(int64_t(elements)).c_str(),
                perElement,
                pugixmlPerElement > 0 ? Fixed(perElement / pugixmlPerElement, 2).c_str() : "-",
                ratio > 0 ? Fixed(ratio, 2).c_str() : "-",
                row.Result.Number("baseline_kib") / 1024);
}

void PrintMemory(const std::vector<TMemoryRow>& rows)
{
    if (rows.empty())
        return;
    PrintHeading("Peak resident memory of one load, one new process per library and file");
    const char* const format = "  %-28s %10s %10s %8s %10s %11s %10s %10s %10s\n";
    std::printf(format, "", "peak", "ru_maxrss", "", "", "bytes per", "", "peak", "start");
    std::printf(format, "", "MiB", "MiB", "x file", "elements", "element", "x pugixml",
                "x pugixml", "MiB");
    std::string file;
    for (const TMemoryRow& row : rows) {
        if (row.File != file) {
            file = row.File;
            std::printf("%s (%s)\n", file.c_str(), Megabytes(row.FileBytes).c_str());
        }
        PrintMemoryRow(rows, row);
    }
    std::printf("  (peak: VmHWM of the process; x file: peak / file bytes; bytes per element:"
                " growth from the start / elements,\n   then its ratio to pugixml's; peak x"
                " pugixml: peak / pugixml's peak; below 1 is smaller)\n");
}

void PrintWindowMemory(const TWindowMemory& window)
{
    PrintHeading("The window's resident memory: TForm1 on the offscreen platform, its OK button"
                 " on file:// addresses, one process each");
    const auto line = [](const std::string& what, const TChildResult& run) {
        if (!run.Succeeded()) {
            std::printf("  %-58s %s\n", what.c_str(), run.Outcome().c_str());
            return;
        }
        std::printf("  %-58s %8.1f MiB resident (%.1f at the start, %.1f after the first"
                    " feed, peak %.1f)\n",
                    what.c_str(), run.Number("resident_kib") / 1024,
                    run.Number("resident_start_kib") / 1024, run.Number("resident_1_kib") / 1024,
                    run.Number("peak_kib") / 1024);
    };
    const TChildResult& large = window.AfterLarge;
    line("after " + window.LargeFeed + " (" + Grouped(int64_t(large.Number("rows_1", 0))) +
             " rows), then " + window.SmallFeed,
         large);
    line("a fresh window that listed only " + window.SmallFeed, window.Fresh);
    const double difference = WindowDifferenceMiB(window);
    if (difference > -1e9)
        std::printf("  difference: %.1f MiB\n", difference);
}

void PrintStream(const TStreamRow& row)
{
    std::printf("\nWindow tokenizer (TXMLTokenizer) over a generated %s feed, every token and"
                " its text, no file, no tree\n",
                Megabytes(uint64_t(row.Bytes)).c_str());
    const TChildResult& r = row.Result;
    if (!r.Succeeded()) {
        std::printf("  %s\n", r.Outcome().c_str());
        return;
    }
    const double seconds = r.Number("tokenize_seconds");
    const double generate = r.Number("generate_seconds");
    std::printf("  %.2f s, %.1f MB/s with the generator; generating alone %.2f s, so about"
                " %.0f MB/s for the tokenizer; %s tokens\n",
                seconds, double(row.Bytes) / seconds / 1e6, generate,
                seconds > generate ? double(row.Bytes) / (seconds - generate) / 1e6 : 0.0,
                Grouped(int64_t(r.Number("tokens"))).c_str());
    std::printf("  resident memory: %.1f MiB before, %.1f MiB after 1,000,000 tokens, %.1f MiB"
                " at the end; peak grew by %.1f MiB\n",
                r.Number("resident_before_kib") / 1024, r.Number("resident_early_kib") / 1024,
                r.Number("resident_end_kib") / 1024, r.Number("peak_growth_kib") / 1024);
}

std::string UnitName(TScaleShape shape)
{
    switch (shape) {
    case TScaleShape::Attributes: return "attributes";
    case TScaleShape::TextPieces:
    case TScaleShape::EntityPieces: return "pieces";
    case TScaleShape::LongText:
    case TScaleShape::LongComment:
    case TScaleShape::LongTag: return "bytes";
    case TScaleShape::Siblings: return "elements";
    case TScaleShape::Deep:
    case TScaleShape::NestedMarkup: return "levels";
    case TScaleShape::OpenQuotes:
    case TScaleShape::OpenComments:
    case TScaleShape::OpenScript:
    case TScaleShape::OpenStyle:
    case TScaleShape::References: return "pieces";
    }
    return "";
}

struct TVerdict {
    std::string Ratio;
    std::string Text;
};

// The ratio cell and the verdict of one scale row.
TVerdict ScaleVerdict(const TScaleRow& row)
{
    const double base = row.Base.Number("median_seconds");
    if (RefusedByWindow(row))
        return {"-", "raises \"" + row.Base.Values.at("error") +
                         "\": markup longer than the window; the load row falls back"};
    if (!row.Base.Succeeded())
        return {"-", "base size: " + row.Base.Outcome()};
    if (row.Large.TimedOut) {
        // The base run's setup, grown 16 times, is taken off the time the large run had.
        const double setup =
            std::max(0.0, row.Base.Seconds - std::max(0.0, row.Base.Number("work_seconds", 0))) *
            kScaleFactor;
        const double bound = base > 0 ? (row.Large.Seconds - setup) / base : 0;
        return {"> " + Fixed(bound, 0), "over the limit of " + Fixed(row.Large.Seconds, 0) +
                                             " s" + (bound > 32 ? ": OVER 32" : "")};
    }
    if (!row.Large.Succeeded())
        return {"-", "16x: " + row.Large.Outcome()};
    const double value = base > 0 ? row.Large.Number("median_seconds") / base : 0;
    if (value <= 32)
        return {Fixed(value, 1), "ok"};
    const double times4 = row.Times4.Number("median_seconds");
    const double times64 = row.Times64.Number("median_seconds");
    if (!row.Times4.Succeeded() || !row.Times64.Succeeded() || times4 <= 0)
        return {Fixed(value, 1), "OVER 32 (at 4x: " + row.Times4.Outcome() + ", at 64x: " +
                                     row.Times64.Outcome() + ")"};
    return {Fixed(value, 1), "OVER 32; from 4x to 64x: " + Fixed(times64 / times4, 1) + " (" +
                                 Fixed(times4, 4) + " s to " + Fixed(times64, 4) + " s)"};
}

void PrintScaling(const std::vector<TScaleRow>& rows)
{
    if (rows.empty())
        return;
    PrintHeading("Linear cost: median milliseconds per operation at the base size and at 16 times"
                 " it (the ratio must be at most 32);\n a sample repeats the operation until"
                 " it holds 20 ms of work (base ops: how often a base sample did)");
    std::printf("  %-13s %-16s %12s %-10s %10s %9s %10s %8s  %s\n", "shape", "operation", "base",
                "", "base ms", "base ops", "16x ms", "ratio", "verdict");
    for (const TScaleRow& row : rows) {
        const TVerdict verdict = ScaleVerdict(row);
        const double base = row.Base.Number("median_seconds");
        const double large = row.Large.Number("median_seconds");
        const double operations = row.Base.Number("operations");
        std::printf("  %-13s %-16s %12s %-10s %10s %9s %10s %8s  %s\n",
                    std::string(ScaleShapeName(row.Shape)).c_str(), row.Operation.c_str(),
                    Grouped(row.BaseUnits).c_str(), UnitName(row.Shape).c_str(),
                    base >= 0 ? Fixed(base * 1e3, 4).c_str() : "-",
                    operations > 0 ? Grouped(int64_t(operations)).c_str() : "-",
                    large >= 0 ? Fixed(large * 1e3, 4).c_str() : "-", verdict.Ratio.c_str(),
                    verdict.Text.c_str());
    }
}

} // namespace

void PrintTable(const TResults& results, const TChildMeasurements& children)
{
    std::printf("\n=== Pelmora benchmark: medians of repeated runs, one thread, MB = 10^6 bytes;"
                " x pugixml = figure / pugixml's on the same bytes and memory mode ===\n");
    PrintHeading("Loading a file into a tree (MB/s of file bytes; x pugixml: median of the"
                 " per-repetition ratios [lowest-highest], above 1 is faster;\n x read: the"
                 " figure over the file's read(2) rate)");
    PrintRateSection(results, TSection::Load,
                     {{kReused, "reloaded into one document"},
                      {kFresh, "fresh pages"},
                      {kNewEach, "new document each (information)"}},
                     true, false);
    PrintSettling(results);
    PrintHeading("Saving to memory (MB/s of the loaded file's bytes)");
    PrintRateSection(results, TSection::Save, {{kReused, "reused memory"}, {kFresh, "fresh pages"}},
                     false, true);
    PrintHeading("Loading, then reading every text, in one timed pass: our Text() of each item,"
                 " pugixml's child_value() of each\n element (MB/s of file bytes; one reloaded"
                 " document each)");
    PrintRateSection(results, TSection::LoadRead, {{kReused, "reloaded into one document"}},
                     false, false);
    PrintHeading("Loading, then listing the feed, in one timed pass: ListFeed, and pugixml"
                 " reading the same names of the\n same entries (MB/s of file bytes; one reloaded"
                 " document each)");
    PrintRateSection(results, TSection::LoadList, {{kReused, "reloaded into one document"}},
                     false, false);
    PrintListing(results);
    PrintWindow(results);
    PrintMemory(children.Memory);
    if (children.Window)
        PrintWindowMemory(*children.Window);
    if (children.Stream)
        PrintStream(*children.Stream);
    PrintScaling(children.Scaling);
    PrintTargets(results, children);
}

} // namespace pelmora::bench
