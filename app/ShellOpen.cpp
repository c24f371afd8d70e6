#include "app/ShellOpen.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QStringList>

#include <optional>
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

bool IsMailto(const QString& link)
{
    return link.startsWith(QLatin1StringView("mailto:"), Qt::CaseInsensitive);
}

// Percent-escapes undone until none is left, so "%2561ttach" reads as the "attach" that a mail
// program decoding more than once would see; nullopt when the nesting has no end in sight.
std::optional<QString> FullyDecoded(QString text)
{
    constexpr int kMaxRounds = 16;
    for (int round = 0; round < kMaxRounds; ++round) {
        QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
        if (decoded == text)
            return text;
        text = std::move(decoded);
    }
    return std::nullopt;
}

// Mail programs that honour an "attach" or "attachment" field attach the named local file.
// Any field whose name holds "attach", in any case or encoding, is taken for one.
bool NamesAttachment(const QString& mailto)
{
    const std::optional<QString> decoded = FullyDecoded(mailto);
    if (!decoded)
        return true;
    const qsizetype query = decoded->indexOf(u'?');
    if (query < 0)
        return false;
    static const QRegularExpression kFieldSeparator(QStringLiteral("[?&;]"));
    const QStringList fields = decoded->mid(query + 1).split(kFieldSeparator);
    for (const QString& field : fields) {
        const QString name = field.left(field.indexOf(u'=')).toCaseFolded();
        if (name.contains(QLatin1StringView("attach")))
            return true;
    }
    return false;
}

QString CodePointName(char32_t c)
{
    return QStringLiteral("<U+%1>").arg(QString::number(c, 16).toUpper(), 4, u'0');
}

} // namespace

bool IsOpenableLink(const QString& link)
{
    if (link.toUtf8().size() > kMaxOpenLinkBytes || HasControlOrBlank(link))
        return false;
    if (!HasAllowedScheme(link))
        return false;
    return !(IsMailto(link) && NamesAttachment(link));
}

QString ShownLink(const QString& link)
{
    QString shown;
    shown.reserve(link.size());
    for (qsizetype i = 0; i < link.size();) {
        char32_t c = link[i].unicode();
        qsizetype units = 1;
        if (link[i].isHighSurrogate() && i + 1 < link.size() && link[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(link[i], link[i + 1]);
            units = 2;
        }
        if (QChar::category(c) == QChar::Other_Format)
            shown += CodePointName(c);
        else
            shown += QStringView(link).mid(i, units);
        i += units;
    }
    return shown;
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
