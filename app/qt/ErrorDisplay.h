// The application's default error display in Qt: the message box an error ends in.
#pragma once

#include "app/behaviour/ErrorText.h"

#include <QString>

#include <exception>
#include <functional>

namespace pelmora {

// Shows one error; the default puts up a modal message box, tests record instead.
using TErrorDisplay = std::function<void(const QString& title, const QString& text)>;

// Shows text, already as ErrorDisplayText made it, under the application's title.
void ShowErrorText(const QString& text);

// Shows the exception's message through the current display.
void ShowException(const std::exception& error);

// Installs display (an empty one restores the message box) and returns the one it replaces.
TErrorDisplay ReplaceErrorDisplay(TErrorDisplay display);

} // namespace pelmora
