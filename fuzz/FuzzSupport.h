// What the fuzz targets share: the input as bytes, loading as LoadFromFile does, comparing trees.
#pragma once

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::fuzz {

inline std::string BytesOf(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Ends the run so that libFuzzer keeps the input, after naming the property that broke.
[[noreturn]] inline void Fail(const char* property)
{
    std::fprintf(stderr, "fuzz property violated: %s\n", property);
    std::fflush(stderr);
    std::abort();
}

// Loads bytes into the root the way LoadFromFile does: through the window, and after a line
// too long for it through the whole stream. False when the load raised.
inline bool LoadLikeFile(TLumXMLParser& parser, const std::string& bytes)
{
    TMemoryStream stream(bytes);
    try {
        try {
            parser.LoadFromStream(stream);
        } catch (const EParserError&) {
            stream.SetPosition(0);
            parser.Root()->LoadWholeStream(stream);
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Names, texts, attribute lines and the number of children of two items.
inline bool SameItem(const TXMLItem& a, const TXMLItem& b)
{
    return a.Name() == b.Name() && a.Text() == b.Text() &&
           a.Attributes().Lines() == b.Attributes().Lines() && a.Count() == b.Count();
}

// Two whole trees, item by item; without recursion, since a tree may be nested very deeply.
inline bool SameTree(const TXMLItem& a, const TXMLItem& b)
{
    std::vector<std::pair<const TXMLItem*, const TXMLItem*>> work{{&a, &b}};
    while (!work.empty()) {
        const auto [x, y] = work.back();
        work.pop_back();
        if (!SameItem(*x, *y))
            return false;
        for (int i = 0; i < x->Count(); ++i)
            work.emplace_back(x->Items(i), y->Items(i));
    }
    return true;
}

} // namespace pelmora::fuzz
