// pelmora-loadsave-timer FILE [ROUNDS]: the best time of loading the file with LoadFromFile and
// of saving it indented to memory, in milliseconds, over ROUNDS rounds (default 5). Built for
// Linux and Windows alike, so that the two builds are measured on the same bytes.
#include "platform/ProgramStart.h"
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    pelmora::UseBinaryStandardStreams();
    const std::vector<std::string> args = pelmora::ProgramArguments(argc, argv);
    if (args.size() < 2 || args.size() > 3) {
        std::fputs("usage: pelmora-loadsave-timer FILE [ROUNDS]\n", stderr);
        return 2;
    }
    const int rounds = args.size() == 3 ? std::max(1, std::stoi(args[2])) : 5;
    try {
        double load = 1e300;
        double save = 1e300;
        size_t saved = 0;
        for (int round = 0; round < rounds; ++round) {
            pelmora::TLumXMLParser parser(nullptr);
            auto start = std::chrono::steady_clock::now();
            parser.LoadFromFile(args[1]);
            load = std::min(load, MillisecondsSince(start));
            pelmora::TMemoryStream out;
            start = std::chrono::steady_clock::now();
            parser.SaveToStream(out, false);
            save = std::min(save, MillisecondsSince(start));
            saved = out.Bytes().size();
        }
        std::printf("load %.1f ms\tsave %.1f ms\tsaved %zu bytes\n", load, save, saved);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pelmora-loadsave-timer: %s\n", error.what());
        return 1;
    }
    return 0;
}
