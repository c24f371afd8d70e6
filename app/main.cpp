// The program: the application object, the main window, the event loop; started with a feed
// link, the window opens it.
#include "app/Application.h"
#include "app/Unit1.h"
#include "feed/StartLink.h"
#include "feed/WorkFile.h"

#include <QCoreApplication>
#include <QFile>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv)
{
    // The toolkit takes out the options it knows (-platform, -display and the like); of the
    // rest, the first argument that is no option is the link to open.
    pelmora::TApplication application(argc, argv);
    const std::optional<std::string> link =
        pelmora::StartLink(std::vector<std::string>(argv + 1, argv + argc));
    pelmora::RemoveLeftoverDownloads(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    TForm1 window;
    window.show();
    if (link) {
        std::error_code unknown; // only when the folder is gone; a relative path then fails
        const std::string workingFolder = std::filesystem::current_path(unknown).string();
        window.OpenAtStart(pelmora::AddressFromLink(*link, workingFolder));
    }
    return application.exec();
}
