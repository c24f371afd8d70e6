#include "app/qt/Accessibility.h"

#include "app/behaviour/AccessibleTexts.h"
#include "app/qt/Unit1.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QString>

namespace pelmora {

namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// An empty name leaves the widget's own text to name it.
void Name(QWidget& widget, const TAccessibleText& text)
{
    if (!text.Name.empty())
        widget.setAccessibleName(Text(text.Name));
    widget.setAccessibleDescription(Text(text.Description));
}

} // namespace

void NameControls(TForm1& form)
{
    Name(form, kFormAccessible);
    Name(*form.Bevel1, kBevelAccessible);
    Name(*form.Label1, kLabel1Accessible);
    Name(*form.Label2, kLabel2Accessible);
    Name(*form.Label3, kLabel3Accessible);
    Name(*form.ComboBox1, kComboBox1Accessible);
    // The box's text field is what takes the typing; a reader may announce either.
    if (QLineEdit* field = form.ComboBox1->lineEdit())
        Name(*field, kComboBox1Accessible);
    Name(*form.Button1, kButton1Accessible);
    Name(*form.ListView1, kListView1Accessible);
    Name(*form.StatusBar1, kStatusBar1Accessible);
    // The bar draws its message itself, out of the reader's sight: the message names it, as
    // the system's own status bar is named by its text.
    QStatusBar* bar = form.StatusBar1;
    QObject::connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
        bar->setAccessibleName(message.isEmpty() ? Text(kStatusBar1Accessible.Name) : message);
    });
}

} // namespace pelmora
