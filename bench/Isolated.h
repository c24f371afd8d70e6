// The rows measured in child processes: peak memory per library, the window's resident memory,
// the window tokenizer over a generated stream, and the linear-cost cases at their base size and
// at 16 times it.
#pragma once

#include "bench/Children.h"
#include "bench/FeedGen.h"
#include "bench/Loaders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::bench {

struct TMemoryRow {
    TLoader Loader{};
    std::string File;
    uint64_t FileBytes = 0;
    TChildResult Result;
};

// The window that listed a large feed and then a one-row feed, beside a fresh window that
// listed only the one-row feed, each in a process of its own so they share no heap.
struct TWindowMemory {
    std::string LargeFeed;
    std::string SmallFeed;
    TChildResult AfterLarge;
    TChildResult Fresh;
};

struct TStreamRow {
    int64_t Bytes = 0;
    TChildResult Result;
};

struct TScaleRow {
    TScaleShape Shape{};
    std::string Operation;
    int64_t BaseUnits = 0;
    TChildResult Base;   // at the base size
    TChildResult Large;  // at 16 times it
    // Only when Large took more than 32 times Base: runs at 4 and 64 times the base size, to
    // tell a cost that keeps growing faster than the size from a base that fit in the caches.
    TChildResult Times4;
    TChildResult Times64;
};

struct TChildMeasurements {
    std::vector<TMemoryRow> Memory;
    std::optional<TWindowMemory> Window;
    std::optional<TStreamRow> Stream;
    std::vector<TScaleRow> Scaling;
};

inline constexpr const char* kMemoryFeed = "rss2-100MB-crlf-indented.xml";
inline constexpr const char* kWindowLargeFeed = "rss2-50MB-crlf-indented.xml";
inline constexpr const char* kWindowSmallFeed = "rss2-1-items.xml";
inline constexpr int kScaleFactor = 16;

// The feed with every library, then the large siblings and deep documents with our two loaders
// and pugixml; rows in that order, one file after another.
std::vector<TMemoryRow> MeasureMemory(const std::string& child, const std::string& dataDir);
TWindowMemory MeasureWindowMemory(const std::string& windowChild, const std::string& dataDir);
TStreamRow MeasureStream(const std::string& child, int64_t bytes);
std::vector<TScaleRow> MeasureScaling(const std::string& child, const std::string& dataDir);

// The row of that file and loader, or nullptr.
const TMemoryRow* FindMemoryRow(const std::vector<TMemoryRow>& rows, const std::string& file,
                                TLoader loader);
// Growth of resident memory over the load, per element; -1 when not measured.
double BytesPerElement(const TMemoryRow& row);
// The row's peak over pugixml's on the same file; -1 when either was not measured.
double PeakRatio(const std::vector<TMemoryRow>& rows, const TMemoryRow& row);
// How much more the window that listed the large feed holds, in MiB; -1e9 when not measured.
double WindowDifferenceMiB(const TWindowMemory& window);
// The 16x run's median over the base run's; -1 when either did not finish.
double ScaleRatio(const TScaleRow& row);
// Whether the row is the window tokenizer refusing markup longer than its window, as it must.
bool RefusedByWindow(const TScaleRow& row);

} // namespace pelmora::bench
