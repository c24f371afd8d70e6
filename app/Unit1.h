// The main window: the feed address, the OK button, the clock lines and the list of entries.
#pragma once

#include "app/ListView.h"
#include "xml/LumXMLParser.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

namespace pelmora {
class TWorkFile;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Where Time_procedure reads the current instant; tests set their own.
    using TClock = std::function<std::chrono::system_clock::time_point()>;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // An empty clock restores the computer's.
    void SetClock(TClock clock);
    // Puts address into the address box and presses OK once the event loop runs.
    void OpenAtStart(const std::string& address);

    // The window's components, each owned by the window.
    pelmora::TListView* ListView1;
    std::unique_ptr<pelmora::TLumXMLParser> LumXMLParser1;
    QLabel* Label1;
    QStatusBar* StatusBar1;
    QComboBox* ComboBox1;
    QFrame* Bevel1;
    QLabel* Label2;
    QLabel* Label3;
    QTimer* Timer1;
    QPushButton* Button1;

public slots:
    void FormCreate();
    void ListView1DblClick();
    void Time_procedure();
    void Timer1Timer();
    void Button1Click();

protected:
    // While OK's handler runs, a close cancels its fetch and waits for the handler to unwind.
    void closeEvent(QCloseEvent* event) override;
    // Enter in the address box presses OK, once per key press.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AppendRow(const QStringList& cells);
    // Downloads url into the work file from a nested event loop that keeps the window painting
    // and its clock ticking, the progress in the status bar; false when the user cancelled.
    bool FetchFeed(const std::string& url, const pelmora::TWorkFile& workFile);
    void ShowStatus(const QString& text);
    void CancelFetch();

    std::unique_ptr<Ui::TForm1> FUi;
    TClock FClock;
    // OK's handler is running (its fetch may be running the event loop).
    bool FHandlerRunning = false;
    bool FCancelAsked = false;
    bool FCloseAsked = false;
};

// The one main window while it exists.
extern TForm1* Form1;

// Fetches URL into FileName; true when the download completed, false otherwise. Never raises.
bool DownloadFile(const std::string& URL, const std::string& FileName);
