#include "platform/ProgramStart.h"

namespace pelmora {

void UseBinaryStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace pelmora
