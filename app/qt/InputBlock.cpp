#include "app/qt/InputBlock.h"

#include "app/behaviour/InputDuringFetch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace pelmora {

namespace {

// The kind of input an event is, as the behaviour's rule sorts it.
TInputKind InputKind(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return TInputKind::Pointer;
    case QEvent::KeyPress:
        return static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape
                   ? TInputKind::EscapePress
                   : TInputKind::Key;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
        return TInputKind::Key;
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
        return TInputKind::Touch;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return TInputKind::Drag;
    default:
        return TInputKind::Other;
    }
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
    const TInputVerdict verdict = InputDuringFetch(InputKind(*event));
    if (verdict == TInputVerdict::Deliver || !IsForWindow(watched))
        return false;
    if (verdict == TInputVerdict::CancelAndDrop && FOnEscape)
        FOnEscape();
    // Taken, so it goes to no parent; a drag is told it cannot drop here.
    event->setAccepted(verdict != TInputVerdict::Refuse);
    return true;
}

} // namespace pelmora
