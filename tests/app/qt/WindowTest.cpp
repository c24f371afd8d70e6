// The main window as the user meets it: start-up state, layout, clock lines, double-clicks and
// the links they open, and the error display behind every handler.
#include "WindowTestKit.h"

#include "app/behaviour/ClockLine.h"
#include "app/behaviour/LinkRule.h"
#include "app/qt/Unit1.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <QDateTime>
#include <QDir>
#include <QIcon>
#include <QImage>

#include <chrono>
#include <memory>

using pelmora::testapp::TOpenedUrls;
using pelmora::testapp::ShowActive;
using pelmora::testapp::TShownErrors;

namespace {

const QString kAuthorLink = QStringLiteral("mailto:pelmora@example.org");

std::chrono::system_clock::time_point SystemTime(const QDateTime& instant)
{
    return std::chrono::system_clock::time_point(
        std::chrono::seconds(instant.toSecsSinceEpoch()));
}

// A control's rectangle in the window's client area.
QRect ClientRect(const QWidget& window, const QWidget& control)
{
    return QRect(control.mapTo(&window, QPoint(0, 0)), control.size());
}

void ReplaceRows(TForm1& form, const QList<QStringList>& rows)
{
    pelmora::testapp::ReplaceRows(*form.ListView1, rows);
}

QPoint RowCentre(const TForm1& form, int row)
{
    return form.ListView1->RowRect(row).center();
}

// A point of the list's viewport below every row.
QPoint BelowRows(const TForm1& form)
{
    return QPoint(20, form.ListView1->viewport()->height() - 10);
}

void DoubleClick(TForm1& form, QPoint at)
{
    QTest::mouseDClick(form.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Lists one entry holding link and double-clicks it; false when the window never showed.
bool DoubleClickOnlyEntry(TForm1& form, const QString& link)
{
    ReplaceRows(form, {{"Entry", "", link, ""}});
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    DoubleClick(form, RowCentre(form, 0));
    return true;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithDefaultsAndAuthorRow();
    void startsWithEmptyStatusAndClockLabels();
    void holdsItsParserAndTimer();
    void handlersAreReachableByName();
    void iconIsTheInstalledOne_data();
    void iconIsTheInstalledOne();
    void controlsStandWhereTheFormPutsThem_data();
    void controlsStandWhereTheFormPutsThem();
    void keyboardFocusStartsInAddressBoxAndTabsInOrder();
    void focusKeysSelectTheAddress_data();
    void focusKeysSelectTheAddress();
    void typedAddressStaysOutOfDropDown();
    void enterOnTheListOpensAsDoubleClick_data();
    void enterOnTheListOpensAsDoubleClick();

    void descriptionTakesTheWidthTheWindowGains_data();
    void descriptionTakesTheWidthTheWindowGains();
    void dividerDoubleClickFitsTheColumn_data();
    void dividerDoubleClickFitsTheColumn();
    void everyCellsTooltipIsItsWholeText();
    void smallestWindowShowsTheWholeBand();

    void timerTickWritesBothLines();
    void clockLinesAtChosenTimes_data();
    void clockLinesAtChosenTimes();

    void doubleClickOnAuthorRowOpensMailLink();
    void doubleClickOnRowOpensThatRow();
    void doubleClickBelowRowsOpensFirstRow();
    void doubleClickOnEmptyListDoesNothing();
    void focusWithoutSelectionStillOpensFirstRow();
    void selectedRowWithoutFocusIsOpened();
    void onlyWebAndMailLinksReachOpener_data();
    void onlyWebAndMailLinksReachOpener();
    void invisibleFormatCharactersAreShown_data();
    void invisibleFormatCharactersAreShown();

    void exceptionFromHandlerReachesErrorDisplay_data();
    void exceptionFromHandlerReachesErrorDisplay();

private:
    std::unique_ptr<TForm1> FForm;
};

void WindowTest::init()
{
    FForm = std::make_unique<TForm1>();
}

void WindowTest::cleanup()
{
    FForm.reset();
}

void WindowTest::startsWithDefaultsAndAuthorRow()
{
    TForm1& form = *FForm;
    QCOMPARE(Form1, &form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Pelmora  "));
    QCOMPARE(form.size(), QSize(684, 329));
    QCOMPARE(form.pos(), QPoint(249, 178));
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.font().pointSize(), 8);
    QVERIFY(form.windowIcon().availableSizes().contains(QSize(32, 32)));

    QCOMPARE(form.ComboBox1->count(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(form.ComboBox1->itemText(i).startsWith("http://"));
    QVERIFY(form.ComboBox1->itemText(0).endsWith("/index2.php?option=com_rss"));
    QVERIFY(form.ComboBox1->itemText(1).endsWith("/XML/macro/rss20.xml"));
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
    QCOMPARE(form.ComboBox1->currentText(), form.ComboBox1->itemText(0));
    QVERIFY(form.ComboBox1->isEditable());

    QCOMPARE(form.Label1->text(), QStringLiteral("URL adresa RRS kanálu:"));
    QCOMPARE(form.Label1->alignment(), Qt::AlignCenter);
    QCOMPARE(form.Button1->text(), QStringLiteral("OK"));

    const QStringList captions = {"Titulek", "Popis", "URL", "Datum"};
    const int widths[] = {250, 200, 50, 150};
    QCOMPARE(form.ListView1->model()->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(form.ListView1->Caption(column), captions[column]);
        QCOMPARE(form.ListView1->columnWidth(column), widths[column]);
    }
    QCOMPARE(form.ListView1->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(form.ListView1->RowCount(), 1);
    const pelmora::TListView& list = *form.ListView1;
    QCOMPARE(list.CellText(0, 0), QStringLiteral("Autor:"));
    QCOMPARE(list.CellText(0, 1), QStringLiteral("Tým Pelmora"));
    QCOMPARE(list.CellText(0, 2), kAuthorLink);
    QCOMPARE(list.CellText(0, 3), QStringLiteral("2006.1.12"));
    QCOMPARE(form.ListView1->SelectedRow(), -1);
}

void WindowTest::startsWithEmptyStatusAndClockLabels()
{
    QVERIFY(FForm->StatusBar1->currentMessage().isEmpty());
    QVERIFY(FForm->Label2->text().isEmpty());
    QVERIFY(FForm->Label3->text().isEmpty());
}

void WindowTest::holdsItsParserAndTimer()
{
    pelmora::TLumXMLParser& parser = *FForm->LumXMLParser1;
    QVERIFY(parser.CrLfInAsString());
    QVERIFY(!parser.XMLItemChanged() && !parser.OnLoaded() && !parser.OnCleared());
    QVERIFY(!parser.OnSaved() && !parser.BeforeLoad() && !parser.BeforeSave());
    QVERIFY(!parser.BeforeClear());
    QCOMPARE(parser.Root()->Count(), 0);
    QVERIFY(FForm->Timer1->isActive());
    QCOMPARE(FForm->Timer1->interval(), 1000);
}

void WindowTest::handlersAreReachableByName()
{
    const QMetaObject* meta = FForm->metaObject();
    for (const char* slot : {"FormCreate()", "ListView1DblClick()", "Time_procedure()",
                             "Timer1Timer()", "Button1Click()"})
        QVERIFY2(meta->indexOfSlot(slot) >= 0, slot);
    const auto instant = SystemTime(QDateTime(QDate(2025, 12, 21), QTime(13, 5, 9), Qt::UTC));
    FForm->SetClock([instant] { return instant; });
    QVERIFY(QMetaObject::invokeMethod(FForm.get(), "Time_procedure"));
    QCOMPARE(FForm->Label2->text(), QStringLiteral("Datum: 21-12-2025"));
}

void WindowTest::iconIsTheInstalledOne_data()
{
    QTest::addColumn<QString>("file");
    const QDir installed(QStringLiteral(PELMORA_ICONS_DIR));
    const QStringList files = installed.entryList({"pelmora-*.png"}, QDir::Files);
    QVERIFY(files.size() >= 2);
    for (const QString& name : files)
        QTest::newRow(qPrintable(name)) << installed.filePath(name);
}

void WindowTest::iconIsTheInstalledOne()
{
    QFETCH(QString, file);
    const QImage installed = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!installed.isNull());
    const QIcon icon = FForm->windowIcon();
    QVERIFY(icon.availableSizes().contains(installed.size()));
    const QImage shown = icon.pixmap(installed.size()).toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown, installed);
}

void WindowTest::controlsStandWhereTheFormPutsThem_data()
{
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("expected");

    struct TPlace {
        const char* Control;
        QRect AtDesignSize;
        QRect AtLargerSize;
    };
    // Docked controls follow the edges; the others keep their place from the top left.
    const TPlace places[] = {
        {"Bevel1", {0, 0, 684, 65}, {0, 0, 900, 65}},
        {"ListView1", {0, 65, 684, 246}, {0, 65, 900, 417}},
        {"StatusBar1", {0, 311, 684, 18}, {0, 482, 900, 18}},
        {"Label1", {8, 8, 121, 17}, {8, 8, 121, 17}},
        {"ComboBox1", {136, 8, 449, 21}, {136, 8, 449, 21}},
        {"Button1", {592, 8, 81, 25}, {592, 8, 81, 25}},
    };
    for (const TPlace& place : places) {
        QTest::addRow("%s at 684x329", place.Control)
            << QSize(684, 329) << place.Control << place.AtDesignSize;
        QTest::addRow("%s at 900x500", place.Control)
            << QSize(900, 500) << place.Control << place.AtLargerSize;
    }
}

void WindowTest::controlsStandWhereTheFormPutsThem()
{
    QFETCH(QSize, clientSize);
    QFETCH(QString, control);
    QFETCH(QRect, expected);
    FForm->resize(clientSize);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    const QWidget* widget = FForm->findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(ClientRect(*FForm, *widget), expected);
}

void WindowTest::keyboardFocusStartsInAddressBoxAndTabsInOrder()
{
    QVERIFY(ShowActive(*FForm));
    QCOMPARE(QApplication::focusWidget(), FForm->ComboBox1);
    // What is typed first replaces the default address.
    QCOMPARE(FForm->ComboBox1->lineEdit()->selectedText(), FForm->ComboBox1->currentText());
    QCOMPARE(FForm->StatusBar1->focusPolicy(), Qt::NoFocus);
    const QWidget* order[] = {FForm->Button1, FForm->ListView1, FForm->ComboBox1};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void WindowTest::focusKeysSelectTheAddress_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("from");
    QTest::newRow("Ctrl+L from the list") << QKeySequence(Qt::CTRL | Qt::Key_L) << "ListView1";
    QTest::newRow("F6 from the list") << QKeySequence(Qt::Key_F6) << "ListView1";
    QTest::newRow("Ctrl+L from OK") << QKeySequence(Qt::CTRL | Qt::Key_L) << "Button1";
    QTest::newRow("F6 in the box itself") << QKeySequence(Qt::Key_F6) << "ComboBox1";
}

void WindowTest::focusKeysSelectTheAddress()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, from);
    QVERIFY(ShowActive(*FForm));
    QWidget* start = FForm->findChild<QWidget*>(from);
    QVERIFY(start);
    start->setFocus();
    FForm->ComboBox1->lineEdit()->deselect();
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QTest::keySequence(start, keys);
    QCOMPARE(QApplication::focusWidget(), FForm->ComboBox1);
    QCOMPARE(FForm->ComboBox1->lineEdit()->selectedText(), FForm->ComboBox1->currentText());
    QVERIFY(!FForm->ComboBox1->currentText().isEmpty());
}
void WindowTest::typedAddressStaysOutOfDropDown()
{
    // Enter presses OK; an address of a scheme never fetched fails at once, off the network.
    TShownErrors errors;
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    FForm->ComboBox1->lineEdit()->clear();
    QTest::keyClicks(FForm->ComboBox1->lineEdit(), "gopher://typed.example.org/feed.xml");
    QTest::keyClick(FForm->ComboBox1->lineEdit(), Qt::Key_Return);
    QCOMPARE(FForm->ComboBox1->currentText(),
             QStringLiteral("gopher://typed.example.org/feed.xml"));
    QCOMPARE(FForm->ComboBox1->count(), 2);
    QCOMPARE(errors.Texts, QStringList{"Chyba připojení!!"});
}

void WindowTest::enterOnTheListOpensAsDoubleClick_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("selected");
    QTest::newRow("Return on the second row") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("keypad Enter on the third row")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 2;
    QTest::newRow("Return on the first row") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
}

void WindowTest::enterOnTheListOpensAsDoubleClick()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, selected);
    TOpenedUrls opened;
    ReplaceRows(*FForm, {{"A", "", "https://example.org/a", ""},
                         {"B", "", "https://example.org/b", ""},
                         {"C", "", "https://example.org/c", ""}});
    QVERIFY(ShowActive(*FForm));
    // The row clicked, then moved to with the arrows as a user would.
    QTest::mouseClick(FForm->ListView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      RowCentre(*FForm, 0));
    for (int row = 0; row < selected; ++row)
        QTest::keyClick(FForm->ListView1, Qt::Key_Down);
    QCOMPARE(FForm->ListView1->SelectedRow(), selected);
    QVERIFY(opened.Urls.isEmpty());
    QTest::keyClick(FForm->ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QString link = "https://example.org/" + QString(QChar(u'a' + selected));
    QCOMPARE(FForm->StatusBar1->currentMessage(), link);
    QCOMPARE(opened.Urls, QList<QUrl>{QUrl(link)});
    // The focus stays on the list, for the next row.
    QCOMPARE(FForm->ListView1->hasFocus(), true);
}

void WindowTest::descriptionTakesTheWidthTheWindowGains_data()
{
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("the form's size") << QSize(684, 329) << QList<int>{250, 200, 50, 150};
    QTest::newRow("wider") << QSize(900, 500) << QList<int>{250, 416, 50, 150};
    QTest::newRow("1200 wide") << QSize(1200, 329) << QList<int>{250, 716, 50, 150};
    QTest::newRow("the smallest") << QSize(100, 100) << QList<int>{250, 197, 50, 150};
}

void WindowTest::descriptionTakesTheWidthTheWindowGains()
{
    QFETCH(QSize, clientSize);
    QFETCH(QList<int>, widths);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    FForm->resize(clientSize);
    for (int column = 0; column < 4; ++column)
        QTRY_COMPARE(FForm->ListView1->columnWidth(column), widths[column]);
    // And back at the form's size, the form's widths.
    FForm->resize(684, 329);
    QTRY_COMPARE(FForm->ListView1->columnWidth(1), 200);
}

void WindowTest::dividerDoubleClickFitsTheColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("a long link") << 2 << "https://example.org/a/link/longer/than/its/column";
    QTest::newRow("a full date") << 3 << "Wed, 02 Apr 2014 20:48:32 +0200 (Central Europe)";
    QTest::newRow("a short title") << 0 << "Ahoj";
}

void WindowTest::dividerDoubleClickFitsTheColumn()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QStringList cells = {"", "", "", ""};
    cells[column] = text;
    ReplaceRows(*FForm, {cells});
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QHeaderView* header = FForm->ListView1->header();
    // Just inside the divider at the column's right edge.
    const int divider = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(divider, header->height() / 2));
    const int textWidth = FForm->ListView1->fontMetrics().horizontalAdvance(text);
    const int width = FForm->ListView1->columnWidth(column);
    QVERIFY2(width >= textWidth && width <= textWidth + 40,
             qPrintable(QString("%1 for a text of %2").arg(width).arg(textWidth)));
    // The other columns keep theirs.
    const int formWidths[] = {250, 200, 50, 150};
    for (int other = 0; other < 4; ++other)
        if (other != column)
            QCOMPARE(FForm->ListView1->columnWidth(other), formWidths[other]);
}

void WindowTest::everyCellsTooltipIsItsWholeText()
{
    const pelmora::TListView& list = *FForm->ListView1;
    for (int column = 0; column < 3; ++column)
        QCOMPARE(list.CellToolTip(0, column), list.CellText(0, column));
    QCOMPARE(list.CellToolTip(0, 2), kAuthorLink);
    // The date's adds the instant it names in local time.
    const QString date = list.CellToolTip(0, 3);
    QVERIFY2(date.startsWith(list.CellText(0, 3) + QStringLiteral("\nMístní čas: 12. 1. 2006 ")),
             qPrintable(date));
}

void WindowTest::smallestWindowShowsTheWholeBand()
{
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    FForm->resize(400, 100);
    QTRY_COMPARE(FForm->size(), QSize(681, 131));
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             FForm->Label1, FForm->ComboBox1, FForm->Button1, FForm->Label3}) {
        const QRect place = ClientRect(*FForm, *control);
        QVERIFY2(FForm->rect().contains(place), qPrintable(control->objectName()));
    }
    QVERIFY(FForm->ListView1->height() > 0);
}

void WindowTest::timerTickWritesBothLines()
{
    const auto instant = SystemTime(QDateTime(QDate(2026, 3, 7), QTime(9, 8, 7), Qt::UTC));
    FForm->SetClock([instant] { return instant; });
    // The real timer's first tick, about a second after creation.
    QVERIFY(QTest::qWaitFor([this] { return !FForm->Label3->text().isEmpty(); }, 5000));
    const pelmora::TClockLines lines = pelmora::ClockLines(instant);
    QCOMPARE(FForm->Label2->text().toStdString(), lines.Date);
    QCOMPARE(FForm->Label3->text().toStdString(), lines.Clock);
}

void WindowTest::clockLinesAtChosenTimes_data()
{
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<QString>("dateLine");
    QTest::addColumn<QString>("clockLine");

    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // Every zone's rule is tried in the clock line's own tests; here the labels show them.
    QTest::newRow("winter afternoon") << at(2025, 12, 21, 13, 5, 9) << "Datum: 21-12-2025"
                                      << "CET: 14:5:9. - GMT: 13:5:9. - ET: 8:5:9.";
    QTest::newRow("summer, past midnight in Prague") << at(2026, 7, 1, 22, 5, 9)
                                                     << "Datum: 2-7-2026"
                                                     << "CET: 0:5:9. - GMT: 22:5:9. - ET: 18:5:9.";
}

void WindowTest::clockLinesAtChosenTimes()
{
    QFETCH(QDateTime, utc);
    QFETCH(QString, dateLine);
    QFETCH(QString, clockLine);
    FForm->SetClock([utc] { return SystemTime(utc); });
    FForm->Time_procedure();
    QCOMPARE(FForm->Label2->text(), dateLine);
    QCOMPARE(FForm->Label3->text(), clockLine);
    // The labels size themselves to their text.
    QVERIFY(FForm->Label3->width() >= FForm->Label3->sizeHint().width());
}

void WindowTest::doubleClickOnAuthorRowOpensMailLink()
{
    TOpenedUrls opened;
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    DoubleClick(*FForm, RowCentre(*FForm, 0));
    QCOMPARE(FForm->StatusBar1->currentMessage(), kAuthorLink);
    QCOMPARE(opened.Urls, QList<QUrl>{QUrl(kAuthorLink)});
}

void WindowTest::doubleClickOnRowOpensThatRow()
{
    TOpenedUrls opened;
    ReplaceRows(*FForm, {{"A", "", "https://example.org/a", ""},
                         {"B", "", "https://example.org/b", ""},
                         {"C", "", "https://example.org/c", ""}});
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    DoubleClick(*FForm, RowCentre(*FForm, 2));
    QCOMPARE(FForm->ListView1->SelectedRow(), 2);
    QCOMPARE(FForm->StatusBar1->currentMessage(), QStringLiteral("https://example.org/c"));
    QCOMPARE(opened.Urls, QList<QUrl>{QUrl("https://example.org/c")});
    // A right-button double-click is not the list's double-click.
    QTest::mouseDClick(FForm->ListView1->viewport(), Qt::RightButton, Qt::NoModifier,
                       RowCentre(*FForm, 1));
    QCOMPARE(opened.Urls.size(), 1);
}

void WindowTest::doubleClickBelowRowsOpensFirstRow()
{
    TOpenedUrls opened;
    ReplaceRows(*FForm, {{"A", "", "https://example.org/a", ""},
                         {"B", "", "https://example.org/b", ""}});
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    DoubleClick(*FForm, BelowRows(*FForm));
    QCOMPARE(FForm->ListView1->SelectedRow(), -1);
    QCOMPARE(FForm->StatusBar1->currentMessage(), QStringLiteral("https://example.org/a"));
    QCOMPARE(opened.Urls, QList<QUrl>{QUrl("https://example.org/a")});
}

void WindowTest::doubleClickOnEmptyListDoesNothing()
{
    TOpenedUrls opened;
    TShownErrors errors;
    ReplaceRows(*FForm, {});
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    DoubleClick(*FForm, BelowRows(*FForm));
    QVERIFY(opened.Urls.isEmpty());
    QVERIFY(FForm->StatusBar1->currentMessage().isEmpty());
    QVERIFY(errors.Texts.isEmpty());
}

void WindowTest::focusWithoutSelectionStillOpensFirstRow()
{
    TOpenedUrls opened;
    ReplaceRows(*FForm, {{"A", "", "https://example.org/a", ""},
                         {"B", "", "https://example.org/b", ""}});
    FForm->ListView1->selectionModel()->setCurrentIndex(
        FForm->ListView1->model()->index(1, 0), QItemSelectionModel::Clear);
    QCOMPARE(FForm->ListView1->FocusedRow(), 1);
    QVERIFY(QMetaObject::invokeMethod(FForm.get(), "ListView1DblClick"));
    QCOMPARE(opened.Urls, QList<QUrl>{QUrl("https://example.org/a")});
}

void WindowTest::selectedRowWithoutFocusIsOpened()
{
    TOpenedUrls opened;
    ReplaceRows(*FForm, {{"A", "", "https://example.org/a", ""},
                         {"B", "", "https://example.org/b", ""},
                         {"C", "", "https://example.org/c", ""}});
    FForm->ListView1->SelectLastRowOnly();
    QCOMPARE(FForm->ListView1->SelectedRow(), 2);
    QCOMPARE(FForm->ListView1->FocusedRow(), -1);
    QVERIFY(QMetaObject::invokeMethod(FForm.get(), "ListView1DblClick"));
    QCOMPARE(FForm->StatusBar1->currentMessage(), QStringLiteral("https://example.org/c"));
    QCOMPARE(opened.Urls, QList<QUrl>{QUrl("https://example.org/c")});
}

void WindowTest::onlyWebAndMailLinksReachOpener_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    const QString web = QStringLiteral("https://example.org/");
    QTest::newRow("http") << "http://example.org/feed?a=1&b=2#top" << true;
    QTest::newRow("https in capitals") << "HTTPS://EXAMPLE.ORG/NEWS" << true;
    QTest::newRow("mailto in mixed case") << "MailTo:editors@example.org" << true;
    QTest::newRow("letters beyond ASCII") << "https://example.org/zprávy/žluťoučký" << true;
    QTest::newRow("8192 bytes") << web + QString(8192 - web.size(), u'a') << true;
    QTest::newRow("8193 bytes") << web + QString(8193 - web.size(), u'a') << false;
    QTest::newRow("8192 letters, more bytes") << web + QString(8192 - web.size(), u'ž')
                                              << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("local path") << "/usr/share/applications/xterm.desktop" << false;
    QTest::newRow("relative name") << "evil.desktop" << false;
    QTest::newRow("ftp") << "ftp://example.org/pub/" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("other handler") << "ssh://example.org" << false;
    QTest::newRow("scheme as prefix") << "httpx://example.org/" << false;
    QTest::newRow("no scheme") << "example.org/news" << false;
    QTest::newRow("leading blank") << " https://example.org/" << false;
    QTest::newRow("inner blank") << "https://example.org/a b" << false;
    QTest::newRow("tab") << "https://example.org/\ta" << false;
    QTest::newRow("line break") << "https://example.org/\r\nfile:///etc" << false;
    QTest::newRow("NUL") << QString::fromUtf8("https://example.org/\0x", 22) << false;
    QTest::newRow("DEL") << "https://example.org/\x7F" << false;
    QTest::newRow("C1 control") << QString("https://example.org/") + QChar(0x85) << false;
    QTest::newRow("no-break space") << QString("https://example.org/") + QChar(0xA0) << false;

    // A mail program honouring an attach field would attach the named local file.
    const QString mail = QStringLiteral("mailto:editors@example.org");
    QTest::newRow("attach") << mail + "?attach=/etc/passwd" << false;
    QTest::newRow("ATTACHMENT after body") << mail + "?body=x&ATTACHMENT=/etc/passwd" << false;
    QTest::newRow("Attachment, value encoded") << mail + "?Attachment=%2Fetc%2Fpasswd" << false;
    QTest::newRow("name percent-encoded") << mail + "?%61ttach=/etc/passwd" << false;
    QTest::newRow("name encoded twice") << mail + "?subject=a&%2561TTACH=/etc/passwd" << false;
    QTest::newRow("question mark encoded") << mail + "%3Fattach=/etc/passwd" << false;
    QTest::newRow("ampersand encoded") << mail + "?subject=a%26attach=/etc/passwd" << false;
    QTest::newRow("semicolon between fields") << mail + "?subject=a;attach=~/.ssh/id_rsa"
                                              << false;
    QTest::newRow("escapes nested past reason") << mail + "?%" + QString("25").repeated(19)
                                                       + "61ttach=/etc/passwd" << false;
    QTest::newRow("insert") << mail + "?insert=/etc/passwd" << false;
    QTest::newRow("INSERT, name encoded, after a semicolon") << mail + "?subject=a;%49NSERT=/x"
                                                             << false;
    QTest::newRow("attach without a value") << mail + "?attach" << false;
    QTest::newRow("no address, MAILTO") << "MAILTO:?attachment=/etc/shadow" << false;
    QTest::newRow("attach as the address") << "mailto:attach@example.org" << true;
    QTest::newRow("attach in values") << mail + "?subject=attach%3D1&body=attachment" << true;
    QTest::newRow("attach field of a web link") << "https://example.org/?attach=/etc/passwd"
                                                << true;
}

void WindowTest::onlyWebAndMailLinksReachOpener()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    TOpenedUrls urls;
    QVERIFY(DoubleClickOnlyEntry(*FForm, link));
    // An opened link is shown, a refused one gives the behaviour's reason instead.
    const std::string refusal = pelmora::RefusalText(pelmora::JudgeLink(link.toStdString()));
    QCOMPARE(FForm->StatusBar1->currentMessage(),
             opened ? link : QString::fromStdString(refusal));
    QVERIFY(opened || refusal.rfind("Odkaz nelze otevřít: ", 0) == 0);
    QCOMPARE(urls.Urls.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(urls.Urls.first(), QUrl(link));
}

void WindowTest::invisibleFormatCharactersAreShown_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("opened");

    const QString web = QStringLiteral("https://example.org/");
    QTest::newRow("right-to-left override") << web + QChar(0x202E) + "lmth.exe"
                                            << web + "<U+202E>lmth.exe" << true;
    QTest::newRow("isolates U+2066 to U+2069")
        << web + QChar(0x2066) + "a" + QChar(0x2067) + "b" + QChar(0x2068) + "c" + QChar(0x2069)
        << web + "<U+2066>a<U+2067>b<U+2068>c<U+2069>" << true;
    QTest::newRow("zero width space after a Czech letter") << web + "zprávy" + QChar(0x200B)
                                                           << web + "zprávy<U+200B>" << true;
    QTest::newRow("marks and byte order mark")
        << QChar(0xFEFF) + web + QChar(0x200E) + QChar(0x200F)
        << "Odkaz nelze otevřít: relativní adresa" << false;
    QTest::newRow("marks at the end") << web + QChar(0x200E) + QChar(0x200F)
                                      << web + "<U+200E><U+200F>" << true;
    QTest::newRow("Hangul filler and a variation selector")
        << web + QChar(0x3164) + "a" + QChar(0xFE0F) << web + "<U+3164>a<U+FE0F>" << true;
    QTest::newRow("soft hyphen") << web + "pay" + QChar(0xAD) + "pal" << web + "pay<U+00AD>pal"
                                 << true;
    QTest::newRow("tag beyond the basic plane")
        << web + QString::fromUcs4(U"\U000E0041") + "x" << web + "<U+E0041>x" << true;
    QTest::newRow("override in a refused link") << "file:///tmp/" + QString(QChar(0x202E))
        << "Odkaz nelze otevřít: nepovolený druh adresy (file)" << false;
    QTest::newRow("override in a mail address")
        << "mailto:" + QString(QChar(0x202E)) + "gro.elpmaxe@srotide"
        << "mailto:<U+202E>gro.elpmaxe@srotide" << true;
    QTest::newRow("nothing invisible") << web + "zprávy/ž" << web + "zprávy/ž" << true;
}

void WindowTest::invisibleFormatCharactersAreShown()
{
    QFETCH(QString, link);
    QFETCH(QString, shown);
    QFETCH(bool, opened);
    TOpenedUrls urls;
    QVERIFY(DoubleClickOnlyEntry(*FForm, link));
    QCOMPARE(FForm->StatusBar1->currentMessage(), shown);
    // What opens is the link itself, not the text shown.
    QCOMPARE(urls.Urls, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
}

void WindowTest::exceptionFromHandlerReachesErrorDisplay_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter gets a full stop") << "Opener failed" << "Opener failed.";
    QTest::newRow("digit gets a full stop") << "Error 42" << "Error 42.";
    QTest::newRow("slash sorts after the stop") << "Cannot open /tmp/" << "Cannot open /tmp/.";
    QTest::newRow("Czech letter") << "Soubor chybně uložen" << "Soubor chybně uložen.";
    QTest::newRow("full stop stays single") << "Done." << "Done.";
    QTest::newRow("exclamation kept") << "Chyba připojení!!" << "Chyba připojení!!";
    QTest::newRow("bracket kept") << "List index out of bounds (0)"
                                  << "List index out of bounds (0)";
    QTest::newRow("comma kept") << "One, two," << "One, two,";
    QTest::newRow("empty") << "" << "";
}

void WindowTest::exceptionFromHandlerReachesErrorDisplay()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TShownErrors errors;
    TOpenedUrls opened;
    opened.FailWith = [message] { throw pelmora::Exception(message.toStdString()); };
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    DoubleClick(*FForm, RowCentre(*FForm, 0));
    QCOMPARE(opened.Urls.size(), 1);
    QCOMPARE(errors.Titles, QStringList{"Pelmora"});
    QCOMPARE(errors.Texts, QStringList{shown});
    // The window goes on with the next event.
    opened.FailWith = nullptr;
    DoubleClick(*FForm, RowCentre(*FForm, 0));
    QCOMPARE(opened.Urls.size(), 2);
    QCOMPARE(errors.Texts.size(), 1);
}

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
