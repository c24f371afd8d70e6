#include "app/qt/Unit1.h"

#include "app/qt/Accessibility.h"
#include "app/qt/ErrorDisplay.h"
#include "app/qt/RowMenu.h"
#include "app/qt/ShellOpen.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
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
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;

namespace {


// The form asks for "MS Sans Serif"; where it is missing, a narrow sans keeps the texts within
// their controls.
void SubstituteFormFont()
{
    static const bool once = [] {
        QFont::insertSubstitutions(QString::fromLatin1(pelmora::kFormFontFace),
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

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), FUi(std::make_unique<Ui::TForm1>()),
      FReader(*this, pelmora::BesideProgram(pelmora::ExecutableFolder()))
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
    pelmora::NameControls(*this);
    move(pelmora::kForm1.Left, pelmora::kForm1.Top);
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
    // The row's menu comes from the event filter: the right button on the rows' area, the keys
    // and the window system's own menu requests on the list.
    ListView1->viewport()->installEventFilter(this);
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { FReader.RowSelectionChanged(); });
    CreateFindLine();
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);
    ListView1->installEventFilter(this);
    // Ctrl+L and F6 take the focus back to the address, as a browser's do.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this] { FReader.FocusAddress(); });
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(pelmora::kTimer1Interval);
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
    // The list goes after the behaviour it reports to and whose rows it reads: it lets go of
    // them, and nothing it does then reaches it.
    ListView1->ShowRows(nullptr);
    ListView1->removeEventFilter(this);
    ListView1->viewport()->removeEventFilter(this);
    FindEdit1->removeEventFilter(this);
    FindEdit1->disconnect(this);
    ListView1->header()->disconnect(this);
    ListView1->disconnect(this);
    ListView1->selectionModel()->disconnect(this);
}

void TForm1::CreateFindLine()
{
    FindBar1 = new QWidget(this);
    FindBar1->setObjectName(QStringLiteral("FindBar1"));
    auto* layout = new QHBoxLayout(FindBar1);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    auto* label = new QLabel(QString::fromUtf8(pelmora::kFindLabelCaption), FindBar1);
    FindEdit1 = new QLineEdit(FindBar1);
    FindEdit1->setObjectName(QStringLiteral("FindEdit1"));
    label->setBuddy(FindEdit1);
    auto* close = new QToolButton(FindBar1);
    close->setObjectName(QStringLiteral("FindClose1"));
    close->setText(QString::fromUtf8(pelmora::kFindCloseCaption));
    close->setToolTip(QStringLiteral("Zavřít hledání (Esc)"));
    close->setAutoRaise(true);
    layout->addWidget(label);
    layout->addWidget(FindEdit1, 1);
    layout->addWidget(close);
    FindBar1->hide();
    FUi->ClientLayout->addWidget(FindBar1);
    FindEdit1->installEventFilter(this);
    connect(FindEdit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { FReader.FindChanged(text.toStdString()); });
    connect(close, &QToolButton::clicked, this, [this] { FReader.CloseFind(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated,
            this, [this] { FReader.OpenFind(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this), &QShortcut::activated,
            this, [this] { FReader.DocumentOrder(); });
    // The list never sorts itself: the behaviour orders the rows, the header shows how.
    ListView1->setSortingEnabled(false);
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(true);
    ListView1->header()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { FReader.ColumnClicked(column); });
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
    const bool list = watched == ListView1 || watched == ListView1->viewport();
    if (list && event->type() == QEvent::ContextMenu) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (request->reason() == QContextMenuEvent::Mouse) {
            const QPoint pos = ListView1->viewport()->mapFrom(static_cast<QWidget*>(watched),
                                                              request->pos());
            ShowRowMenu(ListView1->indexAt(pos).row(), pos, false);
        } else {
            ShowKeyRowMenu();
        }
        return true;
    }
    if (watched == ListView1 && event->type() == QEvent::Resize)
        FReader.Columns().ListResized(ListView1->width());
    // Enter on the list opens the row as a double-click does.
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListView1DblClick();
            return true;
        }
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
        if ((key == Qt::Key_Menu && modifiers == Qt::NoModifier)
            || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
            ShowKeyRowMenu();
            return true;
        }
    }
    // Esc in the find line closes it.
    if (watched == FindEdit1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        FReader.CloseFind();
        return true;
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

void TForm1::ShowRowMenu(int row, const QPoint& pos, bool keyboard)
{
    const std::vector<pelmora::TRowMenuEntry> entries = FReader.RowMenu(row);
    if (entries.empty())
        return;
    pelmora::PopUpRowMenu(this, entries, ListView1->viewport()->mapToGlobal(pos), keyboard,
                          [this, row](const pelmora::TRowMenuEntry& entry) {
                              FReader.RunRowMenuEntry(row, entry);
                          });
}

void TForm1::ShowKeyRowMenu()
{
    const int row = FReader.KeyMenuRow();
    const QRect rect = ListView1->visualRect(ListView1->model()->index(row, 0));
    ShowRowMenu(row, rect.isValid() ? rect.bottomLeft() : QPoint(0, 0), true);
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
    ListView1->ShowRows(nullptr);
    FAppendedRows.Clear();
}

void TForm1::AppendRow(const pelmora::TFeedRow& cells, const pelmora::TRowToolTips&)
{
    // The list makes each cell's tips from the row as it shows it.
    FAppendedRows.Append(cells);
    FAppendedRows.Update();
    ListView1->ShowRows(&FAppendedRows);
}

void TForm1::ShowRows(const pelmora::TRowOrder& order)
{
    FAppendedRows.Clear();
    ListView1->ShowRows(&order);
}

int TForm1::RowCount() const
{
    return ListView1->RowCount();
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
    return ListView1->Row(row).Link;
}

pelmora::TFeedRow TForm1::ShownRow(int row) const
{
    return ListView1->Row(row);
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

void TForm1::SetSortIndicator(int column, pelmora::TSortDirection direction)
{
    const bool none = column < 0 || direction == pelmora::TSortDirection::None;
    ListView1->header()->setSortIndicator(
        none ? -1 : column, direction == pelmora::TSortDirection::Descending
                                ? Qt::DescendingOrder
                                : Qt::AscendingOrder);
}

void TForm1::ShowFindLine(bool shown)
{
    if (shown) {
        FindBar1->show();
        FindEdit1->setFocus(Qt::ShortcutFocusReason);
        FindEdit1->selectAll();
        return;
    }
    const bool hadFocus = FindBar1->isAncestorOf(QApplication::focusWidget());
    {
        const QSignalBlocker quiet(FindEdit1);
        FindEdit1->clear();
    }
    FindBar1->hide();
    if (hadFocus)
        ListView1->setFocus(Qt::OtherFocusReason);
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

void TForm1::CopyToClipboard(const std::string& text)
{
    pelmora::CopyToClipboard(QString::fromStdString(text));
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
