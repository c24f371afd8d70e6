#include "app/qt/RowMenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include <utility>

namespace pelmora {

QMenu* PopUpRowMenu(QWidget* parent, const std::vector<TRowMenuEntry>& entries,
                    const QPoint& globalPos, bool keyboard,
                    std::function<void(const TRowMenuEntry&)> chosen)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("RowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* first = nullptr;
    for (const TRowMenuEntry& entry : entries) {
        if (entry.Action == TRowAction::Separator) {
            menu->addSeparator();
            continue;
        }
        // An "&" in a type or a file name is no mnemonic.
        QString text = QString::fromStdString(entry.Text);
        QAction* action = menu->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setEnabled(entry.Enabled);
        QObject::connect(action, &QAction::triggered, menu,
                         [chosen, entry] { chosen(entry); });
        if (!first && entry.Enabled)
            first = action;
    }
    menu->popup(globalPos);
    if (keyboard && first)
        menu->setActiveAction(first);
    return menu;
}

void CopyToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace pelmora
