#include "app/Unit1.h"

#include "app/BusyCursor.h"
#include "app/ClockLine.h"
#include "app/ErrorDisplay.h"
#include "feed/FeedListing.h"
#include "feed/FeedText.h"
#include "feed/Download.h"
#include "platform/Exceptions.h"
#include "app/ShellOpen.h"
#include "ui_Unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPixmap>

#include <filesystem>
#include <vector>

#include "app/resources/Pelmora.xpm"

TForm1* Form1 = nullptr;

namespace {

constexpr int kLinkColumn = 2;
constexpr int kTimerIntervalMs = 1000;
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

QDateTime LocalNow()
{
    return QDateTime::currentDateTime();
}

// A label that sizes itself to its text, as the top band's labels do.
void SetAutoSizedCaption(QLabel& label, const QString& caption)
{
    label.setText(caption);
    label.adjustSize();
}

// The work file beside the executable, in the file system's encoding.
std::string WorkFilePath()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("local.xml");
    return QFile::encodeName(path).toStdString();
}

// Downloads url into the work file; raises the window's message when that fails.
void FetchWorkFile(const std::string& url, const std::string& workFile)
{
    if (!DownloadFile(url, workFile))
        throw pelmora::Exception("Chyba připojení!!");
    if (!std::filesystem::exists(workFile))
        throw pelmora::Exception("Soubor chybně uložen!");
}

// Loads the work file into parser and lists its entries; the file is deleted once listed.
std::vector<pelmora::TFeedRow> LoadFeedRows(pelmora::TLumXMLParser& parser,
                                            const std::string& workFile)
{
    parser.LoadFromFile(workFile);
    std::vector<pelmora::TFeedRow> rows = pelmora::ListFeed(*parser.Root());
    std::error_code ignored;
    std::filesystem::remove(workFile, ignored);
    return rows;
}

QStringList DecodedCells(const pelmora::TFeedRow& row, const pelmora::TFeedTextDecoder& decoder)
{
    return {decoder.Decode(row.Title), decoder.Decode(row.Description),
            decoder.Decode(row.Link), decoder.Decode(row.Date)};
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), FUi(std::make_unique<Ui::TForm1>()), FClock(LocalNow)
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
    setWindowIcon(QPixmap(pelmora_xpm));
    for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
        ListView1->setColumnWidth(column, kColumnWidths[column]);
    connect(ListView1, &pelmora::TListView::DblClick, this, &TForm1::ListView1DblClick);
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
    FClock = clock ? std::move(clock) : TClock(LocalNow);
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
        StatusBar1->showMessage(link);
        pelmora::ShellOpen(link);
    });
}

void TForm1::Time_procedure()
{
    pelmora::RunHandler([this] {
        const pelmora::TClockLines lines = pelmora::ClockLines(FClock());
        SetAutoSizedCaption(*Label2, lines.Date);
        SetAutoSizedCaption(*Label3, lines.Clock);
    });
}

void TForm1::Timer1Timer()
{
    pelmora::RunHandler([this] { Time_procedure(); });
}

void TForm1::Button1Click()
{
    pelmora::RunHandler([this] {
        const std::string url = ComboBox1->currentText().toStdString();
        const std::string workFile = WorkFilePath();
        {
            const pelmora::TBusyCursor busy;
            FetchWorkFile(url, workFile);
            ListView1->clear();
            const pelmora::TFeedTextDecoder decoder(pelmora::ReadDeclaredCharset(workFile));
            for (const pelmora::TFeedRow& row : LoadFeedRows(*LumXMLParser1, workFile))
                AppendRow(DecodedCells(row, decoder));
        }
        ListView1->SelectLastRowOnly();
    });
}

void TForm1::AppendRow(const QStringList& cells)
{
    new QTreeWidgetItem(ListView1, cells);
}

bool DownloadFile(const std::string& URL, const std::string& FileName)
{
    try {
        return pelmora::DownloadToFile(URL, FileName);
    } catch (...) {
        return false;
    }
}
