#include "app/BusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace pelmora {

TBusyCursor::TBusyCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TBusyCursor::~TBusyCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace pelmora
