#include "app/behaviour/RowMenu.h"

#include "app/behaviour/FetchStatus.h"
#include "app/behaviour/LinkRule.h"
#include "app/behaviour/ReaderWindow.h"
#include "feed/Enclosures.h"

namespace pelmora {

namespace {

// The last segment of an address's path, without its query and fragment; the address itself
// when its path ends in "/" or it has none.
std::string LastSegment(const std::string& url)
{
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return url;
    return path.substr(slash + 1);
}

} // namespace

std::string EnclosureLabel(const TEnclosure& enclosure)
{
    const int64_t bytes = EnclosureBytes(enclosure.Length);
    std::string label = enclosure.Type;
    if (bytes > 0)
        label += (label.empty() ? "" : ", ") + SizeText(bytes);
    if (label.empty())
        label = LastSegment(enclosure.Url);
    return ShownLink(label);
}

std::string EnclosureStatusText(const std::vector<TEnclosure>& enclosures)
{
    if (enclosures.empty())
        return {};
    std::string text = enclosures.size() == 1 ? "Příloha: " : "Přílohy: ";
    for (size_t i = 0; i < enclosures.size(); ++i)
        text += (i > 0 ? "; " : "") + EnclosureLabel(enclosures[i]);
    return text;
}

std::string TitleToolTip(const TFeedRow& shown)
{
    std::string tip = shown.Title;
    for (const TEnclosure& enclosure : shown.Enclosures) {
        if (!tip.empty())
            tip += '\n';
        tip += "Příloha: " + EnclosureLabel(enclosure) + " – " + ShownLink(enclosure.Url);
    }
    return tip;
}

std::string RowText(const TFeedRow& shown)
{
    return shown.Title + '\t' + shown.Description + '\t' + shown.Link + '\t' + shown.Date;
}

std::vector<TRowMenuEntry> RowMenuEntries(const TFeedRow& shown)
{
    const bool link = !shown.Link.empty();
    std::vector<TRowMenuEntry> entries = {
        {TRowAction::OpenLink, "Otevřít odkaz", -1, link},
        {TRowAction::CopyLink, "Kopírovat odkaz", -1, link},
        {TRowAction::CopyRowText, "Kopírovat text řádku"},
    };
    for (int i = 0; i < int(shown.Enclosures.size()); ++i) {
        const TEnclosure& enclosure = shown.Enclosures[size_t(i)];
        entries.push_back({TRowAction::Separator, {}, -1, true});
        entries.push_back({TRowAction::OpenEnclosure,
                           "Otevřít přílohu (" + EnclosureLabel(enclosure) + ")", i});
        entries.push_back({TRowAction::CopyEnclosureAddress, "Kopírovat adresu přílohy", i});
    }
    return entries;
}

void OpenByLinkRule(IReaderWindow& window, const std::string& link)
{
    const TLinkVerdict verdict = JudgeLink(link);
    if (verdict.Refusal != TLinkRefusal::None) {
        window.SetStatus(RefusalText(verdict));
        return;
    }
    window.SetStatus(ShownLink(link));
    window.OpenLink(link);
}

void RunRowMenuEntry(IReaderWindow& window, int row, const TRowMenuEntry& entry)
{
    if (row < 0 || row >= window.RowCount() || !entry.Enabled)
        return;
    const TFeedRow shown = window.ShownRow(row);
    const bool enclosureAction = entry.Action == TRowAction::OpenEnclosure
                                 || entry.Action == TRowAction::CopyEnclosureAddress;
    const bool enclosureKnown =
        entry.Enclosure >= 0 && entry.Enclosure < int(shown.Enclosures.size());
    if (enclosureAction && !enclosureKnown)
        return;
    switch (entry.Action) {
    case TRowAction::OpenLink:
        OpenByLinkRule(window, shown.Link);
        break;
    case TRowAction::CopyLink:
        window.CopyToClipboard(shown.Link);
        break;
    case TRowAction::CopyRowText:
        window.CopyToClipboard(RowText(shown));
        break;
    case TRowAction::OpenEnclosure:
        OpenByLinkRule(window, shown.Enclosures[size_t(entry.Enclosure)].Url);
        break;
    case TRowAction::CopyEnclosureAddress:
        window.CopyToClipboard(shown.Enclosures[size_t(entry.Enclosure)].Url);
        break;
    case TRowAction::Separator:
        break;
    }
}

} // namespace pelmora
