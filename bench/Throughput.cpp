#include "bench/Throughput.h"

#include "bench/FeedGen.h"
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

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

TRatioSpread TResults::Ratio(const TThroughputRow& row) const
{
    const TThroughputRow* reference = Reference(row);
    if (!reference || !row.Error.empty() || !reference->Error.empty())
        return {};
    return RatioSpread(row.Seconds, reference->Seconds);
}

const TThroughputRow* TResults::ReadLimit(const TThroughputRow& row) const
{
    for (const TThroughputRow& other : Rows)
        if (other.Section == TSection::Read && other.Subject == row.Subject)
            return &other;
    return nullptr;
}

TRatioSpread TResults::OfRead(const TThroughputRow& row) const
{
    const TThroughputRow* limit = ReadLimit(row);
    if (!limit || !limit->Error.empty() || !row.Error.empty())
        return {};
    return RateSpread(row.Seconds, double(row.Bytes), limit->MegabytesPerSecond() * 1e6);
}

namespace {

uint64_t FileBytes(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

// Repetitions of a row whose iteration is short, of one that takes about a tenth of a second,
// and of the slow libraries', which are shown but decide no target.
constexpr int kShortRepetitions = 15;
constexpr int kLongRepetitions = 11;
constexpr int kSlowRepetitions = 5;
// The timed work of one repetition of a short row: short enough to leave room for many.
constexpr double kShortMinTime = 0.08;

// Probe runs of a fresh row's work, each on pages handed back, until two in a row take the
// same time within kSettledWithin: the memory the row before freed has then gone back, and the
// kernel's handing out of pages costs what it will cost the row. Capped in count and time.
constexpr int kMostProbes = 8;
constexpr double kProbeBudgetSeconds = 1.5;
constexpr double kSettledWithin = 0.05;

template <class Work> int SettleFreshPages(Work& work)
{
    ReturnFreeMemory();
    const auto start = std::chrono::steady_clock::now();
    double previous = -1;
    for (int probe = 1; probe <= kMostProbes; ++probe) {
        const auto probeStart = std::chrono::steady_clock::now();
        work();
        const double seconds = SecondsSince(probeStart);
        ReturnFreeMemory();
        if (previous > 0 &&
            std::abs(seconds - previous) <= kSettledWithin * std::min(seconds, previous))
            return probe;
        previous = seconds;
        if (SecondsSince(start) > kProbeBudgetSeconds)
            return -probe;
    }
    return -kMostProbes;
}

// Runs the work once per iteration. With fresh pages, the freed memory goes back to the
// system between iterations (untimed), the blocks our engine keeps for reuse included, so
// every iteration pays its page faults again, and a run starts only once the memory has
// settled; otherwise an untimed first run at the start of every repetition leaves the document
// and the allocator warm, whatever row ran before it.
template <class Work>
void RunIterations(benchmark::State& state, TThroughputRow& row, bool fresh, Work&& work)
{
    try {
        if (fresh)
            row.SettleProbes.push_back(SettleFreshPages(work));
        else
            work();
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

// A short row: many repetitions of a fraction of a second each; a long one: one load per
// repetition.
void Shape(benchmark::internal::Benchmark* benchmark, bool large, bool slow, int repetitions)
{
    if (large)
        benchmark->Iterations(1);
    else
        benchmark->MinTime(kShortMinTime);
    const int own = slow ? kSlowRepetitions : large ? kLongRepetitions : kShortRepetitions;
    benchmark->Repetitions(repetitions > 0 ? repetitions : own);
}

struct TLoadFile {
    const char* Name;
    bool AllModes;  // else the reused rows only
    bool Large;
};

constexpr TLoadFile kLoadFiles[] = {
    {"rss2-1MB-crlf-indented.xml", false, false},
    {kOneLineReloadFile, false, false},
    {"rss2-10MB-crlf-indented.xml", true, false},
    {"rss2-10MB-lf-indented.xml", true, false},
    {"rss2-10MB-oneline.xml", true, false},
    {"rss1-10MB-crlf-indented.xml", true, false},
    {"rss2-100MB-crlf-indented.xml", true, true},
};

bool IsOursOrReference(TLoader loader)
{
    return loader == TLoader::PelmoraLoadFromFile || loader == TLoader::PelmoraLoadWholeStream ||
           loader == TLoader::Pugixml;
}

// The one-line feed reloaded from the data folder through "./" and its name: a short path,
// whose reloads once found the heap trimmed under them.
void RegisterRelativeReload(const std::string& dataDir, int repetitions, TResults& results)
{
    const std::string relative = std::string("./") + kOneLineReloadFile;
    TThroughputRow row;
    row.Section = TSection::Load;
    row.Subject = kOneLineReloadFile;
    row.Label = kRelativePathLabel;
    row.Mode = kReused;
    row.Bytes = FileBytes(dataDir + "/" + kOneLineReloadFile);
    row.Key = "load/" + row.Subject + "/" + row.Mode + "/pelmora-file-relative";
    auto reloader = std::make_shared<std::unique_ptr<TReloader>>();
    auto* benchmark =
        Register(results, row, [=](benchmark::State& state, TThroughputRow& stored) {
            if (!*reloader)
                *reloader = std::make_unique<TReloader>(TLoader::PelmoraLoadFromFile);
            char* const before = ::getcwd(nullptr, 0);
            if (before == nullptr || ::chdir(dataDir.c_str()) != 0)
                throw std::runtime_error("cannot change to " + dataDir);
            RunIterations(state, stored, false, [&] { (*reloader)->Load(relative); });
            const int back = ::chdir(before);
            std::free(before);
            if (back != 0)
                throw std::runtime_error("cannot change back from " + dataDir);
        });
    Shape(benchmark, false, false, repetitions);
}

void RegisterLoads(const std::string& dataDir, int repetitions, TResults& results)
{
    for (const TLoadFile& file : kLoadFiles) {
        const std::string path = dataDir + "/" + file.Name;
        for (const char* mode : {kReused, kFresh, kNewEach}) {
            const std::string_view modeName = mode;
            if (!file.AllModes && modeName != kReused)
                continue;
            for (TLoader loader : AllLoaders()) {
                // The new-component rows are information: ours and the reference suffice.
                if (modeName == kNewEach && !IsOursOrReference(loader))
                    continue;
                TThroughputRow row;
                row.Section = TSection::Load;
                row.Subject = file.Name;
                row.Label = std::string(LoaderName(loader));
                row.Mode = mode;
                row.IsReference = loader == TLoader::Pugixml;
                row.Bytes = FileBytes(path);
                row.Key = "load/" + row.Subject + "/" + row.Mode + "/" +
                          std::string(LoaderKey(loader));
                const bool fresh = modeName == kFresh;
                const bool reload = modeName == kReused;
                auto reloader = std::make_shared<std::unique_ptr<TReloader>>();
                auto* benchmark = Register(
                    results, row, [=](benchmark::State& state, TThroughputRow& stored) {
                        if (reload && !*reloader)
                            *reloader = std::make_unique<TReloader>(loader);
                        RunIterations(state, stored, fresh, [&] {
                            if (reload)
                                (*reloader)->Load(path);
                            else
                                benchmark::DoNotOptimize(LoadFile(loader, path));
                        });
                    });
                Shape(benchmark, file.Large, !IsOursOrReference(loader), repetitions);
            }
        }
    }
    RegisterRelativeReload(dataDir, repetitions, results);
}

// Reads the whole file with read(2) into one buffer of its size, kept from run to run.
void ReadWholeFile(const std::string& path, std::string& buffer)
{
    const int handle = ::open(path.c_str(), O_RDONLY);
    if (handle < 0)
        throw std::runtime_error("cannot open " + path);
    size_t done = 0;
    for (;;) {
        if (done == buffer.size())
            buffer.resize(std::max<size_t>(buffer.size() * 2, 1 << 16));
        const ssize_t got = ::read(handle, buffer.data() + done, buffer.size() - done);
        if (got <= 0) {
            ::close(handle);
            if (got < 0)
                throw std::runtime_error("cannot read " + path);
            return;
        }
        done += size_t(got);
    }
}

void RegisterReads(const std::string& dataDir, int repetitions, TResults& results)
{
    for (const TLoadFile& file : kLoadFiles) {
        const std::string path = dataDir + "/" + file.Name;
        TThroughputRow row;
        row.Section = TSection::Read;
        row.Subject = file.Name;
        row.Label = "read(2) into a reused buffer";
        row.Mode = kReadMode;
        row.Bytes = FileBytes(path);
        row.Key = "read/" + row.Subject;
        auto buffer = std::make_shared<std::string>(row.Bytes + 1, '\0');
        auto* benchmark =
            Register(results, row, [=](benchmark::State& state, TThroughputRow& stored) {
                RunIterations(state, stored, false, [&] { ReadWholeFile(path, *buffer); });
            });
        Shape(benchmark, file.Large, false, repetitions);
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

void RegisterSaves(const std::string& dataDir, int repetitions, TResults& results)
{
    const std::string name = kSaveFile;
    const std::string path = dataDir + "/" + name;
    const std::pair<TSaver, const char*> savers[] = {
        {TSaver::PelmoraCrLf, kSaveCrLfOnLabel},
        {TSaver::PelmoraOneRun, kSaveCrLfOffLabel},
        {TSaver::Pugixml, "pugixml save, indented"},
        {TSaver::Tinyxml2, "tinyxml2 XMLPrinter"},
    };
    for (const char* mode : {kReused, kFresh}) {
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
            const bool fresh = row.Mode == kFresh;
            auto* benchmark = Register(results, row, [=](benchmark::State& state,
                                                         TThroughputRow& stored) {
                TSaveDocuments* documents = nullptr;
                try {
                    documents = &SaveDocuments(path);  // loaded once, never timed
                } catch (const std::exception& error) {
                    state.SkipWithError(error.what());
                    return;
                }
                RunIterations(state, stored, fresh, [&] {
                    stored.OutputBytes = Save(saver, *documents);
                });
            });
            Shape(benchmark, false, false, repetitions);
        }
    }
}

// The 10 MB feeds of the rows that load and then use the tree in the same timed pass, so that
// work a load leaves for later is counted.
constexpr const char* kLoadUseFiles[] = {
    "rss2-10MB-crlf-indented.xml",
    "rss2-10MB-lf-indented.xml",
    "rss2-10MB-oneline.xml",
    "rss1-10MB-crlf-indented.xml",
};

// Every item's Text(), the tree walked without recursion; gives the bytes read.
uint64_t ReadEveryText(const TXMLItem& root)
{
    uint64_t bytes = 0;
    std::vector<const TXMLItem*> work{&root};
    while (!work.empty()) {
        const TXMLItem* item = work.back();
        work.pop_back();
        bytes += item->Text().size();
        for (int i = item->Count() - 1; i >= 0; --i)
            work.push_back(item->Items(i));
    }
    return bytes;
}

// Every element's child_value(), in document order; gives the bytes read.
uint64_t ReadEveryValue(const pugi::xml_document& document)
{
    uint64_t bytes = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element)
            bytes += std::strlen(node.child_value());
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
    return bytes;
}

// One row of a load followed by a use of the tree, into one long-lived document of each
// library, as the reader reloads.
struct TLoadUse {
    const char* Prefix;     // of the row's key
    TSection Section;
    const char* OursLabel;
    const char* ReferenceLabel;
    // Loads path and uses the tree: ours (parser) or pugixml's (document); gives a count to keep.
    std::function<int64_t(TLumXMLParser&, const std::string&)> Ours;
    std::function<int64_t(pugi::xml_document&, const std::string&)> Reference;
};

void RegisterLoadUse(const std::string& dataDir, int repetitions, const TLoadUse& use,
                     TResults& results)
{
    for (const char* name : kLoadUseFiles) {
        const std::string path = dataDir + "/" + name;
        for (const bool reference : {false, true}) {
            TThroughputRow row;
            row.Section = use.Section;
            row.Subject = name;
            row.Label = reference ? use.ReferenceLabel : use.OursLabel;
            row.Mode = kReused;
            row.IsReference = reference;
            row.Bytes = FileBytes(path);
            row.Key = std::string(use.Prefix) + "/" + name + "/" +
                      (reference ? "pugixml" : "ours");
            auto parser = std::make_shared<std::unique_ptr<TLumXMLParser>>();
            auto document = std::make_shared<std::unique_ptr<pugi::xml_document>>();
            auto* benchmark = Register(
                results, row, [=](benchmark::State& state, TThroughputRow& stored) {
                    if (!reference && !*parser)
                        *parser = std::make_unique<TLumXMLParser>(nullptr);
                    if (reference && !*document)
                        *document = std::make_unique<pugi::xml_document>();
                    RunIterations(state, stored, false, [&] {
                        const int64_t count = reference ? use.Reference(**document, path)
                                                        : use.Ours(**parser, path);
                        stored.Rows = count;
                        benchmark::DoNotOptimize(count);
                    });
                });
            Shape(benchmark, false, false, repetitions);
        }
    }
}

void LoadPugixml(pugi::xml_document& document, const std::string& path)
{
    const pugi::xml_parse_result result = document.load_file(path.c_str());
    if (!result)
        throw std::runtime_error(std::string("pugixml: ") + result.description());
}

void RegisterLoadReads(const std::string& dataDir, int repetitions, TResults& results)
{
    TLoadUse use{"loadread", TSection::LoadRead, "pelmora, each Text()",
                 "pugixml, each child_value",
                 [](TLumXMLParser& parser, const std::string& path) {
                     parser.LoadFromFile(path);
                     return int64_t(ReadEveryText(*parser.Root()));
                 },
                 [](pugi::xml_document& document, const std::string& path) {
                     LoadPugixml(document, path);
                     return int64_t(ReadEveryValue(document));
                 }};
    RegisterLoadUse(dataDir, repetitions, use, results);
}

#ifdef PELMORA_BENCH_LISTING
// The cells ListFeed reads of an entry, from pugixml's tree: link, title, description, date.
struct TPugiRow {
    std::string Link, Title, Description, Date;
};

TPugiRow PugiEntry(pugi::xml_node entry, bool dated)
{
    TPugiRow row;
    row.Link = entry.child("link").child_value();
    row.Title = entry.child("title").child_value();
    row.Description = entry.child("description").child_value();
    if (dated)
        row.Date = entry.child("pubDate").child_value();
    return row;
}

// ListFeed's two passes over an RSS document, walking the same names in pugixml's tree: every
// child of the top element, then every "item" of its channel.
int64_t ListPugixml(const pugi::xml_document& document)
{
    std::vector<TPugiRow> rows;
    const pugi::xml_node element = document.document_element();
    const bool dated = std::string_view(element.name()) == "rss";
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element)
            rows.push_back(PugiEntry(child, dated));
    pugi::xml_node channel = element.child("channel");
    if (!channel)
        channel = element.first_child();
    for (pugi::xml_node entry : channel.children("item"))
        rows.push_back(PugiEntry(entry, true));
    return int64_t(rows.size());
}

void RegisterLoadLists(const std::string& dataDir, int repetitions, TResults& results)
{
    TLoadUse use{"loadlist", TSection::LoadList, "pelmora, ListFeed",
                 "pugixml, the same names",
                 [](TLumXMLParser& parser, const std::string& path) {
                     parser.LoadFromFile(path);
                     return int64_t(ListFeed(*parser.Root()).size());
                 },
                 [](pugi::xml_document& document, const std::string& path) {
                     LoadPugixml(document, path);
                     return ListPugixml(document);
                 }};
    RegisterLoadUse(dataDir, repetitions, use, results);
}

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
            RunIterations(state, stored, false, [&] {
                stored.Rows = int64_t(ListFeed(*(*parser)->Root()).size());
            });
        })->MinTime(0.2)->Repetitions(5);
    }
}
#endif

} // namespace

void RegisterThroughputBenchmarks(const std::string& dataDir, int repetitions,
                                  TResults& results)
{
    RegisterReads(dataDir, repetitions, results);
    RegisterLoads(dataDir, repetitions, results);
    RegisterSaves(dataDir, repetitions, results);
    RegisterLoadReads(dataDir, repetitions, results);
#ifdef PELMORA_BENCH_LISTING
    RegisterLoadLists(dataDir, repetitions, results);
    RegisterListings(dataDir, results);
#endif
#ifdef PELMORA_BENCH_WINDOW
    RegisterWindowBenchmarks(dataDir, results);
#endif
#ifdef PELMORA_BENCH_ROWS
    RegisterRowOrderBenchmarks(results);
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
    if (!row->Error.empty()) {
        std::fprintf(stderr, "  %-60s error: %s\n", row->Key.c_str(), row->Error.c_str());
        return;
    }
    std::fprintf(stderr, "  %-60s %10.3f ms %9.1f MB/s, %zu repetitions", row->Key.c_str(),
                 row->MedianSeconds() * 1e3, row->MegabytesPerSecond(), row->Seconds.size());
    if (const TSettling settling = Settling(row->SettleProbes); settling.Runs > 0)
        std::fprintf(stderr, ", settled after %d to %d probes, %d of %d runs unsettled",
                     settling.Fewest, settling.Most, settling.Unsettled, settling.Runs);
    std::fprintf(stderr, "\n");
}

} // namespace pelmora::bench
