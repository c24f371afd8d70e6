// The window's controls as a screen reader finds them through Qt's accessibility interfaces:
// each control's role, name and description, the address box labelled by its label, the status
// bar named by its message, and the list's rows and cells as a table.
#include "app/behaviour/AccessibleTexts.h"
#include "app/qt/Unit1.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleTableInterface>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The control of the form a row of the table is about.
using TControl = std::function<QObject*(TForm1&)>;

} // namespace

Q_DECLARE_METATYPE(TControl)
Q_DECLARE_METATYPE(QAccessible::Role)

class AccessibleNamesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ControlsHaveTheirNamesAndDescriptions_data();
    void ControlsHaveTheirNamesAndDescriptions();
    void AddressBoxIsLabelledByItsLabel();
    void StatusBarIsNamedByItsMessage();
    void RowsAndCellsReadAsATable();

private:
    std::unique_ptr<TForm1> FForm;
};

void AccessibleNamesTest::init()
{
    FForm = std::make_unique<TForm1>();
    FForm->show();
}

void AccessibleNamesTest::cleanup()
{
    FForm.reset();
}

void AccessibleNamesTest::ControlsHaveTheirNamesAndDescriptions_data()
{
    QTest::addColumn<TControl>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    const auto row = [](const char* tag, TControl control, QAccessible::Role role,
                        const QString& name, const pelmora::TAccessibleText& text) {
        QTest::newRow(tag) << control << role << name << Text(text.Description);
    };
    using namespace pelmora;
    row("window", [](TForm1& f) { return &f; }, QAccessible::Window, "Pelmora  ",
        kFormAccessible);
    row("band", [](TForm1& f) { return f.Bevel1; }, QAccessible::Border,
        Text(kBevelAccessible.Name), kBevelAccessible);
    // A label is named by its own text.
    row("Label1", [](TForm1& f) { return f.Label1; }, QAccessible::StaticText,
        "URL adresa RRS kanálu:", kLabel1Accessible);
    row("date line", [](TForm1& f) { return f.Label2; }, QAccessible::StaticText, "",
        kLabel2Accessible);
    row("clock line", [](TForm1& f) { return f.Label3; }, QAccessible::StaticText, "",
        kLabel3Accessible);
    // The box's own name on Linux is its text; its field, which takes the typing, has the name.
    row("address field", [](TForm1& f) { return f.ComboBox1->lineEdit(); },
        QAccessible::EditableText, "URL adresa RRS kanálu", kComboBox1Accessible);
    row("OK", [](TForm1& f) { return f.Button1; }, QAccessible::Button, "OK",
        kButton1Accessible);
    row("list", [](TForm1& f) { return f.ListView1; }, QAccessible::Tree, "Položky kanálu",
        kListView1Accessible);
    row("status bar", [](TForm1& f) { return f.StatusBar1; }, QAccessible::StatusBar,
        "Stavový řádek", kStatusBar1Accessible);
}

void AccessibleNamesTest::ControlsHaveTheirNamesAndDescriptions()
{
    QFETCH(TControl, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control(*FForm));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QVERIFY(!description.isEmpty());
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void AccessibleNamesTest::AddressBoxIsLabelledByItsLabel()
{
    // The address box's name is the label's caption without its colon.
    QCOMPARE(Text(pelmora::kComboBox1Accessible.Name) + ":", FForm->Label1->text());
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(FForm->ComboBox1);
    QVERIFY(box);
    const auto labels = box->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), FForm->Label1);
}

void AccessibleNamesTest::StatusBarIsNamedByItsMessage()
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(FForm->StatusBar1);
    QVERIFY(bar);
    const QString message = QStringLiteral("Odkaz nelze otevřít: relativní adresa");
    FForm->StatusBar1->showMessage(message);
    QCOMPARE(bar->text(QAccessible::Name), message);
    FForm->StatusBar1->clearMessage();
    QCOMPARE(bar->text(QAccessible::Name), Text(pelmora::kStatusBar1Accessible.Name));
}

void AccessibleNamesTest::RowsAndCellsReadAsATable()
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(FForm->ListView1);
    QVERIFY(list);
    QAccessibleTableInterface* table = list->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->rowCount(), 1);
    const QStringList author = {"Autor:", "Tým Pelmora", "mailto:pelmora@example.org",
                                "2006.1.12"};
    for (int column = 0; column < 4; ++column) {
        QAccessibleInterface* cell = table->cellAt(0, column);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), author[column]);
    }
    const QStringList captions = {"Titulek", "Popis", "URL", "Datum"};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(table->columnDescription(column), captions[column]);
}

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
