// The application object: the last catcher of exceptions that escape an event handler.
#pragma once

#include <QApplication>

namespace pelmora {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Handlers run their bodies through RunHandler; this only catches what slips past it.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace pelmora
