// The window's rows, on the offscreen platform: filling its list, and the whole OK button.
#include "bench/Throughput.h"

#include "app/qt/ErrorDisplay.h"
#include "feed/DisplayText.h"
#include "feed/FeedListing.h"
#include "feed/FeedText.h"
#include "app/qt/Unit1.h"
#include "xml/LumXMLParser.h"

#include <QApplication>
#include <QHeaderView>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace pelmora::bench {

namespace {

// The one application object and window all window rows share, made on first use.
struct TWindowFixture {
    TWindowFixture()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        Application = std::make_unique<QApplication>(ArgumentCount, Arguments);
        // An error must not open a modal box that nobody closes; the row records it instead.
        ReplaceErrorDisplay([this](const QString&, const QString& text) {
            LastError = text.toStdString();
        });
        Form = std::make_unique<TForm1>();
        Form->show();
        QApplication::processEvents();
    }
    ~TWindowFixture() { ReplaceErrorDisplay({}); }

    int ArgumentCount = 1;
    char Name[16] = "pelmora-bench";
    char* Arguments[2] = {Name, nullptr};
    std::unique_ptr<QApplication> Application;
    std::unique_ptr<TForm1> Form;
    std::string LastError;
};

TWindowFixture& WindowFixture()
{
    static TWindowFixture fixture;
    return fixture;
}

// What the OK button puts into the list for the rows: each row decoded into the order the
// list reads, as the window does.
void FillList(TListView& list, const std::vector<TFeedRow>& rows, const TFeedTextDecoder& decoder)
{
    static TRowOrder order;
    list.ShowRows(nullptr);
    order.Clear();
    for (const TFeedRow& row : rows)
        order.Append(DisplayRow(row, decoder));
    order.Update();
    list.ShowRows(&order);
    list.SelectLastRowOnly();
    QApplication::processEvents();
}

uint64_t FileBytes(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

benchmark::internal::Benchmark* RegisterRow(
    TResults& results, TThroughputRow row,
    std::function<void(benchmark::State&, TThroughputRow&)> body)
{
    results.Rows.push_back(std::move(row));
    TThroughputRow& stored = results.Rows.back();
    const auto run = [&stored, body](benchmark::State& state) { body(state, stored); };
    return benchmark::RegisterBenchmark(stored.Key.c_str(), run)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2)
        ->Repetitions(5);
}

} // namespace

void RegisterWindowBenchmarks(const std::string& dataDir, TResults& results)
{
    const std::string name = "rss2-10000-items.xml";
    // A file:// address needs an absolute path.
    const std::string path = std::filesystem::absolute(dataDir + "/" + name).string();

    TThroughputRow fill;
    fill.Section = TSection::Window;
    fill.Subject = name;
    fill.Label = "fill the list (clear, add the rows, lay out)";
    fill.Mode = "reused";
    fill.Key = "window/fill/" + name;
    RegisterRow(results, fill, [path](benchmark::State& state, TThroughputRow& stored) {
        TWindowFixture& window = WindowFixture();
        TLumXMLParser parser(nullptr);
        parser.LoadFromFile(path);
        const std::vector<TFeedRow> rows = ListFeed(*parser.Root(), TRowCells::Read);
        const TFeedTextDecoder decoder(ReadDeclaredCharset(path));
        stored.Rows = int64_t(rows.size());
        for (auto _ : state)
            FillList(*window.Form->ListView1, rows, decoder);
        if (window.Form->ListView1->RowCount() != int(rows.size()))
            state.SkipWithError("the list does not hold the rows");
    });

    TThroughputRow button;
    button.Section = TSection::Window;
    button.Subject = name;
    button.Label = "OK button: fetch a file:// address, load, list, fill";
    button.Mode = "reused";
    button.Bytes = FileBytes(path);
    button.Key = "window/ok/" + name;
    RegisterRow(results, button, [path](benchmark::State& state, TThroughputRow& stored) {
        TWindowFixture& window = WindowFixture();
        window.Form->ComboBox1->setEditText(QString::fromStdString("file://" + path));
        window.LastError.clear();
        for (auto _ : state) {
            window.Form->Button1Click();
            QApplication::processEvents();
        }
        if (!window.LastError.empty())
            state.SkipWithError(window.LastError.c_str());
        else if ((stored.Rows = window.Form->ListView1->RowCount()) < 10'000)
            state.SkipWithError("the list does not hold the feed's rows");
    });

    TThroughputRow sort;
    sort.Section = TSection::Window;
    sort.Subject = name;
    sort.Label = "header click: sort by date, the list refilled";
    sort.Mode = "reused";
    sort.Key = "window/sort/" + name;
    RegisterRow(results, sort, [path](benchmark::State& state, TThroughputRow& stored) {
        TWindowFixture& window = WindowFixture();
        window.Form->ComboBox1->setEditText(QString::fromStdString("file://" + path));
        window.LastError.clear();
        window.Form->Button1Click();
        QApplication::processEvents();
        QHeaderView* header = window.Form->ListView1->header();
        for (auto _ : state) {
            // Ascending, descending, the document's order: each a whole refill.
            emit header->sectionClicked(3);
            QApplication::processEvents();
        }
        if (!window.LastError.empty())
            state.SkipWithError(window.LastError.c_str());
        stored.Rows = window.Form->ListView1->RowCount();
    });
}

} // namespace pelmora::bench
