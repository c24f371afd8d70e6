// Helpers shared by the engine's tests: temporary directories, files, tree dumps, event logs.
#pragma once

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace enginetest {

// One row of a table of text transformations: input, expected output, and a name for the case.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
    friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

using namespace std::string_literals;

// The path a UTF-8 name stands for: the engine's names are UTF-8 on every system.
inline std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// A path as the engine names it, in UTF-8.
inline std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
            const std::filesystem::path path =
                base / ("pelmora-engine-" + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(path))
                FPath = Utf8Of(path);
        }
        if (FPath.empty())
            throw std::runtime_error("no temporary directory under " + Utf8Of(base));
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(PathOf(FPath), ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

    // The names of the entries in the directory, sorted; symbolic links are not followed.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(PathOf(FPath)))
            names.push_back(Utf8Of(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string FPath;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines joined, each followed by CR LF: how documents are written in these tests.
inline std::string CrLfLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// One line per item in pre-order: depth, <name>, text, then " @line" per attribute line.
inline void DumpInto(const pelmora::TXMLItem& item, int depth, std::vector<std::string>& out)
{
    std::string line = std::to_string(depth) + "<" + std::string(item.Name()) + ">";
    line += item.Text();
    for (const auto& attribute : item.Attributes().Lines())
        line += " @" + attribute;
    out.push_back(line);
    for (int i = 0; i < item.Count(); ++i)
        DumpInto(*item.Items(i), depth + 1, out);
}

inline std::vector<std::string> Dump(const pelmora::TXMLItem& item)
{
    std::vector<std::string> out;
    DumpInto(item, 0, out);
    return out;
}

// A stream that accepts a limited number of bytes in all and logs the size of each write:
// a sink that runs out of room.
class LimitedStream : public pelmora::TStream {
public:
    explicit LimitedStream(int64_t limit) : FLimit(limit) {}

    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::clamp<int64_t>(int64_t(FData.size()) - FPosition, 0, count);
        std::copy_n(FData.data() + FPosition, n, static_cast<char*>(buffer));
        FPosition += n;
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        writes.push_back(count);
        const int64_t n = std::clamp<int64_t>(FLimit - FPosition, 0, count);
        if (FPosition + n > int64_t(FData.size()))
            FData.resize(size_t(FPosition + n));
        std::copy_n(static_cast<const char*>(buffer), n, FData.data() + FPosition);
        FPosition += n;
        return n;
    }
    int64_t Seek(int64_t offset, pelmora::TSeekOrigin origin) override
    {
        const int64_t base = origin == pelmora::TSeekOrigin::soBeginning ? 0
                           : origin == pelmora::TSeekOrigin::soCurrent   ? FPosition
                                                                         : int64_t(FData.size());
        FPosition = std::max<int64_t>(0, base + offset);
        return FPosition;
    }

    const std::string& Bytes() const { return FData; }
    std::vector<int64_t> writes;

private:
    std::string FData;
    int64_t FPosition = 0;
    int64_t FLimit;
};

// Records the component's events by name, checking that each comes from the component.
struct EventLog {
    std::vector<std::string> events;

    void Attach(pelmora::TLumXMLParser& parser)
    {
        pelmora::TObject* self = &parser;
        auto note = [this, self](pelmora::TObject* sender, const char* name) {
            EXPECT_EQ(sender, self) << name;
            events.push_back(name);
        };
        parser.SetBeforeLoad([note](pelmora::TObject* s, bool& allow) {
            EXPECT_TRUE(allow);
            note(s, "BeforeLoad");
        });
        parser.SetOnLoaded([note](pelmora::TObject* s) { note(s, "OnLoaded"); });
        parser.SetBeforeSave([note](pelmora::TObject* s, bool& allow) {
            EXPECT_TRUE(allow);
            note(s, "BeforeSave");
        });
        parser.SetOnSaved([note](pelmora::TObject* s) { note(s, "OnSaved"); });
        parser.SetBeforeClear([note](pelmora::TObject* s, bool& allow) {
            EXPECT_TRUE(allow);
            note(s, "BeforeClear");
        });
        parser.SetOnCleared([note](pelmora::TObject* s) { note(s, "OnCleared"); });
        parser.SetXMLItemChanged([note](pelmora::TObject* s, pelmora::TXMLItem*) {
            note(s, "XMLItemChanged");
        });
    }
};

// The message of the exception of type E that action raises; fails the test when none comes.
template <class E>
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& error) {
        return error.what();
    }
    ADD_FAILURE() << "no exception was raised";
    return {};
}

} // namespace enginetest
