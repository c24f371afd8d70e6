#include "app/Unit1.h"

#include "app/BusyCursor.h"
#include "app/ClockLine.h"
#include "app/ErrorDisplay.h"
#include "app/FetchStatus.h"
#include "app/InputBlock.h"
#include "app/ShellOpen.h"
#include "feed/DisplayText.h"
#include "feed/Download.h"
#include "feed/FeedFetch.h"
#include "feed/FeedText.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QIcon>
#include <QScopedValueRollback>

#include <utility>

TForm1* Form1 = nullptr;

namespace {

constexpr int kDescriptionColumn = 1;
constexpr int kLinkColumn = 2;
constexpr int kTimerIntervalMs = 1000;
// How long the fetch waits for the network before the window handles its events again: short
// enough for a smooth repaint while the window is resized.
constexpr int kFetchStepMs = 20;
constexpr int kColumnWidths[] = {250, 200, 50, 150};
constexpr int kLeft = 249;
constexpr int kTop = 178;

const char* const kDefaultAddresses[] = {
    "http://www.novinky.cz/index2.php?option=com_rss",
    "http://www.idnes.cz/XML/macro/rss20.xml",
};

// The form asks for "MS Sans Serif"; where it is missing, a narrow sans keeps the texts within
// their controls.
void SubstituteFormFont()
{
    static const bool once = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"),
                                    QStringLiteral("DejaVu Sans Condensed")});
        return true;
    }();
    (void)once;
}

std::chrono::system_clock::time_point SystemNow()
{
    return std::chrono::system_clock::now();
}

// The installed icon in every size it is drawn in, from the program's resources.
QIcon WindowIcon()
{
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString& name : folder.entryList({QStringLiteral("pelmora-*.png")}, QDir::Files))
        icon.addFile(folder.filePath(name));
    return icon;
}

// A label that sizes itself to its text, as the top band's labels do.
void SetAutoSizedCaption(QLabel& label, const QString& caption)
{
    label.setText(caption);
    label.adjustSize();
}

// The executable's folder, in the file system's encoding.
std::string ExecutableDir()
{
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

// The row's cells as a reader sees them, from the feed's display text.
QStringList DecodedCells(const pelmora::TFeedRow& row, const pelmora::TFeedTextDecoder& decoder)
{
    const pelmora::TFeedRow shown = pelmora::DisplayRow(row, decoder);
    return {QString::fromStdString(shown.Title), QString::fromStdString(shown.Description),
            QString::fromStdString(shown.Link), QString::fromStdString(shown.Date)};
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), FUi(std::make_unique<Ui::TForm1>()), FClock(SystemNow)
{
    SubstituteFormFont();
    FUi->setupUi(this);
    ListView1 = FUi->ListView1;
    LumXMLParser1 = std::make_unique<pelmora::TLumXMLParser>(nullptr);
    Label1 = FUi->Label1;
    StatusBar1 = FUi->StatusBar1;
    ComboBox1 = FUi->ComboBox1;
    Bevel1 = FUi->Bevel1;
    Label2 = FUi->Label2;
    Label3 = FUi->Label3;
    Timer1 = new QTimer(this);
    Button1 = FUi->Button1;
    move(kLeft, kTop);
    setWindowIcon(WindowIcon());
    for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
        ListView1->setColumnWidth(column, kColumnWidths[column]);
    connect(ListView1, &pelmora::TListView::DblClick, this, &TForm1::ListView1DblClick);
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);
    LumXMLParser1->SetCrLfInAsString(true);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTimerIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();
    ListView1->setFocus();
    if (!Form1)
        Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::SetClock(TClock clock)
{
    FClock = clock ? std::move(clock) : TClock(SystemNow);
}

void TForm1::OpenAtStart(const std::string& address)
{
    ComboBox1->setEditText(QString::fromStdString(address));
    QMetaObject::invokeMethod(this, &TForm1::Button1Click, Qt::QueuedConnection);
}

void TForm1::FormCreate()
{
    pelmora::RunHandler([this] {
        for (const char* address : kDefaultAddresses)
            ComboBox1->addItem(QString::fromLatin1(address));
        ComboBox1->setCurrentIndex(0);
        AppendRow({QStringLiteral("Autor:"), QStringLiteral("Tým Pelmora"),
                   QStringLiteral("mailto:pelmora@example.org"), QStringLiteral("2006.1.12")});
    });
}

void TForm1::ListView1DblClick()
{
    pelmora::RunHandler([this] {
        const int row = pelmora::ChooseLinkRow(ListView1->topLevelItemCount(),
                                               ListView1->SelectedRow(),
                                               ListView1->FocusedRow());
        if (row < 0)
            return;
        const QString link = ListView1->topLevelItem(row)->text(kLinkColumn);
        StatusBar1->showMessage(pelmora::ShownLink(link));
        pelmora::ShellOpen(link);
    });
}

void TForm1::Time_procedure()
{
    pelmora::RunHandler([this] {
        const pelmora::TClockLines lines = pelmora::ClockLines(FClock());
        SetAutoSizedCaption(*Label2, QString::fromStdString(lines.Date));
        SetAutoSizedCaption(*Label3, QString::fromStdString(lines.Clock));
    });
}

void TForm1::Timer1Timer()
{
    pelmora::RunHandler([this] { Time_procedure(); });
}

void TForm1::Button1Click()
{
    // Reached again from the running fetch's event loop: that fetch goes on alone.
    if (FHandlerRunning)
        return;
    const QScopedValueRollback running(FHandlerRunning, true);
    FCancelAsked = false;
    pelmora::RunHandler([this] {
        const std::string url = ComboBox1->currentText().toStdString();
        const pelmora::TWorkFile workFile = pelmora::TWorkFile::Claim(ExecutableDir());
        {
            const pelmora::TBusyCursor busy;
            const pelmora::TInputBlock noInput(*this, [this] { CancelFetch(); });
            if (!FetchFeed(url, workFile))
                return;
            ListView1->clear();
            const pelmora::TFeedTextDecoder decoder(
                pelmora::ReadDeclaredCharset(workFile.Path()));
            for (const pelmora::TFeedRow& row : pelmora::ListWorkFile(*LumXMLParser1, workFile))
                AppendRow(DecodedCells(row, decoder));
            // The rows stay: they are what the document holds, only not a feed's entries.
            if (!pelmora::IsFeedDocument(*LumXMLParser1->Root()))
                ShowStatus(QString::fromUtf8(pelmora::kNoFeedText.data(),
                                             qsizetype(pelmora::kNoFeedText.size())));
        }
        ListView1->SelectLastRowOnly();
    });
    if (std::exchange(FCloseAsked, false))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TForm1::FetchFeed(const std::string& url, const pelmora::TWorkFile& workFile)
{
    const auto pump = [this](const pelmora::TTransferProgress& progress) {
        ShowStatus(pelmora::FetchProgressText(progress.Received, progress.Total));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return !FCancelAsked;
    };
    try {
        pelmora::FetchWorkFile(url, workFile, pump, pelmora::DefaultTransferLimits(),
                               kFetchStepMs);
    } catch (const pelmora::EFetchCancelled& cancelled) {
        ShowStatus(QString::fromUtf8(cancelled.what()));
        return false;
    } catch (const pelmora::EFetchFailed& failed) {
        // Stays after the message box, until the next fetch reports its progress.
        ShowStatus(QString::fromUtf8(failed.StatusText()));
        throw;
    } catch (...) {
        StatusBar1->clearMessage();
        throw;
    }
    StatusBar1->clearMessage();
    return true;
}

void TForm1::ShowStatus(const QString& text)
{
    // The same text again would only cost a repaint.
    if (StatusBar1->currentMessage() != text)
        StatusBar1->showMessage(text);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The window system gives the key to the focused combo box, which passes it to its line
    // edit without the line edit's filters; a key sent to the line edit itself comes here too.
    // Taken in either place, so the box's own handling never sees it.
    const bool addressBox = watched == ComboBox1 || watched == ComboBox1->lineEdit();
    if (addressBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::CancelFetch()
{
    FCancelAsked = true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!FHandlerRunning) {
        QMainWindow::closeEvent(event);
        return;
    }
    FCloseAsked = true;
    CancelFetch();
    event->ignore();
}

void TForm1::AppendRow(const QStringList& cells)
{
    auto* item = new QTreeWidgetItem(ListView1, cells);
    // The column shows the start of a long description; the tooltip gives all of it.
    item->setToolTip(kDescriptionColumn, cells.value(kDescriptionColumn));
}

bool DownloadFile(const std::string& URL, const std::string& FileName)
{
    try {
        return pelmora::DownloadToFile(URL, FileName);
    } catch (...) {
        return false;
    }
}
