// The main window in Win32 and the common controls: the form's controls at 96 dpi scaled for
// the monitor's, over the behaviour every window shares.
#pragma once

#include "app/behaviour/FeedReader.h"
#include "app/behaviour/ReaderWindow.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <string>

class TForm1 final : public pelmora::IReaderWindow {
public:
    using TClock = pelmora::TFeedReader::TClock;

    // Creates the window, hidden, with its controls and the creation handler run.
    TForm1();
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void Show(int command = SW_SHOW);
    HWND Handle() const { return FHandle; }
    bool Destroyed() const { return FHandle == nullptr; }
    // Every message the window's thread takes from its queue goes through here first: true when
    // it was handled (dropped while a fetch runs, Enter in the address box, the focus keys).
    bool PreTranslate(MSG& message);

    void SetClock(TClock clock);
    bool FetchRunning() const { return FReader.FetchRunning(); }
    void OpenAtStart(const std::string& address);

    // The controls' handles, as the form names them.
    HWND ListView1 = nullptr;
    HWND Label1 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND ComboBox1 = nullptr;
    HWND Bevel1 = nullptr;
    HWND Label2 = nullptr;
    HWND Label3 = nullptr;
    HWND Button1 = nullptr;

    // IReaderWindow
    std::string AddressText() const override;
    void SetAddressText(const std::string& text) override;
    void SetAddresses(const std::vector<std::string>& addresses, int selected) override;
    void ClearRows() override;
    void AppendRow(const pelmora::TFeedRow& cells) override;
    int RowCount() const override;
    int SelectedRow() const override;
    int FocusedRow() const override;
    std::string RowLink(int row) const override;
    void SelectLastRowOnly() override;
    void SetStatus(const std::string& text) override;
    void SetClockLines(const pelmora::TClockLines& lines) override;
    void SetBusy(bool busy) override;
    void BlockInput(bool blocked) override;
    void ShowError(const std::string& text) override;
    void OpenLink(const std::string& link) override;
    void PumpEvents() override;
    void Post(std::function<void()> task) override;
    void Close() override;

    // A cell's text as the list holds it.
    std::string CellText(int row, int column) const;
    std::string StatusText() const;

private:
    void FormCreate();
    void ListView1DblClick();
    void Time_procedure();
    void Timer1Timer();
    void Button1Click();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void ApplyFont();
    // Places the controls for the client area's size at the window's dpi.
    void Layout();
    void SizeLabel(HWND label, int left, int top);
    int Scaled(int pixels) const;
    bool IsOwnWindow(HWND window) const;
    // Handles one message taken from the queue.
    void Dispatch(MSG& message);

    HWND FHandle = nullptr;
    HFONT FFont = nullptr;
    UINT FDpi = 96;
    bool FBusy = false;
    bool FInputBlocked = false;
    std::deque<std::function<void()>> FTasks;
    pelmora::TFeedReader FReader;
};

// The one main window, while it exists.
extern TForm1* Form1;
