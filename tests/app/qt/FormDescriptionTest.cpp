// The Qt window's form file says what the shared form description says: the window's caption,
// place, size and font, each control's place and caption; and the window shows the list's
// columns with the described captions and widths, wherever they are written.
#include "app/behaviour/FormDescription.h"
#include "app/qt/Unit1.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QRect>
#include <QTest>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

namespace {

// One element of the form file: its name, attributes, text and child elements.
struct TNode {
    QString Name;
    QXmlStreamAttributes Attributes;
    QString Text;
    std::vector<TNode> Children;

    // The first child named name with attribute "name" equal to value (any, when empty).
    const TNode* Child(const QString& name, const QString& value = {}) const
    {
        for (const TNode& child : Children)
            if (child.Name == name && (value.isEmpty() || child.Attributes.value("name") == value))
                return &child;
        return nullptr;
    }
};

// The element the reader stands on, with everything inside it.
TNode ReadElement(QXmlStreamReader& reader)
{
    TNode node{reader.name().toString(), reader.attributes(), {}, {}};
    while (reader.readNext() != QXmlStreamReader::EndElement && !reader.atEnd()) {
        if (reader.isStartElement())
            node.Children.push_back(ReadElement(reader));
        else if (reader.isCharacters())
            node.Text += reader.text();
    }
    return node;
}

// The whole form file; an empty node when it cannot be read.
TNode ReadForm()
{
    QFile file(QStringLiteral(PELMORA_FORM_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    TNode root = ReadElement(reader);
    return reader.hasError() ? TNode{} : root;
}

// The widget named name anywhere under node; null for none.
const TNode* FindWidget(const TNode& node, const QString& name)
{
    for (const TNode& child : node.Children) {
        if (child.Name == QLatin1String("widget") && child.Attributes.value("name") == name)
            return &child;
        if (const TNode* found = FindWidget(child, name))
            return found;
    }
    return nullptr;
}

// The value of a widget's property: the one element inside it.
const TNode* Property(const TNode& widget, const QString& name)
{
    const TNode* property = widget.Child(QStringLiteral("property"), name);
    return property && property->Children.size() == 1 ? &property->Children.front() : nullptr;
}

// A number inside an element, such as the x of a rect; -1 when it is missing.
int Number(const TNode& node, const char* name)
{
    const TNode* child = node.Child(QString::fromLatin1(name));
    bool read = false;
    const int value = child ? child->Text.toInt(&read) : 0;
    return read ? value : -1;
}

std::optional<QRect> Geometry(const TNode& widget)
{
    const TNode* rect = Property(widget, QStringLiteral("geometry"));
    if (!rect || rect->Name != QLatin1String("rect"))
        return std::nullopt;
    return QRect(Number(*rect, "x"), Number(*rect, "y"), Number(*rect, "width"),
                 Number(*rect, "height"));
}

QString Text(const TNode& widget, const char* property)
{
    const TNode* value = Property(widget, QString::fromLatin1(property));
    return value && value->Name == QLatin1String("string") ? value->Text : QStringLiteral("?");
}

QRect Rect(const pelmora::TFormRect& place)
{
    return {place.Left, place.Top, place.Width, place.Height};
}

} // namespace

class FormDescriptionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowIsTheDescribedOne();
    void controlsStandWhereDescribed_data();
    void controlsStandWhereDescribed();
    void dockedControlsHaveTheDescribedHeight_data();
    void dockedControlsHaveTheDescribedHeight();
    void captionsAreTheDescribedOnes_data();
    void captionsAreTheDescribedOnes();
    void windowShowsTheDescribedColumns();

private:
    const TNode& Widget(const char* name);

    TNode FForm;
};

void FormDescriptionTest::initTestCase()
{
    FForm = ReadForm();
    QCOMPARE(FForm.Name, QStringLiteral("ui"));
}

const TNode& FormDescriptionTest::Widget(const char* name)
{
    static const TNode none;
    const TNode* widget = FindWidget(FForm, QString::fromLatin1(name));
    return widget ? *widget : none;
}

void FormDescriptionTest::windowIsTheDescribedOne()
{
    const TNode& window = Widget("Form1");
    QCOMPARE(Geometry(window), std::optional<QRect>(Rect(pelmora::kForm1)));
    QCOMPARE(Text(window, "windowTitle"), QString::fromUtf8(pelmora::kForm1Caption));
    const TNode* font = Property(window, QStringLiteral("font"));
    QVERIFY(font);
    const TNode* family = font->Child(QStringLiteral("family"));
    QVERIFY(family);
    QCOMPARE(family->Text, QString::fromLatin1(pelmora::kFormFontFace));
    QCOMPARE(Number(*font, "pointsize"), pelmora::kFormFontPoints);
}

void FormDescriptionTest::controlsStandWhereDescribed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("described");
    QTest::newRow("Label1") << "Label1" << Rect(pelmora::kLabel1);
    QTest::newRow("Label2") << "Label2" << Rect(pelmora::kLabel2);
    QTest::newRow("Label3") << "Label3" << Rect(pelmora::kLabel3);
    QTest::newRow("ComboBox1") << "ComboBox1" << Rect(pelmora::kComboBox1);
    QTest::newRow("Button1") << "Button1" << Rect(pelmora::kButton1);
}

void FormDescriptionTest::controlsStandWhereDescribed()
{
    QFETCH(QString, control);
    QFETCH(QRect, described);
    QCOMPARE(Geometry(Widget(qPrintable(control))), std::optional<QRect>(described));
}

void FormDescriptionTest::dockedControlsHaveTheDescribedHeight_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("height");
    QTest::newRow("Bevel1") << "Bevel1" << pelmora::kBevel1.Height;
    QTest::newRow("StatusBar1") << "StatusBar1" << pelmora::kStatusBar1.Height;
}

void FormDescriptionTest::dockedControlsHaveTheDescribedHeight()
{
    QFETCH(QString, control);
    QFETCH(int, height);
    // Docked to an edge: as wide as the window, neither lower nor higher than the form's.
    for (const char* bound : {"minimumSize", "maximumSize"}) {
        const TNode* size = Property(Widget(qPrintable(control)), QString::fromLatin1(bound));
        QVERIFY2(size, bound);
        QCOMPARE(Number(*size, "height"), height);
    }
}

void FormDescriptionTest::captionsAreTheDescribedOnes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << "Label1" << QString::fromUtf8(pelmora::kLabel1Caption);
    QTest::newRow("Label2") << "Label2" << QString();
    QTest::newRow("Label3") << "Label3" << QString();
    QTest::newRow("Button1") << "Button1" << QString::fromUtf8(pelmora::kButton1Caption);
}

void FormDescriptionTest::captionsAreTheDescribedOnes()
{
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QCOMPARE(Text(Widget(qPrintable(control)), "text"), caption);
}

void FormDescriptionTest::windowShowsTheDescribedColumns()
{
    const TForm1 form;
    const QAbstractItemModel* model = form.ListView1->model();
    QCOMPARE(model->columnCount(), pelmora::kColumnCount);
    for (int column = 0; column < pelmora::kColumnCount; ++column) {
        const pelmora::TFormColumn& described = pelmora::kListView1Columns[size_t(column)];
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(),
                 QString::fromUtf8(described.Caption));
        QCOMPARE(form.ListView1->columnWidth(column), described.Width);
    }
}

QTEST_MAIN(FormDescriptionTest)

#include "FormDescriptionTest.moc"
