// The date line and the three-zone clock line of the window's top band.
#pragma once

#include <QDateTime>
#include <QString>

namespace pelmora {

struct TClockLines {
    QString Date;   // "Datum: d-m-yyyy"
    QString Clock;  // "CET: h:m:s. - GMT: ... - ET: ...."
};

// Both lines for one instant, numbers without leading zeros. GMT is the local hour less 1 and
// ET less 6; an hour that falls below zero is shown plus 24.
TClockLines ClockLines(const QDateTime& local);

} // namespace pelmora
