// The window while a slow feed arrives: it repaints, its clock ticks and the status bar counts
// the bytes; clicks and keys meant for it start nothing, then or later; Esc and a close cancel.
#include "WindowTestKit.h"

#include "app/qt/Unit1.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

using pelmora::testapp::TOpenedUrls;
using pelmora::testapp::TShownErrors;
using pelmora::testsupport::TPacing;
using pelmora::testsupport::TProcessResult;
using pelmora::testsupport::TTestHttpServer;

namespace {

constexpr int kManyItems = 10000;

// About 1.5 MB of items, so the progress reaches a tenth of a megabyte several times.
std::string ManyItemsFeed()
{
    std::string feed = "<rss version=\"2.0\"><channel><title>Many</title>\n";
    for (int i = 0; i < kManyItems; ++i) {
        const std::string n = std::to_string(i);
        feed += "<item><title>Item " + n + "</title><link>https://example.org/" + n
                + "</link><description>Padding so that the feed weighs a megabyte "
                  "and a half</description></item>\n";
    }
    return feed + "</channel></rss>\n";
}

const std::string kSmallFeed =
    "<rss><channel><title>Paced</title><link>https://example.org/paced</link>"
    "<item><title>Only</title><link>https://example.org/only</link></item></channel></rss>\n";

const QStringList kAuthorRow = {"Autor:", "Tým Pelmora", "mailto:pelmora@example.org",
                                "2006.1.12"};

QStringList RowCells(const TForm1& form, int row)
{
    const pelmora::TListView& list = *form.ListView1;
    return {list.CellText(row, 0), list.CellText(row, 1), list.CellText(row, 2),
            list.CellText(row, 3)};
}

// The download's partial files in the work file's folder; not the locks.
QStringList PartialFiles()
{
    QStringList partial = QDir(pelmora::testapp::WorkFolder())
                              .entryList({".local*.xml.*"}, QDir::Files | QDir::Hidden);
    partial.removeIf([](const QString& name) { return name.endsWith(".lock"); });
    return partial;
}

// Counts the paint events of the widgets it watches.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// A left click that waits in the event queue, as one from the window system does.
void PostClick(QWidget& widget)
{
    const QPointF at = QRectF(widget.rect()).center();
    const QPointF global = widget.mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(&widget, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                             type == QEvent::MouseButtonPress
                                                                 ? Qt::LeftButton
                                                                 : Qt::NoButton,
                                                             Qt::NoModifier));
    }
}

void PostKey(QWidget& widget, Qt::Key key, const QString& text)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(&widget, new QKeyEvent(type, key, Qt::NoModifier, text));
}

} // namespace

class BusyWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keepsPaintingTickingAndCounting_data();
    void keepsPaintingTickingAndCounting();
    void inputDuringFetchStartsNothing();
    void escapeOrCloseCancels_data();
    void escapeOrCloseCancels();
    void twoWindowsListTheirOwnFeeds();

private:
    void PressOk(const std::string& path);

    std::unique_ptr<TTestHttpServer> FServer;
    std::unique_ptr<TShownErrors> FErrors;
    std::unique_ptr<TForm1> FForm;
};

void BusyWindowTest::initTestCase()
{
    FServer = std::make_unique<TTestHttpServer>();
    const std::string many = ManyItemsFeed();
    QCOMPARE(QString::number(many.size() / 1048576.0, 'f', 1), QStringLiteral("1.5"));
    const TPacing sixteenChunks{many.size() / 16 + 1, 160, false};
    FServer->ServePaced("/announced.xml", many, sixteenChunks, true);
    FServer->ServePaced("/unannounced.xml", many, sixteenChunks, false);
    FServer->ServePaced("/small.xml", kSmallFeed, TPacing{kSmallFeed.size() / 12 + 1, 150, false});
    for (const char* name : {"first", "second"}) {
        const std::string feed = pelmora::testsupport::NamedFeed(name);
        const TPacing tenChunks{feed.size() / 10 + 1, 200, false};
        FServer->ServePaced("/" + std::string(name) + ".xml", feed, tenChunks);
    }
    // Never ends, at 640 bytes a second: a cancel that failed ends in an error after 30 s.
    FServer->ServeEndless("/endless.xml", "<rss><channel>", 64, 100);
}

void BusyWindowTest::init()
{
    FErrors = std::make_unique<TShownErrors>();
    FForm = std::make_unique<TForm1>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void BusyWindowTest::cleanup()
{
    FForm.reset();
    FErrors.reset();
    QFile::remove(QDir(pelmora::testapp::WorkFolder()).filePath("local.xml"));
}

void BusyWindowTest::PressOk(const std::string& path)
{
    FForm->ComboBox1->setEditText(QString::fromStdString(FServer->Url(path)));
    QTest::mouseClick(FForm->Button1, Qt::LeftButton);
}

void BusyWindowTest::keepsPaintingTickingAndCounting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("progress");
    // The total shows from the moment the server's headers are in; kilobytes below 1 MB.
    QTest::newRow("length announced") << "/announced.xml"
                                      << "^Stahuji: (\\d+ kB|\\d+,\\d MB)( z 1,5 MB)?$";
    QTest::newRow("no length") << "/unannounced.xml" << "^Stahuji: (\\d+ kB|\\d+,\\d MB)$";
}

void BusyWindowTest::keepsPaintingTickingAndCounting()
{
    QFETCH(QString, path);
    QFETCH(QString, progress);
    int ticks = 0;
    FForm->SetClock([&ticks] {
        ++ticks;
        using namespace std::chrono;
        return sys_days(2026y / December / 22) + 7h + seconds(ticks);
    });
    TPaintCounter painted;
    FForm->Label3->installEventFilter(&painted);
    FForm->StatusBar1->installEventFilter(&painted);
    QStringList shown;
    // Moving over the list may clear the bar (an empty status tip): not a count.
    connect(FForm->StatusBar1, &QStatusBar::messageChanged, this, [&shown](const QString& text) {
        if (!text.isEmpty())
            shown.append(text);
    });
    // What happened while the transfer ran: the load starts once it has ended.
    int ticksInFetch = -1;
    int paintsInFetch = -1;
    QStringList shownInFetch;
    FForm->LumXMLParser1->SetBeforeLoad([&](pelmora::TObject*, bool&) {
        ticksInFetch = ticks;
        paintsInFetch = painted.Paints;
        shownInFetch = shown;
    });
    const int ticksBefore = ticks;
    const int paintsBefore = painted.Paints;

    PressOk(path.toStdString());

    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(FForm->ListView1->RowCount(), kManyItems + 1);
    // About 2.5 s of transfer: the clock line was rewritten and repainted meanwhile.
    QVERIFY2(ticksInFetch - ticksBefore >= 2, qPrintable(QString::number(ticksInFetch)));
    QVERIFY(paintsInFetch - paintsBefore >= 2);
    QVERIFY2(shownInFetch.size() >= 3, qPrintable(shownInFetch.join(" | ")));
    const QRegularExpression expected(progress);
    double last = -1;
    for (const QString& text : shownInFetch) {
        QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));
        const double number = text.section(' ', 1, 1).replace(',', '.').toDouble();
        const double received = text.section(' ', 2, 2) == "kB" ? number / 1024 : number;
        QVERIFY2(received >= last, qPrintable(shownInFetch.join(" | ")));
        last = received;
    }
    QVERIFY(last > 0);
    QCOMPARE(shownInFetch.last().contains(" z "), path == "/announced.xml");
    // A completed fetch leaves no count behind.
    QCOMPARE(FForm->StatusBar1->currentMessage(), QString());
}

void BusyWindowTest::inputDuringFetchStartsNothing()
{
    TOpenedUrls opened;
    const QString address = QString::fromStdString(FServer->Url("/small.xml"));
    QLineEdit* edit = FForm->ComboBox1->lineEdit();
    const QPoint authorRow =
        FForm->ListView1->RowRect(0).center();
    bool fetchRan = false;
    QTimer::singleShot(500, this, [&] {
        fetchRan = QApplication::overrideCursor() != nullptr;
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(FForm->Button1, Qt::LeftButton);
        QTest::keyClicks(edit, "typed");
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::mouseDClick(FForm->ListView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                           authorRow);
        QTest::keyClick(FForm->ListView1, Qt::Key_Down);
        // Input waiting in the queue goes the same way.
        PostClick(*FForm->Button1);
        PostKey(*edit, Qt::Key_X, "x");
    });
    // Input queued while the load runs, when no event is handled, must not come later either.
    FForm->LumXMLParser1->SetBeforeLoad([&](pelmora::TObject*, bool&) {
        PostClick(*FForm->Button1);
        PostKey(*edit, Qt::Key_Return, "\r");
    });
    const size_t requestsBefore = FServer->Requests().size();

    PressOk("/small.xml");
    QTest::qWait(500);

    QVERIFY(fetchRan);
    QCOMPARE(FServer->Requests().size(), requestsBefore + 1);
    QCOMPARE(FForm->ComboBox1->currentText(), address);
    QVERIFY(opened.Urls.isEmpty());
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(FForm->ListView1->RowCount(), 2);
    QCOMPARE(FForm->ListView1->SelectedRow(), 1);
    QVERIFY(!QApplication::overrideCursor());
}

void BusyWindowTest::escapeOrCloseCancels_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Esc on the list") << "escape list" << false;
    QTest::newRow("Esc in the address box") << "escape box" << false;
    QTest::newRow("close") << "close" << true;
    QTest::newRow("the window system closes it") << "window system" << true;
}

void BusyWindowTest::escapeOrCloseCancels()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    QStringList partialWhileRunning;
    bool visibleAfterAsking = false;
    QTimer::singleShot(700, this, [&] {
        partialWhileRunning = PartialFiles();
        if (how == "escape list")
            QTest::keyClick(FForm->ListView1, Qt::Key_Escape);
        else if (how == "escape box")
            QTest::keyClick(FForm->ComboBox1->lineEdit(), Qt::Key_Escape);
        else if (how == "close")
            FForm->close();
        else
            FForm->windowHandle()->close();
        // Never closed under the running handler.
        visibleAfterAsking = FForm->isVisible();
    });

    PressOk("/endless.xml");

    QCOMPARE(partialWhileRunning.size(), 1);
    QVERIFY(visibleAfterAsking);
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(FForm->StatusBar1->currentMessage(), QStringLiteral("Zrušeno"));
    QCOMPARE(FForm->ListView1->RowCount(), 1);
    QCOMPARE(RowCells(*FForm, 0), kAuthorRow);
    QCOMPARE(PartialFiles(), QStringList());
    QVERIFY(!QFile::exists(
        QDir(pelmora::testapp::WorkFolder()).filePath("local.xml")));
    QVERIFY(!QApplication::overrideCursor());
    // The handler has unwound; a close asked for meanwhile happens now.
    QVERIFY(FForm->isVisible());
    if (closes)
        QTRY_VERIFY(!FForm->isVisible());
    else
        QVERIFY(!QTest::qWaitFor([this] { return !FForm->isVisible(); }, 300));
}

void BusyWindowTest::twoWindowsListTheirOwnFeeds()
{
    // Two copies of the program in one folder, each fetching for about two seconds at once.
    const std::string probe = PELMORA_WINDOW_PROBE;
    const std::string names[] = {"first", "second"};
    TProcessResult results[2];
    {
        std::jthread copies[2];
        for (int i = 0; i < 2; ++i) {
            copies[i] = std::jthread([&, i] {
                results[i] = pelmora::testsupport::RunProgram(
                    probe, {FServer->Url("/" + names[i] + ".xml")},
                    {{"QT_QPA_PLATFORM", "offscreen"}});
            });
        }
    }
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(results[i].Out, names[i] + "\t\t\t\n");
        QCOMPARE(results[i].ExitCode, 0);
    }
    // Neither left a work file, a partial download or a lock behind.
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(probe).parent_path()))
        left.insert(entry.path().filename().string());
    QCOMPARE(left, std::set<std::string>{"window_probe"});
}

QTEST_MAIN(BusyWindowTest)
#include "BusyWindowTest.moc"
