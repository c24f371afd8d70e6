#include "app/qt/Unit1.h"

#include "app/qt/ErrorDisplay.h"
#include "app/qt/ShellOpen.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

constexpr int kLinkColumn = 2;
constexpr int kTimerIntervalMs = 1000;
constexpr int kLeft = 249;
constexpr int kTop = 178;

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

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), FUi(std::make_unique<Ui::TForm1>()),
      FReader(*this, pelmora::BesideProgram(ExecutableDir()))
{
    SubstituteFormFont();
    FUi->setupUi(this);
    ListView1 = FUi->ListView1;
    LumXMLParser1 = &FReader.Parser();
    Label1 = FUi->Label1;
    StatusBar1 = FUi->StatusBar1;
    ComboBox1 = FUi->ComboBox1;
    Bevel1 = FUi->Bevel1;
    Label2 = FUi->Label2;
    Label3 = FUi->Label3;
    Timer1 = new QTimer(this);
    Button1 = FUi->Button1;
    move(kLeft, kTop);
    setMinimumSize(pelmora::kMinimumClientWidth, pelmora::kMinimumClientHeight);
    setWindowIcon(WindowIcon());
    connect(ListView1, &pelmora::TListView::DblClick, this, &TForm1::ListView1DblClick);
    connect(ListView1, &pelmora::TListView::DividerDblClick, this, [this](int column) {
        FReader.Columns().FitColumn(column, ListView1->ContentWidth(column));
    });
    connect(ListView1->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                FReader.Columns().ColumnResized(column, width);
            });
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);
    ListView1->installEventFilter(this);
    // Ctrl+L and F6 take the focus back to the address, as a browser's do.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this] { FReader.FocusAddress(); });
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTimerIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();
    if (!Form1)
        Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
    // The list goes after the behaviour it reports to: nothing it does then reaches it.
    ListView1->removeEventFilter(this);
    ListView1->header()->disconnect(this);
    ListView1->disconnect(this);
}

void TForm1::SetClock(TClock clock)
{
    FReader.SetClock(std::move(clock));
}

void TForm1::OpenAtStart(const std::string& address)
{
    FReader.OpenAtStart(address);
}

void TForm1::FormCreate()
{
    FReader.Start();
}

void TForm1::ListView1DblClick()
{
    FReader.OpenChosenLink();
}

void TForm1::Time_procedure()
{
    FReader.ShowTime();
}

void TForm1::Timer1Timer()
{
    Time_procedure();
}

void TForm1::Button1Click()
{
    FReader.FetchAndList();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView1 && event->type() == QEvent::Resize)
        FReader.Columns().ListResized(ListView1->width());
    // Enter on the list opens the row as a double-click does.
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListView1DblClick();
            return true;
        }
    }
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

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FReader.AskClose())
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

std::string TForm1::AddressText() const
{
    return ComboBox1->currentText().toStdString();
}

void TForm1::SetAddressText(const std::string& text)
{
    ComboBox1->setEditText(QString::fromStdString(text));
}

void TForm1::SetAddresses(const std::vector<std::string>& addresses, int selected)
{
    ComboBox1->clear();
    for (const std::string& address : addresses)
        ComboBox1->addItem(QString::fromStdString(address));
    ComboBox1->setCurrentIndex(selected);
}

void TForm1::SetAddressTitles(const std::vector<std::string>& titles)
{
    // The entry's text stays the address, which OK fetches; its title is the entry's tooltip.
    const int count = std::min(int(titles.size()), ComboBox1->count());
    for (int i = 0; i < count; ++i)
        ComboBox1->setItemData(i, titles[size_t(i)].empty()
                                      ? QVariant()
                                      : QVariant(QString::fromStdString(titles[size_t(i)])),
                               Qt::ToolTipRole);
}

void TForm1::FocusAddressBox()
{
    ComboBox1->setFocus(Qt::ShortcutFocusReason);
    ComboBox1->lineEdit()->selectAll();
}

void TForm1::ClearRows()
{
    ListView1->clear();
}

void TForm1::AppendRow(const pelmora::TFeedRow& cells, const pelmora::TRowToolTips& tips)
{
    const QStringList texts = {QString::fromStdString(cells.Title),
                               QString::fromStdString(cells.Description),
                               QString::fromStdString(cells.Link),
                               QString::fromStdString(cells.Date)};
    auto* item = new QTreeWidgetItem(ListView1, texts);
    for (int column = 0; column < pelmora::kColumnCount; ++column)
        item->setToolTip(column, QString::fromStdString(tips[size_t(column)]));
}

int TForm1::RowCount() const
{
    return ListView1->topLevelItemCount();
}

int TForm1::SelectedRow() const
{
    return ListView1->SelectedRow();
}

int TForm1::FocusedRow() const
{
    return ListView1->FocusedRow();
}

std::string TForm1::RowLink(int row) const
{
    return ListView1->topLevelItem(row)->text(kLinkColumn).toStdString();
}

void TForm1::SelectLastRowOnly()
{
    ListView1->SelectLastRowOnly();
}

void TForm1::SetColumnWidths(const pelmora::TColumnWidths& widths)
{
    for (int column = 0; column < pelmora::kColumnCount; ++column)
        ListView1->setColumnWidth(column, widths[size_t(column)]);
}

void TForm1::SetStatus(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    if (message.isEmpty())
        StatusBar1->clearMessage();
    // The same text again would only cost a repaint.
    else if (StatusBar1->currentMessage() != message)
        StatusBar1->showMessage(message);
}

void TForm1::SetClockLines(const pelmora::TClockLines& lines)
{
    SetAutoSizedCaption(*Label2, QString::fromStdString(lines.Date));
    SetAutoSizedCaption(*Label3, QString::fromStdString(lines.Clock));
}

void TForm1::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

void TForm1::BlockInput(bool blocked)
{
    if (blocked)
        FInputBlock.emplace(*this, [this] { FReader.CancelFetch(); });
    else
        FInputBlock.reset();
}

void TForm1::ShowError(const std::string& text)
{
    pelmora::ShowErrorText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void TForm1::OpenLink(const std::string& link)
{
    pelmora::ShellOpen(QString::fromStdString(link));
}

void TForm1::PumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::Post(std::function<void()> task)
{
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void TForm1::Close()
{
    close();
}
