// What the list shows of a feed: the text a reader sees in the cells, the whole description
// in its tooltip, the status bar's word on a document that is no feed, and every real feed
// listed as pelmora-feed lists it.
#include "WindowTestKit.h"

#include "app/qt/Unit1.h"
#include "feed/FeedListing.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <string>

using pelmora::testapp::TShownErrors;
using pelmora::testsupport::TTestHttpServer;
using TRows = QList<QStringList>;

namespace {

const std::string kHtmlFeed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel>
    <title>KCRW&amp;#39;s Le Show</title>
    <link>https://example.org/show</link>
    <description>Talk &amp;amp; music</description>
    <item>
      <title>It&#x27;s &apos;on&apos;&#8230;</title>
      <link>https://example.org/show/1?a=1&amp;b=2</link>
      <description>&lt;p&gt;Odstavec s &lt;b&gt;tučným&lt;/b&gt; textem.&lt;/p&gt;&lt;p&gt;Druhý&lt;br/&gt;řádek: a &amp;lt; b&lt;/p&gt;</description>
      <dc:date>2026-03-02T10:00:00Z</dc:date>
    </item>
  </channel>
</rss>
)";

const TRows kHtmlFeedRows = {
    {"KCRW's Le Show", "Talk & music", "https://example.org/show", ""},
    {"It's 'on'…", "Odstavec s tučným textem. Druhý řádek: a < b",
     "https://example.org/show/1?a=1&b=2", "2026-03-02T10:00:00Z"},
};

const std::string kAtomFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title type="html">Atom &lt;i&gt;okno&lt;/i&gt;</title>
  <link rel="self" href="https://example.org/atom.xml"/>
  <link rel="alternate" href="https://example.org/"/>
  <updated>2026-03-05T10:00:00Z</updated>
  <entry>
    <title>První &amp; poslední</title>
    <link rel="enclosure" href="https://example.org/1.mp3"/>
    <link href="https://example.org/1"/>
    <published>2026-03-04T08:00:00Z</published>
    <content type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml"><p>Obsah</p></div></content>
  </entry>
</feed>
)";

const TRows kAtomFeedRows = {
    {"Atom okno", "", "https://example.org/", "2026-03-05T10:00:00Z"},
    {"První & poslední", "Obsah", "https://example.org/1", "2026-03-04T08:00:00Z"},
};

const std::string kHtmlPage = R"(<!DOCTYPE html>
<html><head><title>We're sorry</title></head>
<body><p>The page is gone.</p></body></html>
)";

const QString kNoFeed = QStringLiteral("Dokument není kanál RSS ani Atom.");
// The Atom feed's last entry carries an enclosure of no type or length: its file name shows.
const QString kAtomLastRowStatus = QStringLiteral("Příloha: 1.mp3");
// pelmora-feed's exit code for a document that is no feed.
constexpr int kNoFeedExit = 3;

QString WorkFile()
{
    return QDir(pelmora::testapp::WorkFolder()).filePath("local.xml");
}

TRows ListedRows(const TForm1& form)
{
    TRows rows;
    for (int row = 0; row < form.ListView1->RowCount(); ++row) {
        const pelmora::TListView& list = *form.ListView1;
        rows.append({list.CellText(row, 0), list.CellText(row, 1), list.CellText(row, 2),
                     list.CellText(row, 3)});
    }
    return rows;
}

// A cell of pelmora-feed's output with its escapes undone.
QString Unescaped(const QByteArray& cell)
{
    QByteArray out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\' || i + 1 >= cell.size()) {
            out += cell[i];
            continue;
        }
        const char code = cell[++i];
        if (code == 'x') {
            out += char(cell.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += code == 't' ? '\t' : code == 'n' ? '\n' : code == 'r' ? '\r' : code;
        }
    }
    return QString::fromUtf8(out);
}

// The rows pelmora-feed prints for a file, as the window would show them.
TRows ToolRows(const std::string& path, std::string& error, int& exitCode)
{
    const auto result = pelmora::testsupport::RunProgram(PELMORA_FEED_PATH, {"--", path});
    error = result.Err;
    exitCode = result.ExitCode;
    TRows rows;
    if (result.ExitCode != 0)
        return rows;
    QByteArray out = QByteArray::fromStdString(result.Out);
    if (out.endsWith('\n'))
        out.chop(1);
    if (out.isEmpty())
        return rows;
    for (const QByteArray& line : out.split('\n')) {
        QStringList cells;
        for (const QByteArray& cell : line.split('\t'))
            cells.append(Unescaped(cell));
        rows.append(cells);
    }
    return rows;
}

} // namespace

class ListingWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cellsShowDisplayText_data();
    void cellsShowDisplayText();
    void descriptionTooltipGivesTheWholeText();
    void documentThatIsNoFeedListsNothingAndSaysSo();
    void feedAfterANonFeedClearsTheWord();
    void realFeedsListAsTheToolListsThem();

private:
    void PressOk(const std::string& url);

    std::unique_ptr<TTestHttpServer> FServer;
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<TShownErrors> FErrors;
};

void ListingWindowTest::initTestCase()
{
    FServer = std::make_unique<TTestHttpServer>();
    FServer->ServeBody("/html.xml", kHtmlFeed);
    FServer->ServeBody("/atom.xml", kAtomFeed);
    FServer->ServeBody("/page.html", kHtmlPage);
    FServer->ServeBody("/long.xml", "<rss><channel><title>t</title><description>"
                                        + std::string(2000, 'x') + " end</description>"
                                        "</channel></rss>");
}

void ListingWindowTest::init()
{
    QFile::remove(WorkFile());
    FErrors = std::make_unique<TShownErrors>();
    FForm = std::make_unique<TForm1>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void ListingWindowTest::cleanup()
{
    FForm.reset();
    FErrors.reset();
    QFile::remove(WorkFile());
}

void ListingWindowTest::PressOk(const std::string& url)
{
    FForm->ComboBox1->setEditText(QString::fromStdString(url));
    QTest::mouseClick(FForm->Button1, Qt::LeftButton);
}

void ListingWindowTest::cellsShowDisplayText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<TRows>("rows");
    // The last row is selected: the status bar names its enclosures.
    QTest::addColumn<QString>("status");
    QTest::newRow("references and HTML descriptions") << "/html.xml" << kHtmlFeedRows << "";
    QTest::newRow("Atom") << "/atom.xml" << kAtomFeedRows << kAtomLastRowStatus;
}

void ListingWindowTest::cellsShowDisplayText()
{
    QFETCH(QString, path);
    QFETCH(TRows, rows);
    QFETCH(QString, status);
    PressOk(FServer->Url(path.toStdString()));
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(ListedRows(*FForm), rows);
    QCOMPARE(FForm->StatusBar1->currentMessage(), status);
}

void ListingWindowTest::descriptionTooltipGivesTheWholeText()
{
    PressOk(FServer->Url("/html.xml"));
    QVERIFY(FForm->ListView1->RowCount() > 1);
    QCOMPARE(FForm->ListView1->CellToolTip(1, 1), kHtmlFeedRows[1][1]);

    PressOk(FServer->Url("/long.xml"));
    QVERIFY(FForm->ListView1->RowCount() > 0);
    QCOMPARE(FForm->ListView1->CellToolTip(0, 1), QString(2000, u'x') + " end");
}

void ListingWindowTest::documentThatIsNoFeedListsNothingAndSaysSo()
{
    PressOk(FServer->Url("/page.html"));
    QCOMPARE(FErrors->Texts, QStringList());
    // A page's head and body are no entries.
    QCOMPARE(ListedRows(*FForm), TRows{});
    QCOMPARE(FForm->StatusBar1->currentMessage(), kNoFeed);
    QVERIFY(!QFile::exists(WorkFile()));
}

void ListingWindowTest::feedAfterANonFeedClearsTheWord()
{
    PressOk(FServer->Url("/page.html"));
    QCOMPARE(FForm->StatusBar1->currentMessage(), kNoFeed);
    PressOk(FServer->Url("/atom.xml"));
    QCOMPARE(ListedRows(*FForm), kAtomFeedRows);
    QCOMPARE(FForm->StatusBar1->currentMessage(), kAtomLastRowStatus);
}

void ListingWindowTest::realFeedsListAsTheToolListsThem()
{
    const QDir folder(QStringLiteral(PELMORA_REALFEEDS_DIR));
    if (!folder.exists())
        QSKIP("no folder of real feeds beside the source tree (" PELMORA_REALFEEDS_DIR ")");
    const QStringList names = folder.entryList({"*.xml", "*.rss"}, QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        const std::string path = folder.absoluteFilePath(name).toStdString();
        std::string toolError;
        int toolExit = 0;
        const TRows expected = ToolRows(path, toolError, toolExit);
        FErrors->Texts.clear();
        PressOk("file://" + path);
        if (toolExit == kNoFeedExit) {
            // What the tool refuses as no feed, the window lists nothing of and says why.
            QVERIFY2(FErrors->Texts.isEmpty(), qPrintable(name));
            QCOMPARE(FForm->ListView1->RowCount(), 0);
            QCOMPARE(("pelmora-feed: " + FForm->StatusBar1->currentMessage() + "\n").toStdString(),
                     toolError);
            continue;
        }
        if (!toolError.empty()) {
            // What the tool could not list, the window shows the same error for.
            QVERIFY2(FErrors->Texts.size() == 1, qPrintable(name));
            QCOMPARE(("pelmora-feed: " + FErrors->Texts[0] + "\n").toStdString(), toolError);
            continue;
        }
        QVERIFY2(FErrors->Texts.isEmpty(), qPrintable(name + ": " + FErrors->Texts.join("; ")));
        if (ListedRows(*FForm) != expected)
            QFAIL(qPrintable(name + ": the window's rows differ from pelmora-feed's"));
    }
}

QTEST_MAIN(ListingWindowTest)
#include "ListingWindowTest.moc"
