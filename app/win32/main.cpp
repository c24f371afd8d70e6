// The program: the main window and its message loop; started with a feed link, the window
// opens it. --help and --version print and end before the window is made.
#include "app/behaviour/FeedReader.h"
#include "app/behaviour/ProgramInfo.h"
#include "app/win32/MessageLoop.h"
#include "app/win32/Unit1.h"
#include "app/win32/Utf.h"
#include "feed/WorkFile.h"
#include "platform/Exceptions.h"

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

// Writes text where the program's output (or its error output) goes: the standard stream it was
// given (a pipe or a file), else the console of the program that started it. A program of the
// window subsystem has neither when started from the desktop: then the text goes nowhere.
void PrintInfo(const std::string& text, DWORD stream = STD_OUTPUT_HANDLE)
{
    HANDLE output = GetStdHandle(stream);
    HANDLE console = INVALID_HANDLE_VALUE;
    if ((!output || output == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        output = console;
    }
    if (!output || output == INVALID_HANDLE_VALUE)
        return;
    // A console shows the lines with its own line ends; a pipe or a file gets the bytes.
    DWORD mode = 0;
    std::string bytes = text;
    if (GetConsoleMode(output, &mode)) {
        bytes.clear();
        for (const char c : text)
            bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    DWORD written = 0;
    WriteFile(output, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    if (console != INVALID_HANDLE_VALUE)
        CloseHandle(console);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
    const std::vector<std::string> arguments = Arguments();
    if (const std::optional<std::string> info = pelmora::ProgramInfoText(arguments)) {
        PrintInfo(*info);
        return 0;
    }
    const std::optional<std::string> address =
        pelmora::StartAddress(arguments, pelmora::WorkingFolder());
    pelmora::RemoveLeftoverDownloads(
        pelmora::BesideProgram(pelmora::ExecutableFolder()));
    // A window that cannot be made (no desktop to make it on) ends the program with its
    // reason, not with the runtime's abort.
    std::optional<TForm1> made;
    try {
        made.emplace();
    } catch (const pelmora::Exception& error) {
        PrintInfo(std::string("pelmora: ") + error.what() + "\n", STD_ERROR_HANDLE);
        MessageBoxW(nullptr, pelmora::Wide(error.what()).c_str(), L"Pelmora",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    TForm1& window = *made;
    window.Show(show);
    if (address)
        window.OpenAtStart(*address);
    return pelmora::RunMessageLoop(
        [&window](MSG& message) { return window.PreTranslate(message); });
}
