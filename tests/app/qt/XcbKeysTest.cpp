// The keys on a real X server, typed through it (xdotool) so that they reach the window as a
// user's keys do: Enter in the address box, typing right after start, Enter on the list, and
// Ctrl+L and F6 back to the address; the row's menu by the Menu key, Shift+F10 and the right
// button.
#include "WindowTestKit.h"

#include "app/qt/Unit1.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <memory>
#include <utility>

using pelmora::testapp::TOpenedUrls;
using pelmora::testapp::TShownErrors;
using pelmora::testsupport::TTestHttpServer;

namespace {

// Bounds every wait, so that a key the X server never delivers fails the case, not the run.
constexpr int kWaitMs = 10000;

const std::string kFeed =
    "<rss version=\"2.0\"><channel><title>Keys</title><link>https://example.org/</link>"
    "<item><title>One</title><link>https://example.org/1</link></item></channel></rss>\n";

// Notes the key presses of the whole program: which widget the window system gave each Enter
// to first, and whether a given key has come through.
class TKeyLog : public QObject {
public:
    QList<QObject*> EnterReceivers;
    QList<int> Keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key that travels on to the parents passes here again; count its first stop only.
        const auto press = std::make_pair(key->timestamp(), key->key());
        if (key->spontaneous() && press != FLast) {
            FLast = press;
            Keys.append(key->key());
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                EnterReceivers.append(watched);
        }
        return false;
    }

private:
    std::pair<quint64, int> FLast{0, 0};
};

} // namespace

class XcbKeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void enterPressesOkOnce_data();
    void enterPressesOkOnce();
    void typingRightAfterStartReplacesTheAddress();
    void enterOnTheListOpensTheRow_data();
    void enterOnTheListOpensTheRow();
    void focusKeysReturnToTheAddress_data();
    void focusKeysReturnToTheAddress();
    void rowMenuOpensOnceAndEnterChooses_data();
    void rowMenuOpensOnceAndEnterChooses();

private:
    // Shows the form and has the window system make it the active window.
    static bool ShowActive(TForm1& form);
    // Types keys through the X server; false when xdotool failed or did not end in time.
    bool TypeKey(const QString& key);
    // Runs xdotool with arguments; false when it failed or did not end in time.
    bool Xdotool(const QStringList& arguments);

    QString FXdotool;
    std::unique_ptr<TTestHttpServer> FServer;
};

void XcbKeysTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server: runs under xvfb-run with QT_QPA_PLATFORM=xcb");
    FXdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (FXdotool.isEmpty())
        QSKIP("xdotool is not installed (scripts/install-deps.sh build installs it)");
    FServer = std::make_unique<TTestHttpServer>();
    FServer->ServeBody("/keys.xml", kFeed);
    FServer->ServeBody("/marker.xml", kFeed);
}

bool XcbKeysTest::Xdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(FXdotool, arguments);
    if (!xdotool.waitForFinished(kWaitMs)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

bool XcbKeysTest::TypeKey(const QString& key)
{
    QProcess xdotool;
    xdotool.start(FXdotool, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
    if (!xdotool.waitForFinished(kWaitMs)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

void XcbKeysTest::enterPressesOkOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Return") << "Return";
    QTest::newRow("keypad Enter") << "KP_Enter";
}

void XcbKeysTest::enterPressesOkOnce()
{
    QFETCH(QString, key);
    TShownErrors errors;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, kWaitMs));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form, kWaitMs));
    form.ComboBox1->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form.ComboBox1, kWaitMs);
    form.ComboBox1->setEditText(QString::fromStdString(FServer->Url("/keys.xml")));
    TKeyLog log;
    qApp->installEventFilter(&log);
    const size_t before = FServer->Requests().size();

    QVERIFY(TypeKey(key));
    QTRY_COMPARE_WITH_TIMEOUT(form.ListView1->RowCount(), 2, kWaitMs);
    // A key pressed after the listing comes through only once no handler runs, so a second
    // OK from the same Enter would have fetched by then.
    QVERIFY(TypeKey(QStringLiteral("Shift_L")));
    QTRY_VERIFY_WITH_TIMEOUT(log.Keys.contains(Qt::Key_Shift), kWaitMs);
    qApp->removeEventFilter(&log);

    QCOMPARE(log.EnterReceivers, QList<QObject*>{form.ComboBox1});
    QCOMPARE(FServer->Requests().size(), before + 1);
    QCOMPARE(FServer->Requests().back().Target, std::string("/keys.xml"));
    QCOMPARE(errors.Texts, QStringList());
}

bool XcbKeysTest::ShowActive(TForm1& form)
{
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, kWaitMs))
        return false;
    // An X server without a window manager activates nothing by itself.
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form, kWaitMs);
}

void XcbKeysTest::typingRightAfterStartReplacesTheAddress()
{
    TForm1 form;
    QVERIFY(ShowActive(form));
    QVERIFY(TypeKey(QStringLiteral("x")));
    QTRY_COMPARE_WITH_TIMEOUT(form.ComboBox1->currentText(), QStringLiteral("x"), kWaitMs);
    QCOMPARE(QApplication::focusWidget(), form.ComboBox1);
}

void XcbKeysTest::enterOnTheListOpensTheRow_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Return") << "Return";
    QTest::newRow("keypad Enter") << "KP_Enter";
}

void XcbKeysTest::enterOnTheListOpensTheRow()
{
    QFETCH(QString, key);
    TOpenedUrls opened;
    TForm1 form;
    QList<QStringList> rows;
    for (const char* name : {"a", "b", "c"})
        rows.append({name, "", QStringLiteral("https://example.org/") + name, ""});
    pelmora::testapp::ReplaceRows(*form.ListView1, rows);
    QVERIFY(ShowActive(form));
    // Tab, Tab to the list, then down to the second row, as a user gets there.
    for (const char* step : {"Tab", "Tab", "Down"})
        QVERIFY(TypeKey(QString::fromLatin1(step)));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form.ListView1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(form.ListView1->SelectedRow(), 1, kWaitMs);
    QVERIFY(TypeKey(key));
    QTRY_COMPARE_WITH_TIMEOUT(opened.Urls, QList<QUrl>{QUrl("https://example.org/b")}, kWaitMs);
    QCOMPARE(form.StatusBar1->currentMessage(), QStringLiteral("https://example.org/b"));
    QCOMPARE(QApplication::focusWidget(), form.ListView1);
}

void XcbKeysTest::focusKeysReturnToTheAddress_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("Ctrl+L") << "ctrl+l";
    QTest::newRow("F6") << "F6";
}

void XcbKeysTest::focusKeysReturnToTheAddress()
{
    QFETCH(QString, keys);
    TForm1 form;
    QVERIFY(ShowActive(form));
    form.ListView1->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form.ListView1, kWaitMs);
    QVERIFY(TypeKey(keys));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form.ComboBox1, kWaitMs);
    // The whole address selected: what is typed next replaces it.
    QVERIFY(TypeKey(QStringLiteral("y")));
    QTRY_COMPARE_WITH_TIMEOUT(form.ComboBox1->currentText(), QStringLiteral("y"), kWaitMs);
}

void XcbKeysTest::rowMenuOpensOnceAndEnterChooses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Menu key") << "Menu";
    QTest::newRow("Shift+F10") << "shift+F10";
    QTest::newRow("right button") << "";
}

void XcbKeysTest::rowMenuOpensOnceAndEnterChooses()
{
    QFETCH(QString, how);
    TOpenedUrls opened;
    TForm1 form;
    QList<QStringList> rows;
    for (const char* name : {"a", "b", "c"})
        rows.append({name, "", QStringLiteral("https://example.org/") + name, ""});
    pelmora::testapp::ReplaceRows(*form.ListView1, rows);
    QVERIFY(ShowActive(form));
    for (const char* step : {"Tab", "Tab", "Down"})
        QVERIFY(TypeKey(QString::fromLatin1(step)));
    QTRY_COMPARE_WITH_TIMEOUT(form.ListView1->SelectedRow(), 1, kWaitMs);
    if (how.isEmpty()) {
        const QRect row = form.ListView1->RowRect(1);
        const QPoint at = form.ListView1->viewport()->mapToGlobal(row.center());
        QVERIFY(Xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("3")}));
    } else {
        QVERIFY(TypeKey(how));
    }
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), kWaitMs);
    // Whatever else the key or the button does, one menu opens.
    QTest::qWait(200);
    int menus = 0;
    for (const QMenu* menu : form.findChildren<QMenu*>())
        menus += menu->isVisible() ? 1 : 0;
    QCOMPARE(menus, 1);
    // Down to the first entry (a menu from the keys starts there), then Enter opens the link.
    if (how.isEmpty())
        QVERIFY(TypeKey(QStringLiteral("Down")));
    QVERIFY(TypeKey(QStringLiteral("Return")));
    QTRY_COMPARE_WITH_TIMEOUT(opened.Urls, QList<QUrl>{QUrl("https://example.org/b")}, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activePopupWidget(), nullptr, kWaitMs);
}

QTEST_MAIN(XcbKeysTest)
#include "XcbKeysTest.moc"
