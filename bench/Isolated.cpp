#include "bench/Isolated.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace pelmora::bench {

namespace {

uint64_t FileBytes(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

// The operations each shape is measured with.
std::vector<std::string> ScaleOperations(TScaleShape shape)
{
    switch (shape) {
    case TScaleShape::Attributes:
    case TScaleShape::TextPieces: return {"load", "save"};
    case TScaleShape::EntityPieces: return {"load"};
    case TScaleShape::LongText:
    case TScaleShape::LongComment:
    case TScaleShape::LongTag: return {"tokenize-window", "tokenize-whole", "load"};
    case TScaleShape::Siblings: return {"load", "clear", "save"};
    case TScaleShape::Deep: return {"load", "save", "destroy"};
    case TScaleShape::OpenQuotes:
    case TScaleShape::OpenComments:
    case TScaleShape::OpenScript:
    case TScaleShape::OpenStyle:
    case TScaleShape::NestedMarkup:
    case TScaleShape::References: return {"display"};
    }
    return {};
}

// The base size of an operation. Destroying gives a tree's large pages back, but a tree of the
// shape's base size stays under what the engine keeps for the next load and costs next to
// nothing, far less than 20 ms a sample: its base is a tree whose pages really go back.
int64_t OperationBaseUnits(TScaleShape shape, const std::string& operation)
{
    if (shape == TScaleShape::Deep && operation == "destroy")
        return 250'000;
    return ScaleBaseUnits(shape);
}

TChildResult RunScale(const std::string& child, const std::string& dataDir, TScaleShape shape,
                      int64_t units, const std::string& operation, int repetitions,
                      double timeout)
{
    return RunChild(child,
                    {"scale", std::string(ScaleShapeName(shape)), std::to_string(units),
                     operation, dataDir + "/" + ScaleFileName(shape, units),
                     std::to_string(repetitions)},
                    timeout);
}

// Writes a document of a size the data set does not hold, measures it, and removes it again.
// The limit lets a proportional cost through with room to spare, and stops a runaway one.
TChildResult RunExtraSize(const std::string& child, const std::string& dataDir, TScaleShape shape,
                          int64_t units, const std::string& operation, double limit)
{
    TDataFile file;
    file.IsFeed = false;
    file.Shape = shape;
    file.Units = units;
    file.Name = ScaleFileName(shape, units);
    WriteDataFile(dataDir, file);
    TChildResult result = RunScale(child, dataDir, shape, units, operation, 3, limit);
    std::remove((dataDir + "/" + file.Name).c_str());
    return result;
}

} // namespace

std::vector<TMemoryRow> MeasureMemory(const std::string& child, const std::string& dataDir)
{
    const int64_t largeUnits = ScaleBaseUnits(TScaleShape::Siblings) * kScaleFactor;
    const std::vector<TLoader> oursAndPugixml = {
        TLoader::PelmoraLoadFromFile, TLoader::PelmoraLoadWholeStream, TLoader::Pugixml};
    const std::pair<std::string, std::vector<TLoader>> files[] = {
        {kMemoryFeed, AllLoaders()},
        {ScaleFileName(TScaleShape::Siblings, largeUnits), oursAndPugixml},
        {ScaleFileName(TScaleShape::Deep, largeUnits), oursAndPugixml},
    };
    std::vector<TMemoryRow> rows;
    for (const auto& [name, loaders] : files) {
        const std::string path = dataDir + "/" + name;
        for (TLoader loader : loaders) {
            std::fprintf(stderr, "  memory %-36s %-28s", name.c_str(),
                         std::string(LoaderName(loader)).c_str());
            TMemoryRow row;
            row.Loader = loader;
            row.File = name;
            row.FileBytes = FileBytes(path);
            row.Result = RunChild(child, {"mem", std::string(LoaderKey(loader)), path}, 600);
            std::fprintf(stderr, " %s, peak %.0f MiB\n", row.Result.Outcome().c_str(),
                         row.Result.Number("peak_kib") / 1024);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

TWindowMemory MeasureWindowMemory(const std::string& windowChild, const std::string& dataDir)
{
    // The window fetches file:// addresses, which need absolute paths.
    const auto absolute = [&](const char* name) {
        return std::filesystem::absolute(dataDir + "/" + name).string();
    };
    TWindowMemory window;
    window.LargeFeed = kWindowLargeFeed;
    window.SmallFeed = kWindowSmallFeed;
    std::fprintf(stderr, "  window memory after %s, then %s", kWindowLargeFeed, kWindowSmallFeed);
    window.AfterLarge =
        RunChild(windowChild, {absolute(kWindowLargeFeed), absolute(kWindowSmallFeed)}, 600);
    std::fprintf(stderr, ": %s; a fresh window with %s only", window.AfterLarge.Outcome().c_str(),
                 kWindowSmallFeed);
    window.Fresh = RunChild(windowChild, {absolute(kWindowSmallFeed)}, 120);
    std::fprintf(stderr, ": %s\n", window.Fresh.Outcome().c_str());
    return window;
}

TStreamRow MeasureStream(const std::string& child, int64_t bytes)
{
    std::fprintf(stderr, "  window tokenizer over a generated stream of %lld bytes",
                 static_cast<long long>(bytes));
    TStreamRow row;
    row.Bytes = bytes;
    row.Result = RunChild(child, {"stream", std::to_string(bytes)}, 900);
    std::fprintf(stderr, ": %s\n", row.Result.Outcome().c_str());
    return row;
}

std::vector<TScaleRow> MeasureScaling(const std::string& child, const std::string& dataDir)
{
    std::vector<TScaleRow> rows;
    for (TScaleShape shape : AllScaleShapes()) {
        for (const std::string& operation : ScaleOperations(shape)) {
            TScaleRow row;
            row.Shape = shape;
            row.Operation = operation;
            row.BaseUnits = OperationBaseUnits(shape, operation);
            std::fprintf(stderr, "  scale %-13s %-16s", std::string(ScaleShapeName(shape)).c_str(),
                         operation.c_str());
            row.Base = RunScale(child, dataDir, shape, row.BaseUnits, operation, 7, 300);
            const double base = row.Base.Number("median_seconds");
            if (row.Base.Succeeded() && base >= 0) {
                // A proportional cost needs about 16 times the base; allowing 64 times (plus
                // the setup) still tells a runaway case from a slow one.
                const int repetitions = base * kScaleFactor < 1.0 ? 3 : 1;
                const double timeout =
                    std::clamp(64 * base * repetitions + 20 + 4 * row.Base.Seconds, 30.0, 240.0);
                row.Large = RunScale(child, dataDir, shape, row.BaseUnits * kScaleFactor,
                                     operation, repetitions, timeout);
            }
            const double large = row.Large.Number("median_seconds");
            if (row.Large.Succeeded() && base > 0 && large / base > 32) {
                // Eight times what a proportional cost needs, three runs each.
                const auto limit = [&](int factor) {
                    return std::clamp(3 * 8 * factor * base + 20 + 4 * row.Base.Seconds, 30.0,
                                      300.0);
                };
                row.Times4 =
                    RunExtraSize(child, dataDir, shape, row.BaseUnits * 4, operation, limit(4));
                row.Times64 =
                    RunExtraSize(child, dataDir, shape, row.BaseUnits * 64, operation, limit(64));
            }
            std::fprintf(stderr, " base %s %.6f s (%.0f per sample), 16x %s %.6f s\n",
                         row.Base.Outcome().c_str(), base, row.Base.Number("operations"),
                         row.Large.Outcome().c_str(), row.Large.Number("median_seconds"));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

const TMemoryRow* FindMemoryRow(const std::vector<TMemoryRow>& rows, const std::string& file,
                                TLoader loader)
{
    for (const TMemoryRow& row : rows)
        if (row.File == file && row.Loader == loader)
            return &row;
    return nullptr;
}

double BytesPerElement(const TMemoryRow& row)
{
    const double elements = row.Result.Number("elements");
    if (!row.Result.Succeeded() || elements <= 0)
        return -1;
    return (row.Result.Number("peak_kib") - row.Result.Number("baseline_kib")) * 1024 / elements;
}

double PeakRatio(const std::vector<TMemoryRow>& rows, const TMemoryRow& row)
{
    const TMemoryRow* pugixml = FindMemoryRow(rows, row.File, TLoader::Pugixml);
    if (!pugixml || !pugixml->Result.Succeeded() || !row.Result.Succeeded())
        return -1;
    const double reference = pugixml->Result.Number("peak_kib");
    return reference > 0 ? row.Result.Number("peak_kib") / reference : -1;
}

double WindowDifferenceMiB(const TWindowMemory& window)
{
    if (!window.AfterLarge.Succeeded() || !window.Fresh.Succeeded())
        return -1e9;
    return (window.AfterLarge.Number("resident_kib") - window.Fresh.Number("resident_kib")) /
           1024;
}

double ScaleRatio(const TScaleRow& row)
{
    const double base = row.Base.Number("median_seconds");
    const double large = row.Large.Number("median_seconds");
    if (!row.Base.Succeeded() || !row.Large.Succeeded() || base <= 0 || large < 0)
        return -1;
    return large / base;
}

bool RefusedByWindow(const TScaleRow& row)
{
    const auto error = row.Base.Values.find("error");
    return row.Operation == "tokenize-window" && error != row.Base.Values.end() &&
           error->second.starts_with("Line too long");
}

} // namespace pelmora::bench
