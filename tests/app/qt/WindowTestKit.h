// What the window tests share: recorders that stand in for the message box and the opener.
#pragma once

#include "app/qt/ErrorDisplay.h"
#include "app/qt/ListView.h"
#include "app/qt/ShellOpen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <deque>
#include <utility>

#include <unistd.h>

namespace pelmora::testapp {

// Shows window and waits until it is exposed and active (asked of the window system too: an X
// server without a window manager activates nothing); false when it never was.
inline bool ShowActive(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Writes bytes to a new file at path; false when it could not be written whole.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Shows rows (each its four cells) in list in place of a feed's. The list reads rows where they
// lie, so they are kept until the program ends.
inline void ReplaceRows(TListView& list, const QList<QStringList>& rows)
{
    static std::deque<TRowOrder> kept;
    TRowOrder& order = kept.emplace_back();
    for (const QStringList& cells : rows)
        order.Append({cells.value(0).toStdString(), cells.value(1).toStdString(),
                      cells.value(2).toStdString(), cells.value(3).toStdString()});
    order.Update();
    list.ShowRows(&order);
}

// Where the window keeps its work file: beside the executable in the user's build tree, but in
// the cache folder for root, who owns every system folder as well.
inline QString WorkFolder()
{
    if (::geteuid() != 0)
        return QCoreApplication::applicationDirPath();
    return QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath("pelmora");
}

// Takes the error display's place for its lifetime and keeps what would have been shown.
class TShownErrors {
public:
    TShownErrors()
        : FPrevious(ReplaceErrorDisplay([this](const QString& title, const QString& text) {
              Titles.append(title);
              Texts.append(text);
              BusyWhenShown.append(QApplication::overrideCursor() != nullptr);
              StatusWhenShown.append(StatusText());
          }))
    {
    }
    ~TShownErrors() { ReplaceErrorDisplay(std::move(FPrevious)); }
    TShownErrors(const TShownErrors&) = delete;
    TShownErrors& operator=(const TShownErrors&) = delete;

    QStringList Titles;
    QStringList Texts;
    // Whether the busy cursor was still up as each error was shown.
    QList<bool> BusyWhenShown;
    // What the active window's status bar said as each error was shown.
    QStringList StatusWhenShown;

private:
    static QString StatusText()
    {
        const auto* window = qobject_cast<QMainWindow*>(QApplication::activeWindow());
        return window && window->statusBar() ? window->statusBar()->currentMessage()
                                             : QString();
    }

    TErrorDisplay FPrevious;
};

// Takes the desktop opener's place for its lifetime and keeps the URLs it was given.
class TOpenedUrls {
public:
    TOpenedUrls()
        : FPrevious(ReplaceUrlOpener([this](const QUrl& url) {
              Urls.append(url);
              if (FailWith)
                  FailWith();
          }))
    {
    }
    ~TOpenedUrls() { ReplaceUrlOpener(std::move(FPrevious)); }
    TOpenedUrls(const TOpenedUrls&) = delete;
    TOpenedUrls& operator=(const TOpenedUrls&) = delete;

    QList<QUrl> Urls;
    // When set, runs after recording the URL, to make the opener raise.
    std::function<void()> FailWith;

private:
    TUrlOpener FPrevious;
};

} // namespace pelmora::testapp
