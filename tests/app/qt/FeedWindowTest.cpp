// The OK button against a real HTTP server on 127.0.0.1: what the list shows afterwards, what
// the user is told when it fails, the work file and the cursor.
#include "WindowTestKit.h"

#include "app/behaviour/ProgramInfo.h"
#include "app/qt/Unit1.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>

using pelmora::testapp::TShownErrors;
using pelmora::testsupport::TRefusingPort;
using pelmora::testsupport::TTestHttpServer;
using TRows = QList<QStringList>;

namespace {

const std::string kRss2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
  <channel>
    <title>Window test channel</title>
    <link>https://example.org/channel</link>
    <description>Three items</description>
    <item>
      <title>One</title>
      <link>https://example.org/1</link>
      <description>First &amp; foremost</description>
      <pubDate>Mon, 02 Mar 2026 08:00:00 +0000</pubDate>
    </item>
    <Item><title>Not listed: the name differs in case</title></Item>
    <item>
      <TITLE>Two</TITLE>
      <link>https://example.org/2</link>
      <PubDate>Tue, 03 Mar 2026 09:00:00 +0000</PubDate>
    </item>
    <item>
      <title>Three</title>
      <title>Second title, not shown</title>
      <link>mailto:three@example.org</link>
      <description>Third</description>
      <pubDate>Wed, 04 Mar 2026 10:00:00 +0000</pubDate>
    </item>
  </channel>
</rss>
)";

const TRows kRss2Rows = {
    {"Window test channel", "Three items", "https://example.org/channel", ""},
    {"One", "First & foremost", "https://example.org/1", "Mon, 02 Mar 2026 08:00:00 +0000"},
    {"Two", "", "https://example.org/2", "Tue, 03 Mar 2026 09:00:00 +0000"},
    {"Three", "Third", "mailto:three@example.org", "Wed, 04 Mar 2026 10:00:00 +0000"},
};

const std::string kRss1 = R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
         xmlns="http://purl.org/rss/1.0/">
  <channel rdf:about="https://example.org/rdf">
    <title>RDF channel</title>
    <link>https://example.org/rdf</link>
    <description>Five entries beside the channel</description>
    <items><rdf:Seq><rdf:li resource="https://example.org/r1"/></rdf:Seq></items>
  </channel>
  <item rdf:about="https://example.org/r1"><title>R1</title><link>https://example.org/r1</link>
    <description>d1</description></item>
  <item rdf:about="https://example.org/r2"><title>R2</title><link>https://example.org/r2</link>
    <description>d2</description></item>
  <item rdf:about="https://example.org/r3"><title>R3</title><link>https://example.org/r3</link>
    <description>d3</description></item>
  <item rdf:about="https://example.org/r4"><title>R4</title><link>https://example.org/r4</link>
    <description>d4</description></item>
  <item rdf:about="https://example.org/r5"><title>R5</title><link>https://example.org/r5</link>
    <description>d5</description></item>
</rdf:RDF>
)";

const TRows kRss1Rows = {
    {"RDF channel", "Five entries beside the channel", "https://example.org/rdf", ""},
    {"R1", "d1", "https://example.org/r1", ""},
    {"R2", "d2", "https://example.org/r2", ""},
    {"R3", "d3", "https://example.org/r3", ""},
    {"R4", "d4", "https://example.org/r4", ""},
    {"R5", "d5", "https://example.org/r5", ""},
};

const std::string kDoctype = R"(<?xml version="1.0"?>
<!DOCTYPE rss SYSTEM "https://example.org/rss-0.91.dtd">
<rss version="0.91">
  <channel>
    <title>Behind a document type</title>
    <link>https://example.org/</link>
    <item><title>Listed through the declaration</title></item>
  </channel>
</rss>
)";

// The same Czech channel in three encodings; the declaration names the first two.
std::string CzechFeed(const std::string& declaration, const std::string& title,
                      const std::string& description)
{
    return declaration + "<rss version=\"2.0\"><channel><title>" + title
           + "</title><link>https://example.org/zpravy/</link><description>" + description
           + "</description><item><title>" + description
           + "</title><link>https://example.org/zpravy/1</link><pubDate>" + title
           + "</pubDate></item></channel></rss>";
}

const QString kCzechTitle = QStringLiteral("Zprávy z Pelmory");
const QString kCzechText = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
const std::string kCzechTitle1250 = "Zpr\xE1vy z Pelmory";
const std::string kCzechText1250 =
    "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy";
const std::string kCzechText88592 =
    "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy";

const TRows kCzechRows = {
    {kCzechTitle, kCzechText, "https://example.org/zpravy/", ""},
    {kCzechText, "", "https://example.org/zpravy/1", kCzechTitle},
};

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

const TRows kAuthorRows = {
    {"Autor:", "Tým Pelmora", "mailto:pelmora@example.org", "2006.1.12"}};

} // namespace

class FeedWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsFeedRows_data();
    void listsFeedRows();
    void showsBusyCursorWhileWorking();
    void failedDownloadKeepsList_data();
    void failedDownloadKeepsList();
    void emptyBodyIsNoErrorAndSaysSo();
    void failedLoadLeavesWorkFileForNextRun();
    void secondRunShowsOnlyItsRows();
    void pageFeedsFillTheDropDownWithTheirTitles();
    void typedAddressIsFetchedAsTyped();
    void typedAddressIsReadAsTheCommandLineReadsIt_data();
    void typedAddressIsReadAsTheCommandLineReadsIt();
    void typedLocalPathIsFetchedAsAFile();
    void downloadFileReducesEveryEndToBool_data();
    void downloadFileReducesEveryEndToBool();
    void enterInAddressBoxPressesOk_data();
    void enterInAddressBoxPressesOk();
    void openAtStartFetchesTheAddress();
    void programOpensItsLinkAtStart_data();
    void programOpensItsLinkAtStart();
    void programAnswersHelpAndVersionWithoutADisplay_data();
    void programAnswersHelpAndVersionWithoutADisplay();

private:
    void PressOk(const std::string& url);

    std::unique_ptr<TTestHttpServer> FServer;
    std::unique_ptr<TRefusingPort> FRefusing;
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<TShownErrors> FErrors;
};

void FeedWindowTest::initTestCase()
{
    FServer = std::make_unique<TTestHttpServer>();
    FRefusing = std::make_unique<TRefusingPort>();
    FServer->ServeBody("/rss2.xml", kRss2);
    FServer->ServeBody("/rss1.xml", kRss1);
    FServer->ServeBody("/rss1.xml?typed=1&x=%20", kRss1);
    FServer->ServeBody("/doctype.xml", kDoctype);
    FServer->ServeBody("/empty.xml", "");
    FServer->ServeBody("/broken.xml", "<rss><![CDATA[x");
    FServer->ServeBody(
        "/windows-1250.xml",
        CzechFeed("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n", kCzechTitle1250,
                  kCzechText1250));
    FServer->ServeBody(
        "/iso-8859-2.xml",
        CzechFeed("<?xml version='1.0' encoding='ISO-8859-2'?>\n", kCzechTitle1250,
                  kCzechText88592));
    FServer->ServeBody("/utf-8.xml", CzechFeed("", kCzechTitle.toStdString(),
                                               kCzechText.toStdString()));
    FServer->ServeBody("/gone.xml", "<rss/>", 404);
    FServer->ServeBody("/blog/",
                       "<!DOCTYPE html><html><head><meta charset=utf-8>"
                       "<link rel=alternate type=application/rss+xml href=../rss2.xml "
                       "title=\"Články\"><link rel=alternate type=application/atom+xml "
                       "href=/atom.xml></head><body></body></html>");
}

void FeedWindowTest::init()
{
    QFile::remove(WorkFile());
    FErrors = std::make_unique<TShownErrors>();
    FForm = std::make_unique<TForm1>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void FeedWindowTest::cleanup()
{
    FForm.reset();
    FErrors.reset();
    QFile::remove(WorkFile());
}

void FeedWindowTest::PressOk(const std::string& url)
{
    FForm->ComboBox1->setEditText(QString::fromStdString(url));
    QTest::mouseClick(FForm->Button1, Qt::LeftButton);
}

void FeedWindowTest::listsFeedRows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<TRows>("rows");

    QTest::newRow("RSS 2.0: channel, then items in order") << "/rss2.xml" << kRss2Rows;
    QTest::newRow("RSS 1.0: one row per child") << "/rss1.xml" << kRss1Rows;
    QTest::newRow("document type first: the feed behind it")
        << "/doctype.xml"
        << TRows{{"Behind a document type", "", "https://example.org/", ""},
                 {"Listed through the declaration", "", "", ""}};
    QTest::newRow("windows-1250") << "/windows-1250.xml" << kCzechRows;
    QTest::newRow("ISO-8859-2") << "/iso-8859-2.xml" << kCzechRows;
    QTest::newRow("UTF-8 without declaration") << "/utf-8.xml" << kCzechRows;
}

void FeedWindowTest::listsFeedRows()
{
    QFETCH(QString, path);
    QFETCH(TRows, rows);
    PressOk(FServer->Url(path.toStdString()));
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(ListedRows(*FForm), rows);
    // The last row ends selected, and no row holds the focus.
    QCOMPARE(FForm->ListView1->SelectedRow(), rows.size() - 1);
    QCOMPARE(FForm->ListView1->FocusedRow(), -1);
    QVERIFY(!QFile::exists(WorkFile()));
    QVERIFY(!QApplication::overrideCursor());
}

void FeedWindowTest::showsBusyCursorWhileWorking()
{
    bool busyDuringLoad = false;
    FForm->LumXMLParser1->SetBeforeLoad([&busyDuringLoad](pelmora::TObject*, bool&) {
        const QCursor* cursor = QApplication::overrideCursor();
        busyDuringLoad = cursor && cursor->shape() == Qt::WaitCursor;
    });
    PressOk(FServer->Url("/rss2.xml"));
    QVERIFY(busyDuringLoad);
    QVERIFY(!QApplication::overrideCursor());
}

void FeedWindowTest::failedDownloadKeepsList_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("status");
    QTest::newRow("404") << 0 << "Server odpověděl: 404 Not Found";
    QTest::newRow("refused port") << 1 << "Server odmítl spojení";
    QTest::newRow("scheme not fetched") << 2 << "Nepodporovaná adresa";
    QTest::newRow("unknown host") << 3 << "Server nenalezen: neznámé jméno serveru";
}

void FeedWindowTest::failedDownloadKeepsList()
{
    QFETCH(int, failure);
    QFETCH(QString, status);
    const TRefusingPort refusing;
    const std::string urls[] = {
        FServer->Url("/gone.xml"),
        "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/feed.xml",
        "gopher://127.0.0.1/feed.xml",
        "http://nonexistent.invalid/feed.xml",
    };
    PressOk(urls[failure]);
    QCOMPARE(FErrors->Titles, QStringList{"Pelmora"});
    QCOMPARE(FErrors->Texts, QStringList{"Chyba připojení!!"});
    QCOMPARE(FErrors->BusyWhenShown, QList<bool>{false});
    QCOMPARE(FErrors->StatusWhenShown, QStringList{status});
    // The reason outlives the message box.
    QCOMPARE(FForm->StatusBar1->currentMessage(), status);
    QCOMPARE(ListedRows(*FForm), kAuthorRows);
    QCOMPARE(FForm->LumXMLParser1->Root()->Count(), 0);
    QVERIFY(!QFile::exists(WorkFile()));
    QVERIFY(!QApplication::overrideCursor());

    // A fetch that succeeds leaves no reason behind.
    PressOk(FServer->Url("/rss2.xml"));
    QCOMPARE(ListedRows(*FForm), kRss2Rows);
    QCOMPARE(FForm->StatusBar1->currentMessage(), QString());
}

void FeedWindowTest::emptyBodyIsNoErrorAndSaysSo()
{
    PressOk(FServer->Url("/empty.xml"));
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(FForm->ListView1->RowCount(), 0);
    QCOMPARE(FForm->StatusBar1->currentMessage(),
             QStringLiteral("Server poslal prázdný dokument."));
    QVERIFY(!QFile::exists(WorkFile()));
    QVERIFY(!QApplication::overrideCursor());
}

void FeedWindowTest::failedLoadLeavesWorkFileForNextRun()
{
    PressOk(FServer->Url("/broken.xml"));
    QCOMPARE(FErrors->Texts, QStringList{"Unterminated CDATA section on line 1."});
    QCOMPARE(FErrors->BusyWhenShown, QList<bool>{false});
    QCOMPARE(FForm->ListView1->RowCount(), 0);
    QVERIFY(QFile::exists(WorkFile()));
    QVERIFY(!QApplication::overrideCursor());

    PressOk(FServer->Url("/rss2.xml"));
    QCOMPARE(FErrors->Texts.size(), 1);
    QCOMPARE(ListedRows(*FForm), kRss2Rows);
    QVERIFY(!QFile::exists(WorkFile()));
}

void FeedWindowTest::secondRunShowsOnlyItsRows()
{
    PressOk(FServer->Url("/rss2.xml"));
    QCOMPARE(ListedRows(*FForm), kRss2Rows);
    PressOk(FServer->Url("/rss1.xml"));
    QCOMPARE(ListedRows(*FForm), kRss1Rows);
    QCOMPARE(FErrors->Texts, QStringList());
}

void FeedWindowTest::pageFeedsFillTheDropDownWithTheirTitles()
{
    PressOk(FServer->Url("/blog/"));
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(ListedRows(*FForm), kRss2Rows);
    QCOMPARE(FForm->StatusBar1->currentMessage(),
             QString::fromUtf8("Na stránce nalezeny 2 kanály; zobrazen první."));
    QCOMPARE(FForm->ComboBox1->count(), 4);
    QCOMPARE(FForm->ComboBox1->itemText(0), QString::fromStdString(FServer->Url("/rss2.xml")));
    QCOMPARE(FForm->ComboBox1->itemText(1), QString::fromStdString(FServer->Url("/atom.xml")));
    QCOMPARE(FForm->ComboBox1->itemText(2),
             QStringLiteral("http://www.novinky.cz/index2.php?option=com_rss"));
    QCOMPARE(FForm->ComboBox1->itemData(0, Qt::ToolTipRole).toString(),
             QString::fromUtf8("Články"));
    QVERIFY(!FForm->ComboBox1->itemData(1, Qt::ToolTipRole).isValid());
    QCOMPARE(FForm->ComboBox1->currentText(), FForm->ComboBox1->itemText(0));
}

void FeedWindowTest::typedAddressIsFetchedAsTyped()
{
    QLineEdit* edit = FForm->ComboBox1->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(FServer->Url("/rss1.xml?typed=1&x=%20")));
    QTest::mouseClick(FForm->Button1, Qt::LeftButton);
    QCOMPARE(ListedRows(*FForm), kRss1Rows);
    QCOMPARE(FServer->Requests().back().Target, std::string("/rss1.xml?typed=1&x=%20"));
    QCOMPARE(FForm->ComboBox1->count(), 2);
}

void FeedWindowTest::typedAddressIsReadAsTheCommandLineReadsIt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fetched");
    const QString address = QString::fromStdString(FServer->Url("/rss1.xml"));
    const QString hostAndPath = address.mid(QStringLiteral("http://").size());
    QTest::newRow("blanks around") << "  " + address + "\t " << address;
    QTest::newRow("feed:host") << "feed:" + hostAndPath << address;
    QTest::newRow("feed://host") << " feed://" + hostAndPath << address;
}

void FeedWindowTest::typedAddressIsReadAsTheCommandLineReadsIt()
{
    QFETCH(QString, typed);
    QFETCH(QString, fetched);
    QLineEdit* edit = FForm->ComboBox1->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(ListedRows(*FForm), kRss1Rows);
    QCOMPARE(FServer->Requests().back().Target, std::string("/rss1.xml"));
    // The box shows what was fetched.
    QCOMPARE(FForm->ComboBox1->currentText(), fetched);
    QCOMPARE(FForm->ComboBox1->count(), 2);
}

void FeedWindowTest::typedLocalPathIsFetchedAsAFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("my feed #1.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kRss1.data(), qint64(kRss1.size()));
    file.close();
    QLineEdit* edit = FForm->ComboBox1->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, " " + path + " ");
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(ListedRows(*FForm), kRss1Rows);
    const QUrl address = QUrl::fromLocalFile(path);
    QCOMPARE(FForm->ComboBox1->currentText(), address.toString(QUrl::FullyEncoded));
}

void FeedWindowTest::downloadFileReducesEveryEndToBool_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("downloaded");

    QTest::newRow("served") << QString::fromStdString(FServer->Url("/rss2.xml")) << true << true;
    QTest::newRow("404") << QString::fromStdString(FServer->Url("/gone.xml")) << true << false;
    QTest::newRow("refused port")
        << QString("http://127.0.0.1:%1/feed.xml").arg(FRefusing->Port()) << true << false;
    QTest::newRow("scheme not fetched") << "gopher://127.0.0.1/feed.xml" << true << false;
    QTest::newRow("no such folder") << QString::fromStdString(FServer->Url("/rss2.xml"))
                                    << false << false;
}

void FeedWindowTest::downloadFileReducesEveryEndToBool()
{
    QFETCH(QString, url);
    QFETCH(bool, folderExists);
    QFETCH(bool, downloaded);
    QTemporaryDir folder;
    const QString target = folder.filePath(folderExists ? "feed.xml" : "missing/feed.xml");
    const bool result = DownloadFile(url.toStdString(), QFile::encodeName(target).toStdString());
    QCOMPARE(result, downloaded);
    QFile file(target);
    QCOMPARE(file.exists(), downloaded);
    if (downloaded) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().toStdString(), kRss2);
    }
    // Nothing else is left in the folder, no partial download either.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(), downloaded ? 1 : 0);
}

void FeedWindowTest::enterInAddressBoxPressesOk_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("throughWindow");
    // As the window system delivers a key: to the window, which gives it to the focused box.
    QTest::newRow("Return to the window") << Qt::Key_Return
                                          << Qt::KeyboardModifiers(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter to the window") << Qt::Key_Enter
                                                << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                                << true;
    // Sent to the line edit itself, as an input method or another program may.
    QTest::newRow("Return to the line edit") << Qt::Key_Return
                                             << Qt::KeyboardModifiers(Qt::NoModifier) << false;
    QTest::newRow("keypad Enter to the line edit")
        << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
}

void FeedWindowTest::enterInAddressBoxPressesOk()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, throughWindow);
    QLineEdit* edit = FForm->ComboBox1->lineEdit();
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    FForm->ComboBox1->setFocus();
    // The box holds the focus, its line edit only stands behind it.
    QCOMPARE(QApplication::focusWidget(), FForm->ComboBox1);
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(FServer->Url("/rss1.xml")));
    const size_t before = FServer->Requests().size();
    if (throughWindow)
        QTest::keyClick(FForm->windowHandle(), key, modifiers);
    else
        QTest::keyClick(edit, key, modifiers);
    QCOMPARE(ListedRows(*FForm), kRss1Rows);
    // One press, one download; the typed address stays out of the drop-down.
    QCOMPARE(FServer->Requests().size(), before + 1);
    QCOMPARE(FForm->ComboBox1->count(), 2);
    QCOMPARE(FErrors->Texts, QStringList());
}

void FeedWindowTest::openAtStartFetchesTheAddress()
{
    const std::string url = FServer->Url("/rss1.xml");
    const size_t before = FServer->Requests().size();
    FForm->OpenAtStart(url);
    // In the box at once; fetched once the event loop runs.
    QCOMPARE(FForm->ComboBox1->currentText().toStdString(), url);
    QCOMPARE(ListedRows(*FForm), kAuthorRows);
    QTRY_COMPARE(ListedRows(*FForm), kRss1Rows);
    QCOMPARE(FServer->Requests().size(), before + 1);
    QCOMPARE(FForm->ComboBox1->count(), 2);
    QCOMPARE(FErrors->Texts, QStringList());
}

void FeedWindowTest::programOpensItsLinkAtStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("target");
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(FServer->Port());
    QTest::newRow("http address") << QStringList{"http://" + hostPort + "/start.xml?a"}
                                  << "/start.xml?a";
    QTest::newRow("feed://") << QStringList{"feed://" + hostPort + "/start.xml?b"}
                             << "/start.xml?b";
    QTest::newRow("feed:http://") << QStringList{"feed:http://" + hostPort + "/start.xml?c"}
                                  << "/start.xml?c";
    QTest::newRow("feed:host") << QStringList{"feed:" + hostPort + "/start.xml?e"}
                               << "/start.xml?e";
    // The toolkit's own option and its value are the toolkit's; a second link is ignored.
    QTest::newRow("after the toolkit's option, before another link")
        << QStringList{"-platform", "offscreen", "feed://" + hostPort + "/start.xml?d",
                       "http://" + hostPort + "/never.xml"}
        << "/start.xml?d";
}

void FeedWindowTest::programOpensItsLinkAtStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, target);
    // A copy of its own, so that its work file goes into a folder of the test's.
    QTemporaryDir folder;
    const QString program = folder.filePath("pelmora");
    QVERIFY(QFile::copy(QStringLiteral(PELMORA_PROGRAM), program));
    FServer->ServeBody(target.toStdString(), kRss2);
    const size_t before = FServer->Requests().size();
    QProcess pelmora;
    pelmora.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    pelmora.setProcessEnvironment(environment);
    pelmora.start(program, arguments);
    QVERIFY(pelmora.waitForStarted());
    const auto fetched = [&] { return FServer->Requests().size() > before; };
    QTRY_VERIFY_WITH_TIMEOUT(fetched() || pelmora.state() == QProcess::NotRunning, 20000);
    QVERIFY2(pelmora.state() == QProcess::Running, "the program ended before it fetched");
    pelmora.kill();
    pelmora.waitForFinished();
    QCOMPARE(FServer->Requests().size(), before + 1);
    QCOMPARE(QString::fromStdString(FServer->Requests().back().Target), target);
}

void FeedWindowTest::programAnswersHelpAndVersionWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed");
    const QString usage = QString::fromStdString(pelmora::kProgramUsage);
    QTest::newRow("--help") << QStringList{"--help"} << usage;
    QTest::newRow("--version") << QStringList{"--version"} << "pelmora 0.1.0\n";
    QTest::newRow("after a link") << QStringList{"feed://example.invalid/", "--version"}
                                  << "pelmora 0.1.0\n";
}

void FeedWindowTest::programAnswersHelpAndVersionWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    QProcess pelmora;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The X platform with no display to open: any window system asked for would abort.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    pelmora.setProcessEnvironment(environment);
    pelmora.start(QStringLiteral(PELMORA_PROGRAM), arguments);
    QVERIFY(pelmora.waitForFinished(20000));
    QCOMPARE(pelmora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(pelmora.readAllStandardError()), QString());
    QCOMPARE(QString::fromUtf8(pelmora.readAllStandardOutput()), printed);
    QCOMPARE(pelmora.exitCode(), 0);
}

QTEST_MAIN(FeedWindowTest)
#include "FeedWindowTest.moc"
