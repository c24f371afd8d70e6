#include "platform/ProgramStart.h"

#include "platform/windows/WideText.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include <windows.h>
#include <shellapi.h>

namespace pelmora {

void UseBinaryStandardStreams()
{
    for (FILE* stream : {stdin, stdout, stderr})
        if (const int descriptor = ::_fileno(stream); descriptor >= 0)
            ::_setmode(descriptor, _O_BINARY);
    // The texts are UTF-8; a console shows them right only in its UTF-8 code page.
    DWORD mode = 0;
    if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
        ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode))
        ::SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(windows::Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

} // namespace pelmora
