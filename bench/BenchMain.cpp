// pelmora-bench: measures our engine against the usual C++ XML libraries on the same files and
// prints one table. Usage: pelmora-bench --data DIR [--child PATH] [--window-child PATH]
// [--skip-memory] [--skip-stream] [--skip-scaling] [--stream-bytes N] [--repetitions N]
// [--malloc-defaults] [Google Benchmark flags]. --malloc-defaults leaves glibc's allocator as it
// comes (large blocks mapped and unmapped each time), instead of keeping freed memory for reuse.
// --repetitions gives every row that many repetitions instead of its own count. The rows'
// repetitions run interleaved in a random order unless a
// --benchmark_enable_random_interleaving flag says otherwise.
#include "bench/Children.h"
#include "bench/FeedGen.h"
#include "bench/Loaders.h"
#include "bench/Measure.h"
#include "bench/Table.h"
#include "bench/Throughput.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>

using namespace pelmora::bench;

namespace {

struct TOptions {
    std::string DataDir;
    std::string Child = PELMORA_BENCH_CHILD;
#ifdef PELMORA_BENCH_WINDOW_CHILD
    std::string WindowChild = PELMORA_BENCH_WINDOW_CHILD;
#else
    std::string WindowChild;  // built without the window
#endif
    bool Memory = true;
    bool Stream = true;
    bool Scaling = true;
    int64_t StreamBytes = 1'000'000'000;
    int Repetitions = 0;  // each row's own
};

bool HasFlag(int argc, char** argv, std::string_view flag)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] == flag)
            return true;
    return false;
}

bool HasFlagPrefix(int argc, char** argv, std::string_view prefix)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(prefix))
            return true;
    return false;
}

bool ParseOptions(int argc, char** argv, TOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--data" && hasValue)
            options.DataDir = argv[++i];
        else if (arg == "--child" && hasValue)
            options.Child = argv[++i];
        else if (arg == "--window-child" && hasValue)
            options.WindowChild = argv[++i];
        else if (arg == "--stream-bytes" && hasValue)
            options.StreamBytes = std::strtoll(argv[++i], nullptr, 10);
        else if (arg == "--repetitions" && hasValue)
            options.Repetitions = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--skip-memory")
            options.Memory = false;
        else if (arg == "--skip-stream")
            options.Stream = false;
        else if (arg == "--skip-scaling")
            options.Scaling = false;
        else if (arg == "--malloc-defaults")
            continue;  // read before the allocator was set up
        else
            return false;
    }
    return !options.DataDir.empty();
}

bool FilesExist(const std::string& directory)
{
    std::vector<TDataFile> files = FeedDataFiles();
    for (const TDataFile& file : ScaleDataFiles())
        files.push_back(file);
    for (const TDataFile& file : files) {
        struct stat info {};
        if (::stat((directory + "/" + file.Name).c_str(), &info) != 0) {
            std::fprintf(stderr, "pelmora-bench: %s/%s is missing; run pelmora-feedgen all %s\n",
                         directory.c_str(), file.Name.c_str(), directory.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays in the process, so "reused" runs really reuse it and "fresh" runs
    // get new pages only through the explicit trim between their iterations.
    if (!HasFlag(argc, argv, "--malloc-defaults")) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, -1);
    }
    // Interleaved repetitions spread a busy moment of the machine over many rows, a
    // repetition of each, instead of letting it decide one row.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!HasFlagPrefix(argc, argv, "--benchmark_enable_random_interleaving"))
        arguments.insert(arguments.begin() + 1, interleave);
    arguments.push_back(nullptr);
    argc = int(arguments.size()) - 1;
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs("usage: pelmora-bench --data DIR [--child PATH] [--window-child PATH]"
                   " [--skip-memory] [--skip-stream] [--skip-scaling] [--stream-bytes N]"
                   " [--repetitions N] [--malloc-defaults] [--benchmark_... flags]\n",
                   stderr);
        return 2;
    }
    if (!FilesExist(options.DataDir))
        return 1;
    InitLoaders();

    // Memory first, while this process is small and nothing else has churned the machine.
    TChildMeasurements children;
    if (options.Memory)
        children.Memory = MeasureMemory(options.Child, options.DataDir);
    if (options.Memory && !options.WindowChild.empty())
        children.Window = MeasureWindowMemory(options.WindowChild, options.DataDir);

    TResults results;
    RegisterThroughputBenchmarks(options.DataDir, options.Repetitions, results);
    TProgressReporter reporter(results);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (options.Stream)
        children.Stream = MeasureStream(options.Child, options.StreamBytes);
    if (options.Scaling)
        children.Scaling = MeasureScaling(options.Child, options.DataDir);
    PrintTable(results, children);
    return 0;
}
