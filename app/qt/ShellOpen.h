// Opens a row's link with the desktop's registered program.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace pelmora {

// Hands a URL to the desktop; its result is not examined.
using TUrlOpener = std::function<void(const QUrl& url)>;

// Hands link to the current opener as a URL when the link rule (IsOpenableLink) allows it and
// Qt reads it as one; reports whether it did.
bool ShellOpen(const QString& link);

// Installs opener (an empty one restores the desktop's) and returns the one it replaces.
TUrlOpener ReplaceUrlOpener(TUrlOpener opener);

} // namespace pelmora
