// A row's context menu and its enclosures as the window shows them: the menu's entries, what
// each does, the enclosures' texts for the status bar and the title's tooltip. UTF-8, no
// toolkit; each window only shows the entries and hands back the one chosen.
#pragma once

#include "feed/FeedListing.h"

#include <string>
#include <vector>

namespace pelmora {

class IReaderWindow;

// What a menu entry does.
enum class TRowAction : unsigned char {
    Separator, // a line between groups, no action
    OpenLink,
    CopyLink,
    CopyRowText,
    OpenEnclosure,
    CopyEnclosureAddress,
};

// One entry of a row's context menu; Text holds no mnemonic marker.
struct TRowMenuEntry {
    TRowAction Action = TRowAction::Separator;
    std::string Text;
    // The enclosure the entry is about, for the enclosure's actions; -1 otherwise.
    int Enclosure = -1;
    bool Enabled = true;
    friend bool operator==(const TRowMenuEntry&, const TRowMenuEntry&) = default;
};

// An enclosure as a menu and the status bar name it: its type and size ("audio/mpeg,
// 14,6 MB"), either alone when the other is unknown, or with neither the last segment of its
// address ("episode.mp3"), format characters shown as ShownLink shows them.
std::string EnclosureLabel(const TEnclosure& enclosure);
// The status bar's text for a row's enclosures: "Příloha: audio/mpeg, 14,6 MB", with several
// "Přílohy: ...; ..."; empty for none.
std::string EnclosureStatusText(const std::vector<TEnclosure>& enclosures);
// The title cell's tooltip: the title, then a line "Příloha: label – address" per enclosure.
std::string TitleToolTip(const TFeedRow& shown);
// A row's text for the clipboard: its four cells, tab-separated.
std::string RowText(const TFeedRow& shown);

// The menu of a shown row: "Otevřít odkaz", "Kopírovat odkaz" (both disabled without a link),
// "Kopírovat text řádku", then per enclosure a separator, "Otevřít přílohu (label)" and
// "Kopírovat adresu přílohy".
std::vector<TRowMenuEntry> RowMenuEntries(const TFeedRow& shown);

// Does what entry says for row of the window's list: opening goes through the link rule (the
// status bar shows the link, or why it does not open), copying puts the text on the
// clipboard. A row that is gone, a disabled entry and a separator do nothing.
void RunRowMenuEntry(IReaderWindow& window, int row, const TRowMenuEntry& entry);

// Opens link when the link rule allows, showing it in the status bar; else shows why not.
void OpenByLinkRule(IReaderWindow& window, const std::string& link);

} // namespace pelmora
