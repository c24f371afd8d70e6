#include "bench/Isolated.h"

#include <algorithm>
#include <cstdio>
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
    case TScaleShape::LongText:
    case TScaleShape::LongComment:
    case TScaleShape::LongTag: return {"tokenize-window", "tokenize-whole", "load"};
    case TScaleShape::Siblings: return {"load", "clear", "save"};
    case TScaleShape::Deep: return {"load", "save", "destroy"};
    }
    return {};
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
TChildResult RunExtraSize(const std::string& child, const std::string& dataDir, TScaleShape shape,
                          int64_t units, const std::string& operation)
{
    TDataFile file;
    file.IsFeed = false;
    file.Shape = shape;
    file.Units = units;
    file.Name = ScaleFileName(shape, units);
    WriteDataFile(dataDir, file);
    TChildResult result = RunScale(child, dataDir, shape, units, operation, 3, 300);
    std::remove((dataDir + "/" + file.Name).c_str());
    return result;
}

} // namespace

std::vector<TMemoryRow> MeasureMemory(const std::string& child, const std::string& dataDir)
{
    std::vector<TMemoryRow> rows;
    const std::string path = dataDir + "/" + kMemoryFeed;
    for (TLoader loader : AllLoaders()) {
        std::fprintf(stderr, "  memory %-28s", std::string(LoaderName(loader)).c_str());
        TMemoryRow row;
        row.Loader = loader;
        row.File = kMemoryFeed;
        row.FileBytes = FileBytes(path);
        row.Result = RunChild(child, {"mem", std::string(LoaderKey(loader)), path}, 600);
        std::fprintf(stderr, " %s, peak %.0f MiB\n", row.Result.Outcome().c_str(),
                     row.Result.Number("peak_kib") / 1024);
        rows.push_back(std::move(row));
    }
    return rows;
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
            row.BaseUnits = ScaleBaseUnits(shape);
            std::fprintf(stderr, "  scale %-13s %-16s", std::string(ScaleShapeName(shape)).c_str(),
                         operation.c_str());
            row.Base = RunScale(child, dataDir, shape, row.BaseUnits, operation, 5, 300);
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
                row.Times4 = RunExtraSize(child, dataDir, shape, row.BaseUnits * 4, operation);
                row.Times64 = RunExtraSize(child, dataDir, shape, row.BaseUnits * 64, operation);
            }
            std::fprintf(stderr, " base %s %.4f s, 16x %s %.4f s\n",
                         row.Base.Outcome().c_str(), base, row.Large.Outcome().c_str(),
                         row.Large.Number("median_seconds"));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace pelmora::bench
