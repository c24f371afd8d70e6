// The window's sizes that every toolkit shares: the form's client size, the smallest size at
// which the top band shows whole, the list's column widths as the window grows, and the cells'
// tooltips. Pixels are the window's own: the form's at 96 dpi, scaled for the window's dpi.
#pragma once

#include "app/behaviour/FormDescription.h"
#include "feed/FeedListing.h"

#include <array>
#include <string>

namespace pelmora {

class IReaderWindow;

// The form's client area and its top band, at 96 dpi.
inline constexpr int kFormClientWidth = kForm1.Width;
inline constexpr int kFormClientHeight = kForm1.Height;
inline constexpr int kBandHeight = kBevel1.Height;
inline constexpr int kStatusBarHeight = kStatusBar1.Height;
// The smallest client area: the band's rightmost control (the OK button's right edge) and as
// much room after it as the band leaves before its first; the band, the status bar, and the
// list's header with about two rows between them.
inline constexpr int kMinimumClientWidth = kButton1.Left + kButton1.Width + kLabel1.Left;
inline constexpr int kMinimumClientHeight = kBandHeight + 48 + kStatusBarHeight;

// The list's columns, left to right: title, description, link, date.
inline constexpr int kDescriptionColumn = 1;
// Their widths in the form, at 96 dpi.
inline constexpr std::array<int, kColumnCount> kFormColumnWidths = {
    kListView1Columns[0].Width, kListView1Columns[1].Width, kListView1Columns[2].Width,
    kListView1Columns[3].Width};
// The narrowest the description column gets when the window shrinks, at 96 dpi.
inline constexpr int kMinimumDescriptionWidth = 50;

using TColumnWidths = std::array<int, kColumnCount>;
// One text per cell of a row, in the columns' order.
using TRowToolTips = std::array<std::string, kColumnCount>;

// pixels at 96 dpi in a window at dpi, rounded as the system rounds them.
int ScaledForDpi(int pixels, int dpi);

// Each cell's tooltip: its whole text, which the column may show only the start of; the
// title's also names the row's enclosures.
TRowToolTips CellToolTips(const TFeedRow& shown);

// The list's column widths: the form's at the form's width; the description column takes what
// the list gains beyond the form's width and gives it back as it shrinks (down to
// kMinimumDescriptionWidth). A width the user gives a column stays; the description's then
// moves with the list from there.
class TColumnLayout {
public:
    explicit TColumnLayout(IReaderWindow& window);

    // The form's widths for a window at dpi, shown (the description's for the list's width
    // when it was told before). Until then the layout shows nothing.
    void Start(int dpi = 96);
    // The window moved to a monitor of another dpi: every width scaled to it, shown.
    void SetDpi(int dpi);
    // The list is now width pixels wide.
    void ListResized(int width);
    // The user (or the toolkit) gave a column a width; nothing is shown.
    void ColumnResized(int column, int width);
    // A double-click on the divider after column: its width becomes that of its contents
    // (contentWidth, the header's caption included), at most the list's width, shown.
    void FitColumn(int column, int contentWidth);

    const TColumnWidths& Widths() const { return FWidths; }

private:
    int FormListWidth() const;
    int DescriptionWidth() const;
    void Show();

    IReaderWindow& FWindow;
    int FDpi = 96;
    TColumnWidths FWidths{};
    // The list's width as last told; 0 before.
    int FListWidth = 0;
    // The description's width when the list is as wide as the form's.
    int FDescriptionAtFormWidth = 0;
    bool FStarted = false;
    // Set while the window takes the widths, whose echo is no user's resize.
    bool FShowing = false;
};

} // namespace pelmora
