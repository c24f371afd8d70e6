// A row's context menu in Qt: the entries the behaviour computes shown as a popup menu, and
// the clipboard the copying entries write to.
#pragma once

#include "app/behaviour/RowMenu.h"

#include <QMenu>
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

namespace pelmora {

// Pops up a menu of entries at globalPos, without waiting for it; choosing an entry calls
// chosen with it. The first entry that can be chosen is active when keyboard says so. The menu
// deletes itself once closed.
QMenu* PopUpRowMenu(QWidget* parent, const std::vector<TRowMenuEntry>& entries,
                    const QPoint& globalPos, bool keyboard,
                    std::function<void(const TRowMenuEntry&)> chosen);

// Puts text on the system's clipboard.
void CopyToClipboard(const QString& text);

} // namespace pelmora
