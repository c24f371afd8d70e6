#include "app/ShellOpen.h"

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

bool HasAllowedScheme(const QString& link)
{
    const qsizetype colon = link.indexOf(u':');
    if (colon <= 0)
        return false;
    const QStringView scheme = QStringView(link).left(colon);
    for (const char* allowed : {"http", "https", "mailto"}) {
        if (scheme.compare(QLatin1StringView(allowed), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool HasControlOrBlank(const QString& link)
{
    for (const QChar c : link) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            return true;
    }
    return false;
}

} // namespace

bool IsOpenableLink(const QString& link)
{
    if (link.toUtf8().size() > kMaxOpenLinkBytes || HasControlOrBlank(link))
        return false;
    return HasAllowedScheme(link);
}

bool ShellOpen(const QString& link)
{
    if (!IsOpenableLink(link))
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
