#include "app/FetchStatus.h"

#include <QLocale>

namespace pelmora {

namespace {

QString Megabytes(int64_t bytes)
{
    static const QLocale czech = [] {
        QLocale locale(QLocale::Czech, QLocale::Czechia);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale;
    }();
    constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
    return czech.toString(double(bytes) / kBytesPerMegabyte, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

QString FetchProgressText(int64_t received, int64_t total)
{
    QString text = QStringLiteral("Stahuji: ") + Megabytes(received);
    if (total > 0)
        text += QStringLiteral(" z ") + Megabytes(total);
    return text;
}

} // namespace pelmora
