#include "app/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace pelmora {

namespace {

void ShowMessageBox(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

TErrorDisplay& CurrentDisplay()
{
    static TErrorDisplay display = ShowMessageBox;
    return display;
}

} // namespace

QString ErrorDisplayText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ShowException(const std::exception& error)
{
    // Our messages and the file names in them are UTF-8; a stray byte shows as U+FFFD.
    const QString text = ErrorDisplayText(QString::fromUtf8(error.what()));
    CurrentDisplay()(QString::fromLatin1(kApplicationTitle), text);
}

TErrorDisplay ReplaceErrorDisplay(TErrorDisplay display)
{
    if (!display)
        display = ShowMessageBox;
    return std::exchange(CurrentDisplay(), std::move(display));
}

} // namespace pelmora
