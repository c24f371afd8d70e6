// The program: the application object, the main window, the event loop; started with a feed
// link, the window opens it.
#include "app/behaviour/FeedReader.h"
#include "app/qt/Application.h"
#include "app/qt/Unit1.h"
#include "feed/WorkFile.h"

#include <QCoreApplication>
#include <QFile>

#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The toolkit takes out the options it knows (-platform, -display and the like); of the
    // rest, the first argument that is no option is the link to open.
    pelmora::TApplication application(argc, argv);
    const std::optional<std::string> address = pelmora::StartAddress(
        std::vector<std::string>(argv + 1, argv + argc), pelmora::WorkingFolder());
    pelmora::RemoveLeftoverDownloads(pelmora::BesideProgram(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()));
    TForm1 window;
    window.show();
    if (address)
        window.OpenAtStart(*address);
    return application.exec();
}
