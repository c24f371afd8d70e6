// The program: the main window and its message loop; started with a feed link, the window
// opens it.
#include "app/behaviour/FeedReader.h"
#include "app/win32/Unit1.h"
#include "app/win32/Utf.h"
#include "feed/WorkFile.h"

#include <shellapi.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> Arguments()
{
    int count = 0;
    LPWSTR* const words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int index = 1; index < count; ++index)
        arguments.push_back(pelmora::Utf8(words[index]));
    LocalFree(words);
    return arguments;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
    const std::optional<std::string> address =
        pelmora::StartAddress(Arguments(), pelmora::WorkingFolder());
    pelmora::RemoveLeftoverDownloads(
        pelmora::BesideProgram(pelmora::ExecutableFolder()));
    TForm1 window;
    window.Show(show);
    if (address)
        window.OpenAtStart(*address);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.PreTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}
