// A test program: one real window that fetches ADDRESS as a user would (the address typed into
// the box, OK clicked) and prints the rows it lists, one per line, cells joined by tabs.
// An error the window would show is printed as "error<TAB>MESSAGE", and the exit code is 1.
#include "app/qt/Application.h"
#include "app/qt/ErrorDisplay.h"
#include "app/qt/Unit1.h"


#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: window_probe ADDRESS\n";
        return 2;
    }
    int toolkitArgc = 1;
    pelmora::TApplication application(toolkitArgc, argv);
    int exitCode = 0;
    pelmora::ReplaceErrorDisplay([&exitCode](const QString&, const QString& text) {
        std::cout << "error\t" << text.toStdString() << '\n';
        exitCode = 1;
    });
    TForm1 window;
    window.show();
    window.ComboBox1->setEditText(QString::fromLocal8Bit(argv[1]));
    window.Button1->click();
    for (int row = 0; row < window.ListView1->RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells.append(window.ListView1->CellText(row, column));
        std::cout << cells.join(u'\t').toStdString() << '\n';
    }
    return exitCode;
}
