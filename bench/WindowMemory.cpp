// pelmora-bench-window: the resident memory of the real window after its OK button listed each
// feed in turn, on the offscreen platform. One window per process, so runs share no heap, and
// the allocator as the program has it. Prints "key value" lines.
//   pelmora-bench-window FEED...          (absolute paths; fetched as file:// addresses)
#include "bench/Measure.h"

#include "app/qt/ErrorDisplay.h"
#include "app/qt/Unit1.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

using namespace pelmora;
using namespace pelmora::bench;

namespace {

// Records the window's error messages instead of opening a box nobody closes, while it lives.
class TErrorRecorder {
public:
    TErrorRecorder()
    {
        ReplaceErrorDisplay([this](const QString&, const QString& text) {
            LastError = text.toStdString();
        });
    }
    ~TErrorRecorder() { ReplaceErrorDisplay({}); }
    TErrorRecorder(const TErrorRecorder&) = delete;
    TErrorRecorder& operator=(const TErrorRecorder&) = delete;

    std::string LastError;
};

// The platform's notices (no runtime directory, no size hints) would clutter the progress lines.
void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

void PrintKiB(const std::string& key, int64_t kib)
{
    std::printf("%s %lld\n", key.c_str(), static_cast<long long>(kib));
}

int ListFeeds(const std::vector<std::string>& feeds)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(DropQtMessage);
    int argumentCount = 1;
    char name[] = "pelmora-bench-window";
    char* arguments[] = {name, nullptr};
    QApplication application(argumentCount, arguments);
    TErrorRecorder errors;
    TForm1 form;
    form.show();
    QApplication::processEvents();
    PrintKiB("resident_start_kib", ResidentKiB());
    for (size_t i = 0; i < feeds.size(); ++i) {
        form.ComboBox1->setEditText(QString::fromStdString("file://" + feeds[i]));
        form.Button1Click();
        QApplication::processEvents();
        if (!errors.LastError.empty()) {
            std::printf("error %s\n", errors.LastError.c_str());
            return 3;
        }
        const std::string step = std::to_string(i + 1);
        std::printf("rows_%s %d\n", step.c_str(), form.ListView1->RowCount());
        PrintKiB("resident_" + step + "_kib", ResidentKiB());
    }
    std::printf("rows %d\n", form.ListView1->RowCount());
    PrintKiB("resident_kib", ResidentKiB());
    PrintKiB("peak_kib", PeakResidentKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: pelmora-bench-window FEED...\n", stderr);
        return 2;
    }
    return ListFeeds(std::vector<std::string>(argv + 1, argv + argc));
}
