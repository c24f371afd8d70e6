#include "app/InputBlock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace pelmora {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool IsEscapePress(const QEvent& event)
{
    return event.type() == QEvent::KeyPress
           && static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

} // namespace

TInputBlock::TInputBlock(QWidget& window, std::function<void()> onEscape)
    : FWindow(window), FOnEscape(std::move(onEscape))
{
    QCoreApplication::instance()->installEventFilter(this);
}

TInputBlock::~TInputBlock()
{
    // Input that came while the handler did not run the loop is waiting; drop it too.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TInputBlock::IsForWindow(const QObject* watched) const
{
    if (watched->isWidgetType())
        return static_cast<const QWidget*>(watched)->window() == &FWindow;
    return watched->isWindowType() && watched == FWindow.windowHandle();
}

bool TInputBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsUserInput(event->type()) || !IsForWindow(watched))
        return false;
    if (IsEscapePress(*event) && FOnEscape)
        FOnEscape();
    // Taken, so it goes to no parent; a drag is told it cannot drop here.
    const bool isDrag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                        || event->type() == QEvent::Drop;
    event->setAccepted(!isDrag);
    return true;
}

} // namespace pelmora
