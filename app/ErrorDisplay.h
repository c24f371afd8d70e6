// The application's default error display: what an exception leaving a handler turns into.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace pelmora {

// The application's title, shown on its message boxes.
inline constexpr char kApplicationTitle[] = "Pelmora";

// Shows one error; the default puts up a modal message box, tests record instead.
using TErrorDisplay = std::function<void(const QString& title, const QString& text)>;

// The message as shown: a full stop is added when its last character sorts after ".".
QString ErrorDisplayText(const QString& message);

// Shows the exception's message through the current display.
void ShowException(const std::exception& error);

// Installs display (an empty one restores the message box) and returns the one it replaces.
TErrorDisplay ReplaceErrorDisplay(TErrorDisplay display);

// Runs a handler's body; an exception leaving it is shown, and the program goes on.
template <class Body>
void RunHandler(Body&& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

} // namespace pelmora
