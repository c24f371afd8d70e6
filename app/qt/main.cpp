// The program: the application object, the main window, the event loop; started with a feed
// link, the window opens it. --help and --version print and end before any display is asked
// for.
#include "app/behaviour/FeedReader.h"
#include "app/behaviour/ProgramInfo.h"
#include "app/qt/Application.h"
#include "app/qt/Unit1.h"
#include "feed/WorkFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (const std::optional<std::string> info =
            pelmora::ProgramInfoText(std::vector<std::string>(argv + 1, argv + argc))) {
        const bool written = std::fwrite(info->data(), 1, info->size(), stdout) == info->size();
        return written && std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The toolkit takes out the options it knows (-platform, -display and the like); of the
    // rest, the first argument that is no option is the link to open.
    pelmora::TApplication application(argc, argv);
    const std::optional<std::string> address = pelmora::StartAddress(
        std::vector<std::string>(argv + 1, argv + argc), pelmora::WorkingFolder());
    pelmora::RemoveLeftoverDownloads(pelmora::BesideProgram(pelmora::ExecutableFolder()));
    TForm1 window;
    window.show();
    if (address)
        window.OpenAtStart(*address);
    return application.exec();
}
