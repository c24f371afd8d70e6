#include "app/behaviour/WindowLayout.h"

#include "app/behaviour/ReaderWindow.h"
#include "app/behaviour/RowMenu.h"

#include <algorithm>
#include <cstdint>

namespace pelmora {

int ScaledForDpi(int pixels, int dpi)
{
    // MulDiv's rounding: to the nearest, a half away from zero.
    const int64_t product = int64_t(pixels) * dpi;
    const int64_t half = product >= 0 ? 48 : -48;
    return int((product + half) / 96);
}

TRowToolTips CellToolTips(const TFeedRow& shown)
{
    return {TitleToolTip(shown), shown.Description, shown.Link, shown.Date};
}

TColumnLayout::TColumnLayout(IReaderWindow& window) : FWindow(window) {}

int TColumnLayout::FormListWidth() const
{
    return ScaledForDpi(kFormClientWidth, FDpi);
}

void TColumnLayout::Start(int dpi)
{
    FDpi = dpi;
    for (int column = 0; column < kColumnCount; ++column)
        FWidths[size_t(column)] = ScaledForDpi(kFormColumnWidths[size_t(column)], dpi);
    FDescriptionAtFormWidth = FWidths[kDescriptionColumn];
    FStarted = true;
    // A list already laid out at another width than the form's.
    if (FListWidth <= 0)
        FListWidth = FormListWidth();
    FWidths[kDescriptionColumn] = DescriptionWidth();
    Show();
}

int TColumnLayout::DescriptionWidth() const
{
    return std::max(ScaledForDpi(kMinimumDescriptionWidth, FDpi),
                    FDescriptionAtFormWidth + (FListWidth - FormListWidth()));
}

void TColumnLayout::SetDpi(int dpi)
{
    if (dpi <= 0 || dpi == FDpi)
        return;
    if (!FStarted) {
        FDpi = dpi;
        return;
    }
    const auto rescaled = [&](int pixels) {
        return int((int64_t(pixels) * dpi + FDpi / 2) / FDpi);
    };
    for (int& width : FWidths)
        width = rescaled(width);
    FDescriptionAtFormWidth = rescaled(FDescriptionAtFormWidth);
    FListWidth = rescaled(FListWidth);
    FDpi = dpi;
    Show();
}

void TColumnLayout::ListResized(int width)
{
    FListWidth = width;
    if (!FStarted)
        return;
    const int description = DescriptionWidth();
    if (description == FWidths[kDescriptionColumn])
        return;
    FWidths[kDescriptionColumn] = description;
    Show();
}

void TColumnLayout::ColumnResized(int column, int width)
{
    if (!FStarted || FShowing || column < 0 || column >= kColumnCount || width < 0)
        return;
    FWidths[size_t(column)] = width;
    if (column == kDescriptionColumn)
        FDescriptionAtFormWidth = width - (FListWidth - FormListWidth());
}

void TColumnLayout::FitColumn(int column, int contentWidth)
{
    if (!FStarted || column < 0 || column >= kColumnCount || contentWidth < 0)
        return;
    // A long description fitted whole would push the link and the date out of sight.
    const int width = FListWidth > 0 ? std::min(contentWidth, FListWidth) : contentWidth;
    ColumnResized(column, width);
    Show();
}

void TColumnLayout::Show()
{
    struct TShowing {
        bool& Flag;
        explicit TShowing(bool& flag) : Flag(flag) { Flag = true; }
        ~TShowing() { Flag = false; }
    } showing(FShowing);
    FWindow.SetColumnWidths(FWidths);
}

} // namespace pelmora
