#include "bench/Throughput.h"

#include "bench/Loaders.h"
#include "bench/Measure.h"

#include "platform/Memory.h"
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"
#ifdef PELMORA_BENCH_LISTING
#include "feed/FeedListing.h"
#endif

#include <pugixml.hpp>
#include <tinyxml2.h>

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <map>
#include <memory>

namespace pelmora::bench {

double TThroughputRow::MedianSeconds() const { return Median(Seconds); }

double TThroughputRow::MegabytesPerSecond() const
{
    const double seconds = MedianSeconds();
    return seconds > 0 && Bytes > 0 ? double(Bytes) / seconds / 1e6 : 0;
}

TThroughputRow* TResults::Find(const std::string& key)
{
    for (TThroughputRow& row : Rows)
        if (row.Key == key)
            return &row;
    return nullptr;
}

const TThroughputRow* TResults::Find(TSection section, const std::string& subject,
                                     const std::string& label, const std::string& mode) const
{
    for (const TThroughputRow& row : Rows)
        if (row.Section == section && row.Subject == subject && row.Label == label &&
            row.Mode == mode)
            return &row;
    return nullptr;
}

const TThroughputRow* TResults::Reference(const TThroughputRow& row) const
{
    for (const TThroughputRow& other : Rows)
        if (other.IsReference && other.Section == row.Section &&
            other.Subject == row.Subject && other.Mode == row.Mode)
            return &other;
    return nullptr;
}

double TResults::Ratio(const TThroughputRow& row) const
{
    const TThroughputRow* reference = Reference(row);
    const double rate = row.Error.empty() ? row.MegabytesPerSecond() : 0;
    const double referenceRate = reference ? reference->MegabytesPerSecond() : 0;
    return rate > 0 && referenceRate > 0 ? rate / referenceRate : -1;
}

namespace {

uint64_t FileBytes(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

// Runs the work once per iteration. With fresh pages, the freed memory goes back to the
// system between iterations (untimed), the blocks our engine keeps for reuse included, so
// every iteration pays its page faults again; with reused memory, an untimed first run leaves
// the allocator warm.
template <class Work>
void RunIterations(benchmark::State& state, bool fresh, bool& warmed, Work&& work)
{
    try {
        if (fresh) {
            ReturnFreeMemory();
        } else if (!warmed) {
            work();
            warmed = true;
        }
        for (auto _ : state) {
            work();
            if (fresh) {
                state.PauseTiming();
                ReturnFreeMemory();
                state.ResumeTiming();
            }
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

benchmark::internal::Benchmark* Register(TResults& results, TThroughputRow row,
                                         std::function<void(benchmark::State&,
                                                            TThroughputRow&)> body)
{
    results.Rows.push_back(std::move(row));
    TThroughputRow& stored = results.Rows.back();
    return benchmark::RegisterBenchmark(stored.Key.c_str(),
                                        [&stored, body](benchmark::State& state) {
                                            body(state, stored);
                                            state.SetBytesProcessed(
                                                int64_t(state.iterations()) *
                                                int64_t(stored.Bytes));
                                        })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void RegisterLoads(const std::string& dataDir, TResults& results)
{
    struct TLoadFile {
        const char* Name;
        bool BothModes;
        bool Large;
    };
    const TLoadFile files[] = {
        {"rss2-1MB-crlf-indented.xml", false, false},
        {"rss2-10MB-crlf-indented.xml", true, false},
        {"rss2-10MB-lf-indented.xml", true, false},
        {"rss2-10MB-oneline.xml", true, false},
        {"rss1-10MB-crlf-indented.xml", true, false},
        {"rss2-100MB-crlf-indented.xml", true, true},
    };
    for (const TLoadFile& file : files) {
        const std::string path = dataDir + "/" + file.Name;
        for (const char* mode : {"reused", "fresh"}) {
            if (!file.BothModes && std::string_view(mode) == "fresh")
                continue;
            for (TLoader loader : AllLoaders()) {
                TThroughputRow row;
                row.Section = TSection::Load;
                row.Subject = file.Name;
                row.Label = std::string(LoaderName(loader));
                row.Mode = mode;
                row.IsReference = loader == TLoader::Pugixml;
                row.Bytes = FileBytes(path);
                row.Key = "load/" + row.Subject + "/" + row.Mode + "/" +
                          std::string(LoaderKey(loader));
                const bool fresh = row.Mode == "fresh";
                auto warmed = std::make_shared<bool>(false);
                auto* benchmark = Register(
                    results, row, [=](benchmark::State& state, TThroughputRow&) {
                        RunIterations(state, fresh, *warmed,
                                      [&] { benchmark::DoNotOptimize(LoadFile(loader, path)); });
                    });
                if (file.Large)
                    benchmark->Iterations(1)->Repetitions(3);
                else
                    benchmark->MinTime(0.25);
            }
        }
    }
}

// The documents the savers write, each loaded once by its own library.
struct TSaveDocuments {
    explicit TSaveDocuments(const std::string& path)
    {
        Pelmora.LoadFromFile(path);
        if (!Pugi.load_file(path.c_str()))
            throw std::runtime_error("pugixml cannot load " + path);
        if (Tiny.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
            throw std::runtime_error("tinyxml2 cannot load " + path);
    }
    TLumXMLParser Pelmora{nullptr};
    pugi::xml_document Pugi;
    tinyxml2::XMLDocument Tiny;
};

TSaveDocuments& SaveDocuments(const std::string& path)
{
    static std::map<std::string, std::unique_ptr<TSaveDocuments>> loaded;
    std::unique_ptr<TSaveDocuments>& documents = loaded[path];
    if (!documents)
        documents = std::make_unique<TSaveDocuments>(path);
    return *documents;
}

struct TStringWriter : pugi::xml_writer {
    void write(const void* data, size_t size) override
    {
        Out.append(static_cast<const char*>(data), size);
    }
    std::string Out;
};

enum class TSaver { PelmoraCrLf, PelmoraOneRun, Pugixml, Tinyxml2 };

uint64_t Save(TSaver saver, TSaveDocuments& documents)
{
    switch (saver) {
    case TSaver::PelmoraCrLf:
    case TSaver::PelmoraOneRun: {
        documents.Pelmora.SetCrLfInAsString(saver == TSaver::PelmoraCrLf);
        TMemoryStream out;
        documents.Pelmora.SaveToStream(out, false);
        return out.Bytes().size();
    }
    case TSaver::Pugixml: {
        TStringWriter writer;
        documents.Pugi.save(writer, "  ", pugi::format_indent);
        return writer.Out.size();
    }
    case TSaver::Tinyxml2: {
        tinyxml2::XMLPrinter printer;
        documents.Tiny.Print(&printer);
        return uint64_t(printer.CStrSize() - 1);
    }
    }
    return 0;
}

void RegisterSaves(const std::string& dataDir, TResults& results)
{
    const std::string name = kSaveFile;
    const std::string path = dataDir + "/" + name;
    const std::pair<TSaver, const char*> savers[] = {
        {TSaver::PelmoraCrLf, kSaveCrLfOnLabel},
        {TSaver::PelmoraOneRun, kSaveCrLfOffLabel},
        {TSaver::Pugixml, "pugixml save, indented"},
        {TSaver::Tinyxml2, "tinyxml2 XMLPrinter"},
    };
    for (const char* mode : {"reused", "fresh"}) {
        for (const auto& entry : savers) {
            const TSaver saver = entry.first;
            const char* label = entry.second;
            TThroughputRow row;
            row.Section = TSection::Save;
            row.Subject = name;
            row.Label = label;
            row.Mode = mode;
            row.IsReference = saver == TSaver::Pugixml;
            row.Bytes = FileBytes(path);
            row.Key = "save/" + name + "/" + row.Mode + "/" + std::to_string(int(saver));
            const bool fresh = row.Mode == "fresh";
            auto warmed = std::make_shared<bool>(false);
            Register(results, row, [=](benchmark::State& state, TThroughputRow& stored) {
                TSaveDocuments* documents = nullptr;
                try {
                    documents = &SaveDocuments(path);  // loaded once, never timed
                } catch (const std::exception& error) {
                    state.SkipWithError(error.what());
                    return;
                }
                RunIterations(state, fresh, *warmed, [&] {
                    stored.OutputBytes = Save(saver, *documents);
                });
            })->MinTime(0.25);
        }
    }
}

#ifdef PELMORA_BENCH_LISTING
void RegisterListings(const std::string& dataDir, TResults& results)
{
    for (const char* name : {"rss2-100000-items.xml", "rss1-100000-items.xml"}) {
        const std::string path = dataDir + "/" + name;
        TThroughputRow row;
        row.Section = TSection::List;
        row.Subject = name;
        row.Label = "ListFeed, both passes";
        row.Mode = "reused";
        row.Key = std::string("list/") + name;
        auto parser = std::make_shared<std::unique_ptr<TLumXMLParser>>();
        auto warmed = std::make_shared<bool>(false);
        Register(results, row, [=](benchmark::State& state, TThroughputRow& stored) {
            try {
                if (!*parser) {
                    *parser = std::make_unique<TLumXMLParser>(nullptr);
                    (*parser)->LoadFromFile(path);
                }
            } catch (const std::exception& error) {
                parser->reset();
                state.SkipWithError(error.what());
                return;
            }
            RunIterations(state, false, *warmed, [&] {
                stored.Rows = int64_t(ListFeed(*(*parser)->Root()).size());
            });
        })->MinTime(0.2);
    }
}
#endif

} // namespace

void RegisterThroughputBenchmarks(const std::string& dataDir, TResults& results)
{
    RegisterLoads(dataDir, results);
    RegisterSaves(dataDir, results);
#ifdef PELMORA_BENCH_LISTING
    RegisterListings(dataDir, results);
#endif
#ifdef PELMORA_BENCH_WINDOW
    RegisterWindowBenchmarks(dataDir, results);
#endif
}

bool TProgressReporter::ReportContext(const Context& context)
{
    std::fprintf(stderr, "Running %zu benchmarks on %s (%d cpus, %.0f MHz)\n",
                 FResults.Rows.size(), Context::executable_name, context.cpu_info.num_cpus,
                 context.cpu_info.cycles_per_second / 1e6);
    return true;
}

void TProgressReporter::ReportRuns(const std::vector<Run>& report)
{
    TThroughputRow* row = nullptr;
    for (const Run& run : report) {
        if (run.run_type != Run::RT_Iteration)
            continue;
        row = FResults.Find(run.run_name.function_name);
        if (!row)
            continue;
        if (run.error_occurred)
            row->Error = run.error_message;
        else
            row->Seconds.push_back(run.GetAdjustedRealTime() /
                                   benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    if (!row)
        return;
    if (!row->Error.empty())
        std::fprintf(stderr, "  %-60s error: %s\n", row->Key.c_str(), row->Error.c_str());
    else
        std::fprintf(stderr, "  %-60s %10.3f ms %9.1f MB/s\n", row->Key.c_str(),
                     row->MedianSeconds() * 1e3, row->MegabytesPerSecond());
}

} // namespace pelmora::bench
