// Sorting and finding the list's rows as the behaviour does it, over 100,000 generated rows:
// what a header click and a find keystroke cost before the window shows the result.
#include "bench/Throughput.h"

#include "app/behaviour/RowOrder.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pelmora::bench {

namespace {

constexpr int kRows = 100'000;

// Words with and without diacritics, so that folding and collation have work to do.
const char* const kWords[] = {"žluťoučký", "kůň", "úpěl", "ďábelské", "ódy", "chata", "hrad",
                              "zpráva", "news", "Straße", "été", "report", "město", "Praha",
                              "cibule", "auto", "Říjen", "update", "release", "článek"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Words(std::mt19937& random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text.push_back(' ');
        text += kWords[random() % std::size(kWords)];
    }
    return text;
}

// A channel's row, then entries of a few words' title, a paragraph's description, a link and
// an RFC 822 date (one in fifty unparsed); seeded, the same every run.
TRowOrder GeneratedRows()
{
    std::mt19937 random(20260104);
    TRowOrder order;
    order.Append({"Kanál", "Generované řádky", "https://example.org/", ""});
    for (int i = 1; i < kRows; ++i) {
        TFeedRow row;
        row.Title = Words(random, 3 + int(random() % 5));
        row.Description = Words(random, 20 + int(random() % 20));
        row.Link = "https://example.org/" + std::to_string(i) + "/" + Words(random, 1);
        char date[64];
        std::snprintf(date, sizeof date, "Wed, %02u %s %u %02u:%02u:%02u +0%u00",
                      unsigned(1 + random() % 28), kMonths[random() % 12],
                      unsigned(2000 + random() % 26), unsigned(random() % 24),
                      unsigned(random() % 60), unsigned(random() % 60), unsigned(random() % 3));
        row.Date = random() % 50 == 0 ? std::string("brzy") : std::string(date);
        order.Append(std::move(row));
    }
    order.PinFirst(true);
    order.Update();
    return order;
}

// The sorting rows and the finding rows each have their own, so that neither frees what the
// other made inside its timed runs.
TRowOrder& Rows(bool finding)
{
    static TRowOrder sorting = GeneratedRows();
    static TRowOrder found = GeneratedRows();
    return finding ? found : sorting;
}

void Register(TResults& results, const std::string& key, const std::string& label,
              void (*body)(TRowOrder&))
{
    const bool finding = key.rfind("rows/find/", 0) == 0;
    TThroughputRow row;
    row.Section = TSection::Window;
    row.Subject = "100,000 generated rows";
    row.Label = label;
    row.Mode = kReused;
    row.Key = key;
    results.Rows.push_back(std::move(row));
    TThroughputRow& stored = results.Rows.back();
    benchmark::RegisterBenchmark(stored.Key.c_str(), [&stored, body, finding](
                                                         benchmark::State& state) {
        TRowOrder& rows = Rows(finding);
        stored.Rows = int64_t(rows.RowCount());
        for (auto _ : state)
            body(rows);
        benchmark::DoNotOptimize(rows.Shown().data());
    })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2)
        ->Repetitions(5);
}

} // namespace

void RegisterRowOrderBenchmarks(TResults& results)
{
    // Update drops the keys, so each run makes them as a first click on the column does.
    Register(results, "rows/sort/title", "behaviour: sort by title, first click (keys made)",
             [](TRowOrder& rows) {
                 rows.DocumentOrder();
                 rows.Update();
                 rows.ClickColumn(0);
             });
    Register(results, "rows/sort/date", "behaviour: sort by date, first click (dates read)",
             [](TRowOrder& rows) {
                 rows.DocumentOrder();
                 rows.Update();
                 rows.ClickColumn(3);
             });
    Register(results, "rows/sort/reverse", "behaviour: sort by date, reversed (keys kept)",
             [](TRowOrder& rows) {
                 rows.DocumentOrder();
                 rows.ClickColumn(3);
                 rows.ClickColumn(3);
             });
    Register(results, "rows/find/open", "behaviour: find line opened (rows folded)",
             [](TRowOrder& rows) {
                 rows.Update();
                 rows.PrepareFind();
             });
    Register(results, "rows/find/key", "behaviour: find keystroke over every row",
             [](TRowOrder& rows) {
                 rows.Find("");
                 rows.Find("zlutoucky kun");
             });
    Register(results, "rows/find/narrow", "behaviour: find, a keystroke and one narrowing it",
             [](TRowOrder& rows) {
                 rows.Find("c");
                 rows.Find("ch");
             });
}

} // namespace pelmora::bench
