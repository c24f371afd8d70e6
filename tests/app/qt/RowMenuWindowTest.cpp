// A row's context menu and enclosures in the Qt window: the menu by the right button, the Menu
// key and Shift+F10, what its entries put on the clipboard and open, and the enclosures in the
// title's tooltip and, for the selected row, the status bar.
#include "WindowTestKit.h"

#include "app/qt/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using pelmora::testapp::TOpenedUrls;
using pelmora::testapp::ShowActive;
using pelmora::testapp::WriteFile;
using pelmora::testapp::TShownErrors;

namespace {

const QByteArray kFeed =
    "<rss><channel><title>c</title><link>https://example.org/</link>"
    "<item><title>none</title><link>https://example.org/none</link></item>"
    "<item><title>one</title><link>https://example.org/one</link>"
    "<enclosure url=\"media/one.mp3\" length=\"15309312\" type=\"audio/mpeg\"/></item>"
    "<item><title>two</title><link>https://example.org/two</link>"
    "<enclosure url=\"https://cdn.example/two.mp4\" length=\"2048\" type=\"video/mp4\"/>"
    "<media:content url=\"https://cdn.example/a&amp;b.pdf\"/></item>"
    "</channel></rss>";

constexpr int kNoneRow = 1;
constexpr int kOneRow = 2;
constexpr int kTwoRow = 3;

const QStringList kLinkEntries = {"Otevřít odkaz", "Kopírovat odkaz",
                                  "Kopírovat text řádku"};

// The open menu's entries, a separator as "-", an "&" doubled as the menu holds it.
QStringList EntryTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QMenu* OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* EntryNamed(QMenu& menu, const QString& text, int nth = 0)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text && nth-- == 0)
            return action;
    }
    return nullptr;
}

} // namespace

class RowMenuWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rightButtonOpensTheRowsMenu_data();
    void rightButtonOpensTheRowsMenu();
    void rightButtonBelowTheRowsOpensNone();
    void keysOpenTheSelectedRowsMenu_data();
    void keysOpenTheSelectedRowsMenu();
    void entriesCopyAndOpen_data();
    void entriesCopyAndOpen();
    void enclosuresInTooltipAndStatus();

private:
    QString FeedUrl() const { return QUrl::fromLocalFile(FDir->filePath("feed.xml")).toString(); }
    QPoint RowCentre(int row) const
    {
        return FForm->ListView1->RowRect(row).center();
    }
    void RightClick(int row);

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<TShownErrors> FErrors;
};

void RowMenuWindowTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(WriteFile(FDir->filePath("feed.xml"), kFeed));
    FErrors = std::make_unique<TShownErrors>();
    FForm = std::make_unique<TForm1>();
    QVERIFY(ShowActive(*FForm));
    FForm->ComboBox1->setEditText(FeedUrl());
    QTest::mouseClick(FForm->Button1, Qt::LeftButton);
    QCOMPARE(FErrors->Texts, QStringList());
    QCOMPARE(FForm->ListView1->RowCount(), 4);
}

void RowMenuWindowTest::cleanup()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    FForm.reset();
    FErrors.reset();
    FDir.reset();
}

void RowMenuWindowTest::RightClick(int row)
{
    QWidget* viewport = FForm->ListView1->viewport();
    const QPoint at = row >= 0 ? RowCentre(row) : QPoint(20, viewport->height() - 10);
    // Through the window, as the window system delivers it: the press selects the row and
    // asks for the menu.
    QWindow* window = FForm->windowHandle();
    const QPoint inWindow = viewport->mapTo(FForm.get(), at);
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, inWindow);
    // Once the menu is open, the button's release is the menu's (which takes one where it
    // opened for no choice); the test chooses itself.
    if (!QApplication::activePopupWidget())
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, inWindow);
}

void RowMenuWindowTest::rightButtonOpensTheRowsMenu_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("no enclosure") << kNoneRow << kLinkEntries;
    QTest::newRow("one enclosure")
        << kOneRow
        << (kLinkEntries + QStringList{"-", "Otevřít přílohu (audio/mpeg, 14,6 MB)",
                                       "Kopírovat adresu přílohy"});
    QTest::newRow("two enclosures, an ampersand in a file name")
        << kTwoRow
        << (kLinkEntries + QStringList{"-", "Otevřít přílohu (video/mp4, 2 kB)",
                                       "Kopírovat adresu přílohy", "-",
                                       "Otevřít přílohu (a&&b.pdf)",
                                       "Kopírovat adresu přílohy"});
}

void RowMenuWindowTest::rightButtonOpensTheRowsMenu()
{
    QFETCH(int, row);
    QFETCH(QStringList, entries);
    RightClick(row);
    QMenu* menu = OpenMenu();
    QVERIFY(menu);
    QCOMPARE(EntryTexts(*menu), entries);
    QVERIFY(menu->isVisible());
}

void RowMenuWindowTest::rightButtonBelowTheRowsOpensNone()
{
    RightClick(-1);
    QCOMPARE(OpenMenu(), nullptr);
}

void RowMenuWindowTest::keysOpenTheSelectedRowsMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row");
    QTest::newRow("Menu key on the one-enclosure row")
        << int(Qt::Key_Menu) << int(Qt::NoModifier) << kOneRow;
    QTest::newRow("Shift+F10 on the two-enclosure row")
        << int(Qt::Key_F10) << int(Qt::ShiftModifier) << kTwoRow;
    QTest::newRow("Menu key on the plain row") << int(Qt::Key_Menu) << int(Qt::NoModifier)
                                               << kNoneRow;
}

void RowMenuWindowTest::keysOpenTheSelectedRowsMenu()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    QTest::mouseClick(FForm->ListView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      RowCentre(0));
    for (int i = 0; i < row; ++i)
        QTest::keyClick(FForm->ListView1, Qt::Key_Down);
    QTest::keyClick(FForm->ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QMenu* menu = OpenMenu();
    QVERIFY(menu);
    // The row's own menu, its first entry ready for Enter.
    const QStringList entries = EntryTexts(*menu);
    QCOMPARE(entries.mid(0, 3), kLinkEntries);
    QCOMPARE(entries.count("Kopírovat adresu přílohy"),
             row == kTwoRow ? 2 : row == kOneRow ? 1 : 0);
    QCOMPARE(menu->activeAction(), menu->actions().first());
    // Enter on it opens the row's link.
    TOpenedUrls opened;
    QTest::keyClick(menu, Qt::Key_Return);
    const QStringList links = {"", "https://example.org/none", "https://example.org/one",
                               "https://example.org/two"};
    QCOMPARE(opened.Urls, QList<QUrl>{QUrl(links[row])});
}

void RowMenuWindowTest::entriesCopyAndOpen_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("status");
    QTest::newRow("copy the link") << kOneRow << "Kopírovat odkaz" << 0
                                   << "https://example.org/one" << "" << "";
    QTest::newRow("copy the row's text")
        << kNoneRow << "Kopírovat text řádku" << 0 << "none\t\thttps://example.org/none\t" << ""
        << "";
    QTest::newRow("copy the second enclosure's address")
        << kTwoRow << "Kopírovat adresu přílohy" << 1 << "https://cdn.example/a&b.pdf" << ""
        << "Přílohy: video/mp4, 2 kB; a&b.pdf";
    QTest::newRow("open the link") << kTwoRow << "Otevřít odkaz" << 0 << ""
                                   << "https://example.org/two" << "https://example.org/two";
    QTest::newRow("open the enclosure") << kTwoRow << "Otevřít přílohu (video/mp4, 2 kB)" << 0
                                        << "" << "https://cdn.example/two.mp4"
                                        << "https://cdn.example/two.mp4";
    QTest::newRow("a file: enclosure is refused")
        << kOneRow << "Otevřít přílohu (audio/mpeg, 14,6 MB)" << 0 << "" << ""
        << "Odkaz nelze otevřít: nepovolený druh adresy (file)";
}

void RowMenuWindowTest::entriesCopyAndOpen()
{
    QFETCH(int, row);
    QFETCH(QString, entry);
    QFETCH(int, nth);
    QFETCH(QString, clipboard);
    QFETCH(QString, opened);
    QFETCH(QString, status);
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    TOpenedUrls urls;
    RightClick(row);
    QMenu* menu = OpenMenu();
    QVERIFY(menu);
    QAction* action = EntryNamed(*menu, entry, nth);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             clipboard.isEmpty() ? QStringLiteral("untouched") : clipboard);
    QCOMPARE(urls.Urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    if (row == kOneRow && status.isEmpty())
        status = QStringLiteral("Příloha: audio/mpeg, 14,6 MB");
    QCOMPARE(FForm->StatusBar1->currentMessage(), status);
}

void RowMenuWindowTest::enclosuresInTooltipAndStatus()
{
    // After the listing the last row is selected, and its enclosures are named.
    QCOMPARE(FForm->StatusBar1->currentMessage(),
             QStringLiteral("Přílohy: video/mp4, 2 kB; a&b.pdf"));
    const QString mp3 = QUrl::fromLocalFile(FDir->filePath("media/one.mp3")).toString();
    QCOMPARE(FForm->ListView1->CellToolTip(kOneRow, 0),
             "one\nPříloha: audio/mpeg, 14,6 MB – " + mp3);
    QCOMPARE(FForm->ListView1->CellToolTip(kNoneRow, 0), QStringLiteral("none"));
    QTest::mouseClick(FForm->ListView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      RowCentre(kOneRow));
    QCOMPARE(FForm->StatusBar1->currentMessage(),
             QStringLiteral("Příloha: audio/mpeg, 14,6 MB"));
    QTest::keyClick(FForm->ListView1, Qt::Key_Up);
    QCOMPARE(FForm->StatusBar1->currentMessage(), QString());
}

QTEST_MAIN(RowMenuWindowTest)
#include "RowMenuWindowTest.moc"
