#include "app/behaviour/ProgramInfo.h"

namespace pelmora {

const std::string kProgramUsage =
    "usage: pelmora [--] [URL]\n"
    "       pelmora --help | --version\n"
    "Opens the feed reader's window. With URL (an http, https or file address, a feed: link,\n"
    "or a local file) the window fetches and lists that feed at start.\n"
    "Keys: Enter in the address box fetches the address, Enter on a row opens its link,\n"
    "Ctrl+L or F6 goes back to the address box, Esc cancels a running fetch; a click on a\n"
    "column header sorts by it, Ctrl+0 puts back the feed's order, Ctrl+F finds rows, and\n"
    "the Menu key or Shift+F10 opens a row's menu.\n"
    "  --help     this text;  --version  the program's version\n";

const std::string kProgramVersion = "pelmora " PELMORA_VERSION "\n";

std::optional<std::string> ProgramInfoText(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "--help")
            return kProgramUsage;
        if (argument == "--version")
            return kProgramVersion;
    }
    return std::nullopt;
}

} // namespace pelmora
