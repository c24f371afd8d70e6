// The rows measured in child processes: peak memory per library, the window tokenizer over a
// generated stream, and the linear-cost cases at their base size and at 16 times it.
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
    std::optional<TStreamRow> Stream;
    std::vector<TScaleRow> Scaling;
};

inline constexpr const char* kMemoryFeed = "rss2-100MB-crlf-indented.xml";
inline constexpr int kScaleFactor = 16;

std::vector<TMemoryRow> MeasureMemory(const std::string& child, const std::string& dataDir);
TStreamRow MeasureStream(const std::string& child, int64_t bytes);
std::vector<TScaleRow> MeasureScaling(const std::string& child, const std::string& dataDir);

} // namespace pelmora::bench
