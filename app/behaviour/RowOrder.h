// The list's rows as the user orders and finds them: held once, in the document's order, and
// shown sorted by a column or filtered by the find line's words.
#pragma once

#include "app/behaviour/PackedRows.h"
#include "app/behaviour/WindowLayout.h"
#include "feed/FeedDate.h"
#include "feed/FeedListing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Which way a column sorts; None is the document's order.
enum class TSortDirection : unsigned char { None, Ascending, Descending };

inline constexpr int kDateColumn = 3;

// The status text while the find line keeps shown of total rows.
std::string FoundText(size_t shown, size_t total);
// A date cell's tooltip: the feed's text, and the instant it names in the user's local time
// when it names one.
std::string DateToolTip(const std::string& date);
// Each cell's tooltip as the list shows it: the whole text, the date's with its local time.
TRowToolTips ShownToolTips(const TFeedRow& shown);

class TRowOrder {
public:
    // Drops every row, the find's words and the keys; the sort stays for the next rows.
    void Clear();
    // A row at the end of the document's order; the first is the channel's when pinFirst.
    void Append(const TFeedRow& row);
    // Whether the first row (the channel's) stays on top whatever the order.
    void PinFirst(bool pinned);
    // Sorts and finds again after rows were appended.
    void Update();

    // A header click: the column ascending, again descending, a third time the document's.
    void ClickColumn(int column);
    // Back to the document's order.
    void DocumentOrder();
    int SortColumn() const { return FDirection == TSortDirection::None ? -1 : FColumn; }
    TSortDirection Direction() const { return FDirection; }

    // Keeps only the rows whose title, description or link holds every word, letter case and
    // diacritics aside; blank words show every row.
    void Find(std::string_view words);
    bool Finding() const { return !FWords.empty(); }
    // Folds every row's text for finding now, as the find line opens, so that its first
    // keystroke is as quick as the others.
    void PrepareFind();

    // How many rows there are, shown or not; one's cell (0 title, 1 description, 2 link,
    // 3 date), and one whole, by its place in the document's order.
    size_t RowCount() const { return FRows.Size(); }
    std::string_view Cell(int row, int column) const { return FRows.Cell(size_t(row), column); }
    TFeedRow Row(int row) const { return FRows.Row(size_t(row)); }
    // The rows shown, top to bottom, as their places in the document's order.
    const std::vector<int>& Shown() const { return FShown; }

private:
    void Sort();
    void Filter(bool fromShown);
    bool Matches(int row) const;
    // The sort keys of column, made when first sorted by it.
    void MakeKeys();
    std::string_view TextKey(int row) const;

    TPackedRows FRows;
    bool FPinFirst = false;
    int FColumn = 0;
    TSortDirection FDirection = TSortDirection::None;
    // The rows in the sort's order, before the find.
    std::vector<int> FSorted;
    std::vector<int> FShown;
    // The folded words looked for, and the folded text of each row, made at the first find.
    std::string FWords;
    std::vector<std::string> FWordList;
    std::vector<std::string> FFolded;
    // The sort heads of FKeyColumn one after another (row i's ends at FKeyEnds[i]), or the
    // instants of the date column.
    int FKeyColumn = -1;
    std::string FKeyBytes;
    std::vector<size_t> FKeyEnds;
    std::vector<std::optional<TFeedInstant>> FDateKeys;
};

} // namespace pelmora
