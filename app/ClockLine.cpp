#include "app/ClockLine.h"

namespace pelmora {

namespace {

// Local hour shifted by a fixed offset, brought back into 0..23 when it goes below zero.
int ShiftedHour(int hour, int offset)
{
    const int shifted = hour - offset;
    return shifted < 0 ? shifted + 24 : shifted;
}

QString TimeOfDay(int hour, const QTime& time)
{
    return QStringLiteral("%1:%2:%3").arg(hour).arg(time.minute()).arg(time.second());
}

} // namespace

TClockLines ClockLines(const QDateTime& local)
{
    const QDate date = local.date();
    const QTime time = local.time();
    TClockLines lines;
    lines.Date = QStringLiteral("Datum: %1-%2-%3").arg(date.day()).arg(date.month())
                     .arg(date.year());
    lines.Clock = QStringLiteral("CET: ") + TimeOfDay(time.hour(), time)
                  + QStringLiteral(". - GMT: ") + TimeOfDay(ShiftedHour(time.hour(), 1), time)
                  + QStringLiteral(". - ET: ") + TimeOfDay(ShiftedHour(time.hour(), 6), time)
                  + u'.';
    return lines;
}

} // namespace pelmora
