#include "app/qt/ShellOpen.h"

#include "app/behaviour/LinkRule.h"

#include <QDesktopServices>

#include <utility>

namespace pelmora {

namespace {

void OpenWithDesktop(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

TUrlOpener& CurrentOpener()
{
    static TUrlOpener opener = OpenWithDesktop;
    return opener;
}

} // namespace

bool ShellOpen(const QString& link)
{
    if (!IsOpenableLink(link.toStdString()))
        return false;
    // Given as a URL, never to a shell; a link Qt cannot read as one is not opened.
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    CurrentOpener()(url);
    return true;
}

TUrlOpener ReplaceUrlOpener(TUrlOpener opener)
{
    if (!opener)
        opener = OpenWithDesktop;
    return std::exchange(CurrentOpener(), std::move(opener));
}

} // namespace pelmora
