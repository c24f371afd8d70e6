// The Google Benchmark rows: loading, saving and listing, each a median of repeated runs.
#pragma once

#include "bench/Verdict.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace pelmora::bench {

// LoadRead: a load, then every item's text read; LoadList: a load, then the feed listed.
enum class TSection { Load, Save, List, Window, Read, LoadRead, LoadList };

// The memory modes of the rate rows. Reused: a reload into one long-lived document, the
// allocator keeping freed memory (what the reader does); fresh: a new document on pages handed
// back to the system; new: a new document each time on reused memory, shown as information.
inline constexpr const char* kReused = "reused";
inline constexpr const char* kFresh = "fresh";
inline constexpr const char* kNewEach = "new";
// The read(2) row of a file: the machine's own limit for getting its bytes into memory.
inline constexpr const char* kReadMode = "read";

// The label of the one-line feed's reload through "./" and its name (FeedGen.h names it).
inline constexpr const char* kRelativePathLabel = "pelmora LoadFromFile, ./";

// The saving rows: the file they save, and our two savers' labels.
inline constexpr const char* kSaveFile = "rss2-10MB-crlf-indented.xml";
inline constexpr const char* kSaveCrLfOnLabel = "pelmora SaveToStream, CrLfInAsString on";
inline constexpr const char* kSaveCrLfOffLabel = "pelmora SaveToStream, CrLfInAsString off";

struct TThroughputRow {
    std::string Key;       // the benchmark's registered name
    TSection Section = TSection::Load;
    std::string Subject;   // the data file
    std::string Label;     // who does the work, and how
    std::string Mode;      // kReused, kFresh, kNewEach or kReadMode
    bool IsReference = false;  // pugixml's row, which the others are compared with
    uint64_t Bytes = 0;        // file bytes per iteration
    int64_t Rows = 0;          // list rows per iteration
    uint64_t OutputBytes = 0;  // bytes a save produced
    std::vector<double> Seconds;  // one per repetition: seconds per iteration
    // Fresh rows: the probe loads each run took until the freed memory had settled; negative
    // when the probes ran out first.
    std::vector<int> SettleProbes;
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
    // The row's rate over its reference's, repetition by repetition; not measured when either
    // row was not.
    TRatioSpread Ratio(const TThroughputRow& row) const;
    // The read(2) row of the row's file, or nullptr.
    const TThroughputRow* ReadLimit(const TThroughputRow& row) const;
    // The row's rate over its file's read(2) rate (the read row's median).
    TRatioSpread OfRead(const TThroughputRow& row) const;
};

// repetitions: every row's repetition count, or 0 for each row's own (more for short rows).
void RegisterThroughputBenchmarks(const std::string& dataDir, int repetitions,
                                  TResults& results);
// The window's rows (built only with the window).
void RegisterWindowBenchmarks(const std::string& dataDir, TResults& results);
// Sorting and finding the list's rows in the behaviour (built only with it).
void RegisterRowOrderBenchmarks(TResults& results);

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
