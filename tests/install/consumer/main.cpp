// Loads a small feed from memory through the installed engine, checks what it built and what
// it writes back, and prints the titles; exits 1 on any difference.
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace pelmora;

// The escaped ampersand tests both directions: it must read as a plain one after loading and be
// escaped again after saving.
constexpr std::string_view kFeed =
    "<?xml version=\"1.0\"?>\n"
    "<rss version=\"2.0\"><channel><title>Feed</title>"
    "<item><title>One &amp; two</title></item>"
    "<item><title>Three</title></item></channel></rss>\n";

// Hands the condition back so that callers can combine checks; complaints go to standard error,
// apart from the titles.
bool Expect(bool condition, std::string_view what)
{
    if (!condition)
        std::cerr << "consumer: wrong " << what << "\n";
    return condition;
}

// Returns early on a wrong root or channel, because the later steps index into them. The channel's
// three children are its own title and two items.
bool CheckTree(TLumXMLParser& parser)
{
    TXMLItem* rss = parser.Root();
    if (!Expect(rss->Name() == "rss" && rss->Count() == 1, "root"))
        return false;
    TXMLItem* channel = rss->Items(0);
    if (!Expect(channel->Name() == "channel" && channel->Count() == 3, "channel"))
        return false;
    bool ok = Expect(channel->Items(1)->Items(0)->Text() == "One & two", "first title");
    // Expect stands before ok so that the second title is checked even when the first was wrong.
    ok = Expect(channel->Items(2)->Items(0)->Text() == "Three", "second title") && ok;
    // Starts at 1 to pass over the channel's own title.
    for (int i = 1; i < channel->Count(); ++i)
        std::cout << "title\t" << channel->Items(i)->Items(0)->Text() << "\n";
    return ok;
}

bool CheckSaved(TLumXMLParser& parser)
{
    TMemoryStream saved;
    parser.SaveToStream(saved, false);
    return Expect(saved.Bytes().find("One &amp; two") != std::string::npos, "saved text");
}

} // namespace

// A failed tree check skips the save check; an exception also ends in exit code 1.
int main()
{
    try {
        TLumXMLParser parser(nullptr);
        TMemoryStream input{std::string(kFeed)};
        parser.LoadFromStream(input);
        const bool ok = CheckTree(parser) && CheckSaved(parser);
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "consumer: " << error.what() << "\n";
        return 1;
    }
}
