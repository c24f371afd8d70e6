// The program: the application object, the main window, the event loop.
#include "app/Application.h"
#include "app/Unit1.h"
#include "feed/WorkFile.h"

#include <QCoreApplication>
#include <QFile>

int main(int, char** argv)
{
    // The program reads no command line; the toolkit sees the program's name only.
    int toolkitArgc = 1;
    pelmora::TApplication application(toolkitArgc, argv);
    pelmora::RemoveLeftoverDownloads(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    TForm1 window;
    window.show();
    return application.exec();
}
