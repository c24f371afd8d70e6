#include "app/qt/ErrorDisplay.h"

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

void ShowErrorText(const QString& text)
{
    CurrentDisplay()(QString::fromLatin1(kApplicationTitle), text);
}

void ShowException(const std::exception& error)
{
    // Our messages and the file names in them are UTF-8; a stray byte shows as U+FFFD.
    ShowErrorText(QString::fromUtf8(ErrorDisplayText(error.what())));
}

TErrorDisplay ReplaceErrorDisplay(TErrorDisplay display)
{
    if (!display)
        display = ShowMessageBox;
    return std::exchange(CurrentDisplay(), std::move(display));
}

} // namespace pelmora
