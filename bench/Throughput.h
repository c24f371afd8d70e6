// The Google Benchmark rows: loading, saving and listing, each a median of repeated runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace pelmora::bench {

enum class TSection { Load, Save, List, Window };

// The saving rows: the file they save, and our two savers' labels.
inline constexpr const char* kSaveFile = "rss2-10MB-crlf-indented.xml";
inline constexpr const char* kSaveCrLfOnLabel = "pelmora SaveToStream, CrLfInAsString on";
inline constexpr const char* kSaveCrLfOffLabel = "pelmora SaveToStream, CrLfInAsString off";

struct TThroughputRow {
    std::string Key;       // the benchmark's registered name
    TSection Section = TSection::Load;
    std::string Subject;   // the data file
    std::string Label;     // who does the work, and how
    std::string Mode;      // "reused" or "fresh" memory
    bool IsReference = false;  // pugixml's row, which the others are compared with
    uint64_t Bytes = 0;        // file bytes per iteration
    int64_t Rows = 0;          // list rows per iteration
    uint64_t OutputBytes = 0;  // bytes a save produced
    std::vector<double> Seconds;  // one per repetition: seconds per iteration
    std::string Error;

    double MedianSeconds() const;
    double MegabytesPerSecond() const;
};

struct TResults {
    std::deque<TThroughputRow> Rows;  // a deque: registered benchmarks keep pointers to rows
    TThroughputRow* Find(const std::string& key);
    const TThroughputRow* Find(TSection section, const std::string& subject,
                               const std::string& label, const std::string& mode) const;
    // pugixml's row for the same section, subject and mode.
    const TThroughputRow* Reference(const TThroughputRow& row) const;
    // The row's rate over its reference's, or -1 when either was not measured.
    double Ratio(const TThroughputRow& row) const;
};

void RegisterThroughputBenchmarks(const std::string& dataDir, TResults& results);
// The window's rows (built only with the window).
void RegisterWindowBenchmarks(const std::string& dataDir, TResults& results);

// Collects each repetition's time into the results and prints one line per benchmark.
class TProgressReporter : public benchmark::BenchmarkReporter {
public:
    explicit TProgressReporter(TResults& results) : FResults(results) {}
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& report) override;

private:
    TResults& FResults;
};

} // namespace pelmora::bench
