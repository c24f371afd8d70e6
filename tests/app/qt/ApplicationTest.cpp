// The application object: its title, and its last-resort catch of an exception that leaves an
// event handler without going through the window's own guard.
#include "WindowTestKit.h"

#include "app/qt/Application.h"
#include "platform/Exceptions.h"

#include <QEvent>
#include <QTest>

namespace {

// Raises from its event handler, as a handler without the window's guard would.
class TThrowingObject : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw pelmora::Exception("Escaped the handler");
        return QObject::event(event);
    }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void namesItselfPelmora();
    void showsExceptionThatEscapesAHandler();
};

void ApplicationTest::namesItselfPelmora()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Pelmora"));
}

void ApplicationTest::showsExceptionThatEscapesAHandler()
{
    pelmora::testapp::TShownErrors errors;
    TThrowingObject receiver;
    QEvent event(QEvent::User);
    QVERIFY(!QCoreApplication::sendEvent(&receiver, &event));
    QCOMPARE(errors.Titles, QStringList{"Pelmora"});
    QCOMPARE(errors.Texts, QStringList{"Escaped the handler."});
    // The application goes on delivering events.
    QEvent other(QEvent::None);
    QCoreApplication::sendEvent(&receiver, &other);
    QCOMPARE(errors.Texts.size(), 1);
}

int main(int argc, char** argv)
{
    pelmora::TApplication application(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
