#include "bench/Table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace pelmora::bench {

namespace {

// 1234567 as "1,234,567".
std::string Grouped(int64_t value)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Megabytes(uint64_t bytes) { return Fixed(double(bytes) / 1e6, 2) + " MB"; }

void PrintHeading(const char* text) { std::printf("\n%s\n", text); }

// The MB/s and ratio cells of one mode, or dashes when the row was not run in it.
std::string RateCells(const TResults& results, const TThroughputRow* row)
{
    char cells[64];
    if (!row || (row->Error.empty() && row->Seconds.empty())) {
        std::snprintf(cells, sizeof cells, "%10s %10s", "-", "-");
        return cells;
    }
    if (!row->Error.empty()) {
        std::snprintf(cells, sizeof cells, "%21s", "failed");
        return cells;
    }
    const TThroughputRow* reference = results.Reference(*row);
    const double rate = row->MegabytesPerSecond();
    const double referenceRate = reference ? reference->MegabytesPerSecond() : 0;
    const std::string ratio = referenceRate > 0 ? Fixed(rate / referenceRate, 2) : "-";
    std::snprintf(cells, sizeof cells, "%10.1f %10s", rate, ratio.c_str());
    return cells;
}

// Whether the row's benchmark ran (a filter may have left it out).
bool WasRun(const TThroughputRow& row) { return !row.Seconds.empty() || !row.Error.empty(); }

const TThroughputRow* FindRow(const TResults& results, TSection section,
                              const std::string& subject, const std::string& label,
                              const char* mode)
{
    for (const TThroughputRow& row : results.Rows)
        if (row.Section == section && row.Subject == subject && row.Label == label &&
            row.Mode == mode)
            return &row;
    return nullptr;
}

void PrintErrors(const TResults& results, TSection section)
{
    for (const TThroughputRow& row : results.Rows)
        if (row.Section == section && !row.Error.empty())
            std::printf("    %s (%s): %s\n", row.Label.c_str(), row.Mode.c_str(),
                        row.Error.c_str());
}

// One block per subject; one line per label, with the reused and the fresh cells side by side.
void PrintRateSection(const TResults& results, TSection section, bool withOutput)
{
    if (std::none_of(results.Rows.begin(), results.Rows.end(), [&](const TThroughputRow& row) {
            return row.Section == section && WasRun(row);
        })) {
        std::printf("  not measured\n");
        return;
    }
    std::printf("%-46s %21s %21s%s\n", "", "reused memory", "fresh pages",
                withOutput ? "      output" : "");
    std::printf("%-46s %10s %10s %10s %10s\n", "", "MB/s", "x pugixml", "MB/s", "x pugixml");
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
        for (const TThroughputRow* first : labels) {
            const TThroughputRow* reused =
                FindRow(results, section, subject, first->Label, "reused");
            const TThroughputRow* fresh = FindRow(results, section, subject, first->Label, "fresh");
            std::printf("  %-44s %s %s", first->Label.c_str(), RateCells(results, reused).c_str(),
                        RateCells(results, fresh).c_str());
            if (withOutput && reused && reused->OutputBytes > 0)
                std::printf(" %11s", Megabytes(reused->OutputBytes).c_str());
            std::printf("\n");
        }
    }
    PrintErrors(results, section);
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

void PrintMemory(const std::vector<TMemoryRow>& rows)
{
    if (rows.empty())
        return;
    std::printf("\nPeak resident memory loading %s (%s), one new process per library\n",
                rows.front().File.c_str(), Megabytes(rows.front().FileBytes).c_str());
    std::printf("  %-28s %10s %10s %8s %10s %11s %10s %10s\n", "", "peak MiB", "ru_maxrss",
                "x file", "elements", "bytes/elem", "x pugixml", "start MiB");
    double pugixmlPeak = 0;
    for (const TMemoryRow& row : rows)
        if (row.Loader == TLoader::Pugixml && row.Result.Succeeded())
            pugixmlPeak = row.Result.Number("peak_kib");
    for (const TMemoryRow& row : rows) {
        const std::string name(LoaderName(row.Loader));
        if (!row.Result.Succeeded()) {
            std::printf("  %-28s %s\n", name.c_str(), row.Result.Outcome().c_str());
            continue;
        }
        const double peak = row.Result.Number("peak_kib");
        const double start = row.Result.Number("baseline_kib");
        const double elements = row.Result.Number("elements");
        std::printf("  %-28s %10.1f %10.1f %8.2f %10s %11.1f %10s %10.1f\n", name.c_str(),
                    peak / 1024, row.Result.Number("rusage_peak_kib") / 1024,
                    peak * 1024 / double(row.FileBytes), Grouped(int64_t(elements)).c_str(),
                    elements > 0 ? (peak - start) * 1024 / elements : 0.0,
                    pugixmlPeak > 0 ? Fixed(peak / pugixmlPeak, 2).c_str() : "-", start / 1024);
    }
    std::printf("  (peak: VmHWM of the process; x file: peak / file bytes; bytes/elem: growth"
                " from the start / elements;\n   x pugixml: peak / pugixml's peak, below 1 is"
                " smaller)\n");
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
    case TScaleShape::TextPieces: return "pieces";
    case TScaleShape::LongText:
    case TScaleShape::LongComment:
    case TScaleShape::LongTag: return "bytes";
    case TScaleShape::Siblings: return "elements";
    case TScaleShape::Deep: return "levels";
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
    const auto error = row.Base.Values.find("error");
    if (row.Operation == "tokenize-window" && error != row.Base.Values.end() &&
        error->second.starts_with("Line too long"))
        return {"-", "raises \"" + error->second +
                         "\": markup longer than the window; the load row falls back"};
    if (!row.Base.Succeeded())
        return {"-", "base size: " + row.Base.Outcome()};
    if (row.Large.TimedOut) {
        // The base run's setup, grown 16 times, is taken off the time the large run had.
        const double setup = std::max(0.0, row.Base.Seconds - 5 * base) * kScaleFactor;
        const double bound = base > 0 ? (row.Large.Seconds - setup) / base : 0;
        return {"> " + Fixed(bound, 0), "TIMEOUT after " + Fixed(row.Large.Seconds, 0) + " s" +
                                             (bound > 32 ? ": OVER 32" : "")};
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
    PrintHeading("Linear cost: median seconds at the base size and at 16 times it"
                 " (the ratio must be at most 32)");
    std::printf("  %-13s %-16s %12s %-10s %10s %10s %8s  %s\n", "shape", "operation", "base",
                "", "base s", "16x s", "ratio", "verdict");
    for (const TScaleRow& row : rows) {
        const TVerdict verdict = ScaleVerdict(row);
        const double base = row.Base.Number("median_seconds");
        const double large = row.Large.Number("median_seconds");
        std::printf("  %-13s %-16s %12s %-10s %10s %10s %8s  %s\n",
                    std::string(ScaleShapeName(row.Shape)).c_str(), row.Operation.c_str(),
                    Grouped(row.BaseUnits).c_str(), UnitName(row.Shape).c_str(),
                    base >= 0 ? Fixed(base, 4).c_str() : "-",
                    large >= 0 ? Fixed(large, 4).c_str() : "-", verdict.Ratio.c_str(),
                    verdict.Text.c_str());
    }
}

} // namespace

void PrintTable(const TResults& results, const TChildMeasurements& children)
{
    std::printf("\n=== Pelmora benchmark: medians of repeated runs, one thread, MB = 10^6 bytes;"
                " x pugixml = figure / pugixml's on the same bytes and memory mode ===\n");
    PrintHeading("Loading a file into a tree (MB/s of file bytes; above 1 x pugixml is faster)");
    PrintRateSection(results, TSection::Load, false);
    PrintHeading("Saving to memory (MB/s of the loaded file's bytes)");
    PrintRateSection(results, TSection::Save, true);
    PrintListing(results);
    PrintWindow(results);
    PrintMemory(children.Memory);
    if (children.Stream)
        PrintStream(*children.Stream);
    PrintScaling(children.Scaling);
}

} // namespace pelmora::bench
