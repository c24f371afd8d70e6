// The main window in Qt: the feed address, the OK button, the clock lines and the list of
// entries. It shows what the feed reader's behaviour tells it and hands it the user's acts.
#pragma once

#include "app/behaviour/FeedReader.h"
#include "app/qt/InputBlock.h"
#include "app/qt/ListView.h"
#include "xml/LumXMLParser.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow, private pelmora::IReaderWindow {
    Q_OBJECT
public:
    using TClock = pelmora::TFeedReader::TClock;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // An empty clock restores the computer's.
    void SetClock(TClock clock);
    // Puts address into the address box and presses OK once the event loop runs.
    void OpenAtStart(const std::string& address);

    // The window's components; the parser is the behaviour's, the others the window's.
    pelmora::TListView* ListView1;
    pelmora::TLumXMLParser* LumXMLParser1;
    QLabel* Label1;
    QStatusBar* StatusBar1;
    QComboBox* ComboBox1;
    QFrame* Bevel1;
    QLabel* Label2;
    QLabel* Label3;
    QTimer* Timer1;
    QPushButton* Button1;
    // The find line under the list, which Ctrl+F opens.
    QWidget* FindBar1;
    QLineEdit* FindEdit1;

public slots:
    void FormCreate();
    void ListView1DblClick();
    void Time_procedure();
    void Timer1Timer();
    void Button1Click();

protected:
    // While OK's handler runs, a close cancels its fetch and waits for the handler to unwind.
    void closeEvent(QCloseEvent* event) override;
    // Enter in the address box presses OK, once per key press; Enter on the list opens the
    // row; the right button, the Menu key and Shift+F10 there open its menu; the list's
    // resizes reach the column layout.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string AddressText() const override;
    void SetAddressText(const std::string& text) override;
    void SetAddresses(const std::vector<std::string>& addresses, int selected) override;
    void SetAddressTitles(const std::vector<std::string>& titles) override;
    void FocusAddressBox() override;
    void ClearRows() override;
    void AppendRow(const pelmora::TFeedRow& cells, const pelmora::TRowToolTips& tips) override;
    void ShowRows(const pelmora::TRowOrder& order) override;
    int RowCount() const override;
    int SelectedRow() const override;
    int FocusedRow() const override;
    std::string RowLink(int row) const override;
    pelmora::TFeedRow ShownRow(int row) const override;
    void SelectLastRowOnly() override;
    void SetColumnWidths(const pelmora::TColumnWidths& widths) override;
    void SetSortIndicator(int column, pelmora::TSortDirection direction) override;
    void ShowFindLine(bool shown) override;
    void SetStatus(const std::string& text) override;
    void SetClockLines(const pelmora::TClockLines& lines) override;
    void SetBusy(bool busy) override;
    void BlockInput(bool blocked) override;
    void ShowError(const std::string& text) override;
    void OpenLink(const std::string& link) override;
    void CopyToClipboard(const std::string& text) override;
    void PumpEvents() override;
    void Post(std::function<void()> task) override;
    void Close() override;

    // Pops up row's context menu at a point of the list's rows area; none for no row.
    void ShowRowMenu(int row, const QPoint& pos, bool keyboard);
    // The menu of the row Enter opens, at its bottom left.
    void ShowKeyRowMenu();
    // Makes the find line, hidden, under the list, and the keys of sorting and finding.
    void CreateFindLine();

    std::unique_ptr<Ui::TForm1> FUi;
    pelmora::TFeedReader FReader;
    std::optional<pelmora::TInputBlock> FInputBlock;
    // The rows given one at a time rather than as the behaviour's order, which the list shows
    // until it is given an order again.
    pelmora::TRowOrder FAppendedRows;
};

// The one main window while it exists.
extern TForm1* Form1;
