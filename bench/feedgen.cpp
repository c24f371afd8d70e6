// pelmora-feedgen: writes the benchmark's documents; the same seed always gives the same bytes.
#include "bench/FeedGen.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

using namespace pelmora::bench;

namespace {

void PrintUsage()
{
    std::fputs(
        "usage: pelmora-feedgen all DIR\n"
        "       pelmora-feedgen feed OUT [--format rss2|rss1] (--bytes N | --items N)\n"
        "                       [--eol crlf|lf] [--layout indented|oneline] [--seed S]\n"
        "       pelmora-feedgen scale SHAPE UNITS OUT\n"
        "SHAPE: attributes text-pieces entity-pieces long-text long-comment long-tag siblings\n"
        "       deep\n",
        stderr);
}

int WriteAll(const std::string& directory)
{
    std::vector<TDataFile> files = FeedDataFiles();
    for (const TDataFile& file : ScaleDataFiles())
        files.push_back(file);
    for (const TDataFile& file : files) {
        const uint64_t bytes = WriteDataFile(directory, file);
        std::printf("%-40s %12llu bytes\n", file.Name.c_str(),
                    static_cast<unsigned long long>(bytes));
    }
    return 0;
}

int WriteOneFeed(const std::vector<std::string_view>& args)
{
    TFeedOptions options;
    uint64_t bytes = 0;
    int64_t items = 0;
    for (size_t i = 1; i + 1 < args.size(); i += 2) {
        const std::string_view key = args[i];
        const std::string value(args[i + 1]);
        if (key == "--format")
            options.Format = value == "rss1" ? TFeedFormat::Rss1 : TFeedFormat::Rss2;
        else if (key == "--bytes")
            bytes = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "--items")
            items = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "--eol")
            options.CrLf = value != "lf";
        else if (key == "--layout")
            options.Indented = value != "oneline";
        else if (key == "--seed")
            options.Seed = std::strtoull(value.c_str(), nullptr, 10);
        else
            return PrintUsage(), 2;
    }
    if ((bytes == 0) == (items == 0) || args.size() % 2 != 1)
        return PrintUsage(), 2;
    if (items == 0)
        items = TFeedWriter(options).ItemsForSize(bytes);
    const uint64_t written = WriteFeedFile(std::string(args[0]), options, items);
    std::printf("%lld items, %llu bytes\n", static_cast<long long>(items),
                static_cast<unsigned long long>(written));
    return 0;
}

int WriteOneScale(const std::vector<std::string_view>& args)
{
    for (TScaleShape shape : AllScaleShapes()) {
        if (ScaleShapeName(shape) != args[0])
            continue;
        TDataFile file;
        file.IsFeed = false;
        file.Shape = shape;
        file.Units = std::strtoll(std::string(args[1]).c_str(), nullptr, 10);
        const std::string out(args[2]);
        const auto slash = out.rfind('/');
        file.Name = slash == std::string::npos ? out : out.substr(slash + 1);
        const uint64_t bytes =
            WriteDataFile(slash == std::string::npos ? "." : out.substr(0, slash), file);
        std::printf("%llu bytes\n", static_cast<unsigned long long>(bytes));
        return 0;
    }
    return PrintUsage(), 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "all")
            return WriteAll(std::string(args[1]));
        if (args.size() >= 2 && args[0] == "feed")
            return WriteOneFeed({args.begin() + 1, args.end()});
        if (args.size() == 4 && args[0] == "scale")
            return WriteOneScale({args.begin() + 1, args.end()});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pelmora-feedgen: %s\n", error.what());
        return 1;
    }
    PrintUsage();
    return 2;
}
