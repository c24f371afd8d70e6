// Sorting and finding in the Qt window: header clicks with their indicator, Ctrl+0, Ctrl+F's
// find line with its count, and Esc, on a feed read from a local file.
#include "WindowTestKit.h"

#include "app/qt/Unit1.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using pelmora::testapp::ShowActive;
using pelmora::testapp::WriteFile;
using pelmora::testapp::TShownErrors;

namespace {

const QByteArray kFeed =
    "<rss version=\"2.0\"><channel><title>Kanál</title><link>https://example.org/</link>"
    "<item><title>hrad</title><description>Žluťoučký kůň</description>"
    "<pubDate>Wed, 02 Apr 2014 10:00:00 GMT</pubDate></item>"
    "<item><title>chata</title><pubDate>2014-04-01T00:00:00Z</pubDate></item>"
    "<item><title>Auto</title><pubDate>brzy</pubDate></item>"
    "</channel></rss>";

} // namespace

class SortFindWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void headerClicksSortReverseAndReturn();
    void ctrlZeroReturnsToTheDocumentsOrder();
    void ctrlFFindsAndEscShowsEveryRowAgain();
    void closingTheFindLineShowsEveryRowAgain();

private:
    QStringList Titles() const;
    void ClickHeader(int column);

    QTemporaryDir FFolder;
    std::unique_ptr<TShownErrors> FErrors;
    std::unique_ptr<TForm1> FForm;
};

void SortFindWindowTest::init()
{
    const QString feed = FFolder.filePath(QStringLiteral("feed.xml"));
    QVERIFY(WriteFile(feed, kFeed));
    FErrors = std::make_unique<TShownErrors>();
    FForm = std::make_unique<TForm1>();
    QVERIFY(ShowActive(*FForm));
    FForm->ComboBox1->setEditText(feed);
    QTest::mouseClick(FForm->Button1, Qt::LeftButton);
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(Titles(), (QStringList{"Kanál", "hrad", "chata", "Auto"}));
}

void SortFindWindowTest::cleanup()
{
    FForm.reset();
    FErrors.reset();
}

QStringList SortFindWindowTest::Titles() const
{
    QStringList titles;
    for (int row = 0; row < FForm->ListView1->RowCount(); ++row)
        titles.append(FForm->ListView1->CellText(row, 0));
    return titles;
}

void SortFindWindowTest::ClickHeader(int column)
{
    QHeaderView* header = FForm->ListView1->header();
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

void SortFindWindowTest::headerClicksSortReverseAndReturn()
{
    QHeaderView* header = FForm->ListView1->header();
    ClickHeader(3);
    QCOMPARE(Titles(), (QStringList{"Kanál", "chata", "hrad", "Auto"}));
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The date's tooltip keeps the feed's text and adds the local time.
    QVERIFY(FForm->ListView1->CellToolTip(1, 3).startsWith(
        "2014-04-01T00:00:00Z\nMístní čas: "));
    ClickHeader(3);
    QCOMPARE(Titles(), (QStringList{"Kanál", "hrad", "chata", "Auto"}));
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeader(0);
    QCOMPARE(Titles(), (QStringList{"Kanál", "Auto", "chata", "hrad"}));
    QCOMPARE(header->sortIndicatorSection(), 0);
    ClickHeader(0);
    ClickHeader(0);
    QCOMPARE(Titles(), (QStringList{"Kanál", "hrad", "chata", "Auto"}));
    QVERIFY(header->sortIndicatorSection() < 0 ||
            header->sortIndicatorSection() >= header->count());
}

void SortFindWindowTest::ctrlZeroReturnsToTheDocumentsOrder()
{
    ClickHeader(3);
    QCOMPARE(Titles().at(1), QStringLiteral("chata"));
    FForm->ListView1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), FForm->ListView1);
    QTest::keySequence(FForm->ListView1, QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(Titles(), (QStringList{"Kanál", "hrad", "chata", "Auto"}));
}

void SortFindWindowTest::ctrlFFindsAndEscShowsEveryRowAgain()
{
    QVERIFY(!FForm->FindBar1->isVisible());
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QVERIFY(FForm->FindBar1->isVisible());
    QCOMPARE(QApplication::focusWidget(), FForm->FindEdit1);
    QTest::keyClicks(FForm->FindEdit1, QStringLiteral("zlutoucky"));
    QCOMPARE(Titles(), (QStringList{"hrad"}));
    QCOMPARE(FForm->StatusBar1->currentMessage(), QStringLiteral("Nalezeno 1 z 4"));
    // The find line sits under the list.
    QVERIFY(FForm->FindBar1->geometry().top() >= FForm->ListView1->geometry().bottom());
    QTest::keyClick(FForm->FindEdit1, Qt::Key_Escape);
    QVERIFY(!FForm->FindBar1->isVisible());
    QCOMPARE(FForm->FindEdit1->text(), QString());
    QCOMPARE(Titles(), (QStringList{"Kanál", "hrad", "chata", "Auto"}));
    QCOMPARE(FForm->StatusBar1->currentMessage(), QString());
}

void SortFindWindowTest::closingTheFindLineShowsEveryRowAgain()
{
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QTest::keyClicks(FForm->FindEdit1, QStringLiteral("CHATA"));
    QCOMPARE(Titles(), (QStringList{"chata"}));
    auto* close = FForm->FindBar1->findChild<QWidget*>(QStringLiteral("FindClose1"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!FForm->FindBar1->isVisible());
    QCOMPARE(Titles().size(), 4);
    // A new fetch with the line open shows the new feed whole, the line closed.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QTest::keyClicks(FForm->FindEdit1, QStringLiteral("hrad"));
    QCOMPARE(Titles(), (QStringList{"hrad"}));
    QTest::mouseClick(FForm->Button1, Qt::LeftButton);
    QVERIFY(!FForm->FindBar1->isVisible());
    QCOMPARE(Titles().size(), 4);
}

QTEST_MAIN(SortFindWindowTest)
#include "SortFindWindowTest.moc"
