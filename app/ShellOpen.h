// Opens a row's link with the desktop's registered program, refusing links that could run or
// open local things.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace pelmora {

// The longest link handed to the opener, in UTF-8 bytes.
inline constexpr qsizetype kMaxOpenLinkBytes = 8192;

// Hands a URL to the desktop; its result is not examined.
using TUrlOpener = std::function<void(const QUrl& url)>;

// True for an http, https or mailto link (scheme in any letter case) without control
// characters or blanks and at most kMaxOpenLinkBytes long.
bool IsOpenableLink(const QString& link);

// Hands an openable link to the current opener and reports whether it did.
bool ShellOpen(const QString& link);

// Installs opener (an empty one restores the desktop's) and returns the one it replaces.
TUrlOpener ReplaceUrlOpener(TUrlOpener opener);

} // namespace pelmora
