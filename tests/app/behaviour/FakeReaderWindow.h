// A window that only remembers what the behaviour told it, for testing the behaviour without a
// toolkit; the hooks stand in for the user acting while a fetch runs.
#pragma once

#include "app/behaviour/ReaderWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::testapp {

class TFakeReaderWindow : public IReaderWindow {
public:
    // What the error box would have shown, and the window's state at that moment.
    struct TShownError {
        std::string Text;
        bool Busy = false;
        bool Blocked = false;
        std::string Status;
    };

    std::string Address;
    std::vector<std::string> Addresses;
    std::vector<std::string> AddressTitles;
    int ShownAddress = -1;
    std::vector<TFeedRow> Rows;
    // Each row's cell tooltips, as the rows.
    std::vector<TRowToolTips> Tips;
    // The columns' widths as last shown, and how many times they were.
    TColumnWidths Widths{};
    int WidthWrites = 0;
    // How many times the address box was given the focus with its text selected.
    int AddressFocused = 0;
    // The header's sort indicator as last shown, and whether the find line is open.
    int SortColumn = -1;
    TSortDirection SortDirection = TSortDirection::None;
    bool FindLineOpen = false;
    int FindLineOpenings = 0;
    int Selected = -1;
    int Focused = -1;
    std::string Status;
    // Every status text set, in order, the empty ones included.
    std::vector<std::string> StatusTexts;
    TClockLines Lines;
    int ClockWrites = 0;
    bool Busy = false;
    bool Blocked = false;
    // Whether the busy cursor was up each time the events were handled.
    std::vector<bool> BusyWhilePumping;
    std::vector<bool> BlockedWhilePumping;
    std::vector<TShownError> Errors;
    std::vector<std::string> Opened;
    // Every text put on the clipboard, in order.
    std::vector<std::string> Copied;
    std::vector<std::function<void()>> Posted;
    int Closes = 0;
    // Run when a link is opened (after recording it) and when the events are handled.
    std::function<void()> OnOpen;
    std::function<void()> OnPump;
    // Run when the column widths are shown.
    std::function<void(const TColumnWidths&)> OnWidths;

    // Runs the tasks posted so far, as the event loop would once back.
    void RunPosted()
    {
        std::vector<std::function<void()>> tasks = std::exchange(Posted, {});
        for (const auto& task : tasks)
            task();
    }

    std::string AddressText() const override { return Address; }
    void SetAddressText(const std::string& text) override { Address = text; }
    void SetAddresses(const std::vector<std::string>& addresses, int selected) override
    {
        Addresses = addresses;
        ShownAddress = selected;
        Address = addresses.at(size_t(selected));
    }
    void SetAddressTitles(const std::vector<std::string>& titles) override
    {
        AddressTitles = titles;
    }
    void FocusAddressBox() override { ++AddressFocused; }
    void ClearRows() override
    {
        Rows.clear();
        Tips.clear();
        Selected = Focused = -1;
    }
    void AppendRow(const TFeedRow& cells, const TRowToolTips& tips) override
    {
        // The kinds belong to the engine's bytes; a window gets the shown text only.
        Rows.push_back({cells.Title, cells.Description, cells.Link, cells.Date});
        Rows.back().Enclosures = cells.Enclosures;
        Tips.push_back(tips);
    }
    int RowCount() const override { return int(Rows.size()); }
    int SelectedRow() const override { return Selected; }
    int FocusedRow() const override { return Focused; }
    std::string RowLink(int row) const override { return Rows.at(size_t(row)).Link; }
    TFeedRow ShownRow(int row) const override { return Rows.at(size_t(row)); }
    void SelectLastRowOnly() override
    {
        Selected = Rows.empty() ? -1 : int(Rows.size()) - 1;
        Focused = -1;
    }
    void SetColumnWidths(const TColumnWidths& widths) override
    {
        Widths = widths;
        ++WidthWrites;
        // A toolkit reports the widths it was given as resizes; they must change nothing.
        if (OnWidths)
            OnWidths(widths);
    }
    void SetSortIndicator(int column, TSortDirection direction) override
    {
        SortColumn = column;
        SortDirection = direction;
    }
    void ShowFindLine(bool shown) override
    {
        FindLineOpen = shown;
        if (shown)
            ++FindLineOpenings;
    }
    void SetStatus(const std::string& text) override
    {
        Status = text;
        StatusTexts.push_back(text);
    }
    void SetClockLines(const TClockLines& lines) override
    {
        Lines = lines;
        ++ClockWrites;
    }
    void SetBusy(bool busy) override
    {
        EXPECT_NE(Busy, busy) << "the busy cursor nested or released twice";
        Busy = busy;
    }
    void BlockInput(bool blocked) override
    {
        EXPECT_NE(Blocked, blocked) << "the input block nested or released twice";
        Blocked = blocked;
    }
    void ShowError(const std::string& text) override
    {
        Errors.push_back({text, Busy, Blocked, Status});
    }
    void OpenLink(const std::string& link) override
    {
        Opened.push_back(link);
        if (OnOpen)
            OnOpen();
    }
    void CopyToClipboard(const std::string& text) override { Copied.push_back(text); }
    void PumpEvents() override
    {
        BusyWhilePumping.push_back(Busy);
        BlockedWhilePumping.push_back(Blocked);
        if (OnPump)
            OnPump();
    }
    void Post(std::function<void()> task) override { Posted.push_back(std::move(task)); }
    void Close() override { ++Closes; }
};

} // namespace pelmora::testapp
