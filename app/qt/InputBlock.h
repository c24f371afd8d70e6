// Keeps the user's input away from one window while a handler runs a nested event loop.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace pelmora {

// While it lives, the events meant for the window or any control on it go as InputDuringFetch
// says: the user's input is dropped as it arrives, Esc calls onEscape, paint, timer, resize and
// close events go through.
class TInputBlock : public QObject {
public:
    TInputBlock(QWidget& window, std::function<void()> onEscape);
    // Drops the input still waiting in the queue, then lets input through again.
    ~TInputBlock() override;
    TInputBlock(const TInputBlock&) = delete;
    TInputBlock& operator=(const TInputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsForWindow(const QObject* watched) const;

    QWidget& FWindow;
    std::function<void()> FOnEscape;
};

} // namespace pelmora
