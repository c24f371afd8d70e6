// pelmora-bench-child: one measurement per process, so that peak memory starts clean and a
// crash or a runaway case ends only its own run. The parent reads "key value" lines.
//   mem LOADER FILE                       peak memory of one load
//   stream BYTES                          the window tokenizer over a generated feed
//   scale SHAPE UNITS OP FILE REPS        one operation on a scale document (a display text
//                                         for the "display" operation): at least REPS
//                                         samples of at least 20 ms of work each (more while
//                                         the total is under 0.15 s)
#include "bench/FeedGen.h"
#include "bench/GeneratedStream.h"
#include "bench/Loaders.h"
#include "bench/Measure.h"

#ifdef PELMORA_BENCH_DISPLAY
#include "feed/DisplayText.h"
#include "feed/FeedText.h"
#endif

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"
#include "xml/LumXMLTokenizer.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace pelmora;
using namespace pelmora::bench;
using Clock = std::chrono::steady_clock;

namespace {

int MeasureLoadMemory(std::string_view key, const std::string& path)
{
    TLoader loader{};
    if (!LoaderFromKey(key, loader))
        return 2;
    InitLoaders();
    const int64_t baseline = ResidentKiB();
    const int64_t elements = LoadFile(loader, path, true);
    std::printf("baseline_kib %lld\npeak_kib %lld\nrusage_peak_kib %lld\nelements %lld\n",
                static_cast<long long>(baseline), static_cast<long long>(PeakResidentKiB()),
                static_cast<long long>(RusagePeakKiB()), static_cast<long long>(elements));
    return 0;
}

// Reads every token and its text, as the loader does, and returns the number of tokens.
template <class Tokenizer> int64_t ReadAllTokens(TStream& stream, uint64_t& textBytes)
{
    Tokenizer tokenizer(stream);
    int64_t tokens = 0;
    while (tokenizer.Token() != xtEOF) {
        textBytes += tokenizer.TokenText().size();
        ++tokens;
        tokenizer.NextToken();
    }
    return tokens;
}

int MeasureGeneratedStream(int64_t bytes)
{
    const TFeedOptions options{TFeedFormat::Rss2, true, true, 1};
    // The stream alone first, so the tokenizer's share of the time can be told apart.
    {
        TGeneratedFeedStream stream(options, bytes);
        char buffer[TXMLTokenizer::kWindowSize];
        const auto start = Clock::now();
        while (stream.Read(buffer, sizeof buffer) > 0) {
        }
        std::printf("generate_seconds %.6f\n", SecondsSince(start));
    }
    TGeneratedFeedStream stream(options, bytes);
    const int64_t peakBefore = PeakResidentKiB();
    const int64_t residentBefore = ResidentKiB();
    int64_t residentEarly = -1;
    uint64_t textBytes = 0;
    int64_t tokens = 0;
    const auto start = Clock::now();
    {
        TXMLTokenizer tokenizer(stream);
        while (tokenizer.Token() != xtEOF) {
            textBytes += tokenizer.TokenText().size();
            if (++tokens == 1'000'000)
                residentEarly = ResidentKiB();
            tokenizer.NextToken();
        }
    }
    std::printf("tokenize_seconds %.6f\n", SecondsSince(start));
    std::printf("tokens %lld\ntext_bytes %llu\n", static_cast<long long>(tokens),
                static_cast<unsigned long long>(textBytes));
    std::printf("resident_before_kib %lld\nresident_early_kib %lld\nresident_end_kib %lld\n",
                static_cast<long long>(residentBefore), static_cast<long long>(residentEarly),
                static_cast<long long>(ResidentKiB()));
    std::printf("peak_growth_kib %lld\n",
                static_cast<long long>(PeakResidentKiB() - peakBefore));
    return 0;
}

// Builds the tree a scale document loads into through the item operations, so that saving,
// clearing and destroying are measured apart from loading.
void BuildScaleTree(TLumXMLParser& parser, TScaleShape shape, int64_t units)
{
    TXMLItem& root = *parser.Root();
    switch (shape) {
    case TScaleShape::Attributes:
        root.SetName("r");
        root.SetText("x");
        for (int64_t i = 0; i < units; ++i) {
            const std::string n = std::to_string(i);
            root.Attributes().Add("a" + n + "=v" + n + (i % 16 == 0 ? " & w" : ""));
        }
        return;
    case TScaleShape::TextPieces: {
        root.SetName("r");
        std::string text;
        for (int64_t i = 0; i < units; ++i) {
            text += (i > 0 ? "\r\np" : "p") + std::to_string(i) + " & q";
            if (i % 2 == 1)
                root.New()->SetName("b");
        }
        root.SetText(text);
        return;
    }
    case TScaleShape::Siblings:
        root.SetName("r");
        for (int64_t i = 0; i < units; ++i) {
            TXMLItem* child = root.New();
            child->SetName("i");
            child->SetText(std::to_string(i % 1000));
        }
        return;
    case TScaleShape::Deep: {
        TXMLItem* item = &root;
        item->SetName("d");
        for (int64_t i = 1; i < units; ++i) {
            item = item->New();
            item->SetName("d");
        }
        item->SetText("x");
        return;
    }
    default:
        return;
    }
}

bool ShapeFromName(std::string_view name, TScaleShape& shape)
{
    for (TScaleShape candidate : AllScaleShapes()) {
        if (ScaleShapeName(candidate) == name) {
            shape = candidate;
            return true;
        }
    }
    return false;
}

// One repetition of an operation: prepares untimed, then returns the seconds of the work.
using TRepetition = std::function<double()>;

TRepetition ScaleOperation(std::string_view op, TScaleShape shape, int64_t units,
                           const std::string& path, const std::string& bytes)
{
    if (op == "load") {
        // Each load into the one component, as the reader reloads, on the memory of the tree
        // it replaces: loads on pages never touched before cost what the kernel's supply of
        // them costs at that moment, which swings with the machine's other work.
        auto parser = std::make_shared<TLumXMLParser>(nullptr);
        return [path, parser] {
            const auto start = Clock::now();
            parser->LoadFromFile(path);
            return SecondsSince(start);
        };
    }
    if (op == "tokenize-window" || op == "tokenize-whole") {
        const bool whole = op == "tokenize-whole";
        return [&bytes, whole] {
            TMemoryStream stream(bytes);
            uint64_t textBytes = 0;
            const auto start = Clock::now();
            if (whole)
                ReadAllTokens<TXMLLargeTokenizer>(stream, textBytes);
            else
                ReadAllTokens<TXMLTokenizer>(stream, textBytes);
            return SecondsSince(start);
        };
    }
    if (op == "save") {
        return [shape, units] {
            auto* parser = new TLumXMLParser(nullptr);
            BuildScaleTree(*parser, shape, units);
            // A deep tree saved with indentation would be quadratic in size by design.
            parser->SetCrLfInAsString(shape != TScaleShape::Deep);
            TMemoryStream out;
            const auto start = Clock::now();
            parser->SaveToStream(out, false);
            return SecondsSince(start);
        };
    }
#ifdef PELMORA_BENCH_DISPLAY
    if (op == "display") {
        // The file is a cell's text as the engine gives it: shown as an HTML description.
        auto row = std::make_shared<TFeedRow>();
        row->Description = bytes;
        return [row] {
            static const TFeedTextDecoder decoder("UTF-8");
            const auto start = Clock::now();
            const TFeedRow shown = DisplayRow(*row, decoder);
            return SecondsSince(start);
        };
    }
#endif
    if (op == "clear") {
        return [shape, units] {
            auto* parser = new TLumXMLParser(nullptr);
            BuildScaleTree(*parser, shape, units);
            const auto start = Clock::now();
            parser->Clear();
            return SecondsSince(start);
        };
    }
    if (op == "destroy") {
        return [shape, units] {
            auto parser = std::make_unique<TLumXMLParser>(nullptr);
            BuildScaleTree(*parser, shape, units);
            const auto start = Clock::now();
            parser.reset();
            return SecondsSince(start);
        };
    }
    return {};
}

int MeasureScale(const std::vector<std::string_view>& args)
{
    TScaleShape shape{};
    if (!ShapeFromName(args[0], shape))
        return 2;
    const int64_t units = std::strtoll(std::string(args[1]).c_str(), nullptr, 10);
    const std::string path(args[3]);
    const int repetitions = std::max(1, std::atoi(std::string(args[4]).c_str()));
    const bool needsBytes = args[2].starts_with("tokenize") || args[2] == "display";
    const std::string bytes = needsBytes ? ReadFileBytes(path) : std::string();
    const TRepetition repetition = ScaleOperation(args[2], shape, units, path, bytes);
    if (!repetition)
        return 2;
    // A sample is at least kMinimumSample of work, the operation repeated as often as that
    // takes and its time shared out, so that one slow run of a short operation cannot swing
    // the ratio; short operations also take more samples, so that the median is not one
    // timer's noise. An operation of microseconds whose preparation takes milliseconds stops
    // at kSampleBudget of wall time instead.
    constexpr double kMinimumSample = 0.02;
    constexpr double kSampleBudget = 1.0;
    constexpr double kMinimumTotal = 0.15;
    constexpr double kExtraSamplesBudget = 3.0;
    constexpr int kMostRepetitions = 25;
    if (args[2] == "load")
        repetition();  // untimed: the memory the samples reuse
    std::vector<double> seconds;
    double total = 0;
    int operations = 0;
    const auto start = Clock::now();
    while (int(seconds.size()) < repetitions ||
           (total < kMinimumTotal && int(seconds.size()) < kMostRepetitions &&
            SecondsSince(start) < kExtraSamplesBudget)) {
        const auto sampleStart = Clock::now();
        double work = 0;
        operations = 0;
        while (operations == 0 ||
               (work < kMinimumSample && SecondsSince(sampleStart) < kSampleBudget)) {
            work += repetition();
            ++operations;
        }
        seconds.push_back(work / operations);
        total += work;
        std::printf("seconds %.9f\noperations %d\n", seconds.back(), operations);
        std::fflush(stdout);
    }
    std::printf("median_seconds %.9f\nwork_seconds %.6f\n", Median(seconds), total);
    std::fflush(stdout);
    // The trees are left to the process's end on purpose: a deep tree's destruction is a case
    // of its own.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "mem")
            return MeasureLoadMemory(args[1], std::string(args[2]));
        if (args.size() == 2 && args[0] == "stream")
            return MeasureGeneratedStream(std::strtoll(std::string(args[1]).c_str(), nullptr,
                                                       10));
        if (args.size() == 6 && args[0] == "scale")
            return MeasureScale({args.begin() + 1, args.end()});
    } catch (const std::exception& error) {
        std::printf("error %s\n", error.what());
        std::fflush(stdout);
        return 3;
    }
    std::fputs("usage: pelmora-bench-child mem LOADER FILE | stream BYTES |"
               " scale SHAPE UNITS OP FILE REPS\n",
               stderr);
    return 2;
}
