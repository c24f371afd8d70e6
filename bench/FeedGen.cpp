#include "bench/FeedGen.h"

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace pelmora::bench {

namespace {

// SplitMix64: a tiny generator whose output is the same on every platform and compiler.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : FState(seed) {}
    uint64_t Next()
    {
        uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [low, high].
    int Between(int low, int high) { return low + int(Next() % uint64_t(high - low + 1)); }

private:
    uint64_t FState;
};

// Each item draws from its own stream, so neighbouring items do not repeat each other.
TRandom ItemRandom(uint64_t seed, int64_t index)
{
    TRandom mixer(seed);
    TRandom item(mixer.Next() ^ uint64_t(index));
    return TRandom(item.Next());
}

// A mix of plain and accented (UTF-8) words, as a Czech news feed has them.
constexpr std::array<std::string_view, 48> kWords = {
    "zprávy", "město", "počasí", "vláda", "škola", "trh", "cena", "koruna",
    "banka", "sport", "kultura", "Praha", "Brno", "řeka", "most", "doprava",
    "energie", "výstava", "divadlo", "hudba", "kniha", "film", "soud", "zákon",
    "volby", "obec", "kraj", "nemocnice", "lékař", "studenti", "firma", "výroba",
    "export", "inflace", "úroky", "byty", "nájem", "silnice", "vlak", "letiště",
    "report", "update", "market", "news", "weather", "data", "science", "policy",
};
constexpr std::array<std::string_view, 8> kCategories = {
    "Domácí", "Zahraničí", "Ekonomika", "Sport", "Kultura", "Věda", "Regiony", "Názory",
};
constexpr std::array<std::string_view, 7> kWeekdays = {"Thu", "Fri", "Sat", "Sun",
                                                       "Mon", "Tue", "Wed"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr",
                                                      "May", "Jun", "Jul", "Aug",
                                                      "Sep", "Oct", "Nov", "Dec"};

void AppendWords(std::string& out, TRandom& random, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ' ';
        out += kWords[random.Next() % kWords.size()];
    }
}

void AppendNumber(std::string& out, int64_t value, int width = 0)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%0*lld", width, static_cast<long long>(value));
    out += digits;
}

struct TCivilTime {
    int64_t Year;
    int Month, Day, Hour, Minute, Second, Weekday;
};

// Days-from-epoch to a calendar date (the proleptic Gregorian calendar).
TCivilTime CivilTime(int64_t unixSeconds)
{
    const int64_t days = unixSeconds / 86400;
    const int64_t secondsOfDay = unixSeconds % 86400;
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day, int(secondsOfDay / 3600),
            int(secondsOfDay / 60 % 60), int(secondsOfDay % 60), int(days % 7)};
}

int64_t ItemTime(int64_t index) { return 1717236000 - index * 613; }

void AppendRfc822Date(std::string& out, int64_t unixSeconds)
{
    const TCivilTime t = CivilTime(unixSeconds);
    out += kWeekdays[size_t(t.Weekday)];
    out += ", ";
    AppendNumber(out, t.Day, 2);
    out += ' ';
    out += kMonths[size_t(t.Month - 1)];
    out += ' ';
    AppendNumber(out, t.Year);
    out += ' ';
    AppendNumber(out, t.Hour, 2);
    out += ':';
    AppendNumber(out, t.Minute, 2);
    out += ':';
    AppendNumber(out, t.Second, 2);
    out += " +0000";
}

void AppendIsoDate(std::string& out, int64_t unixSeconds)
{
    const TCivilTime t = CivilTime(unixSeconds);
    AppendNumber(out, t.Year);
    out += '-';
    AppendNumber(out, t.Month, 2);
    out += '-';
    AppendNumber(out, t.Day, 2);
    out += 'T';
    AppendNumber(out, t.Hour, 2);
    out += ':';
    AppendNumber(out, t.Minute, 2);
    out += ':';
    AppendNumber(out, t.Second, 2);
    out += 'Z';
}

void AppendArticleLink(std::string& out, int64_t index)
{
    out += "https://zpravy.example.cz/clanky/";
    AppendNumber(out, 100000 + index);
    out += "-zprava";
}

// An HTML fragment, escaped as feeds carry it: paragraphs, a link, an image, ampersands.
std::string EscapedHtmlDescription(TRandom& random, int64_t index)
{
    std::string html;
    const int paragraphs = random.Between(2, 4);
    for (int p = 0; p < paragraphs; ++p) {
        html += "&lt;p&gt;";
        AppendWords(html, random, random.Between(8, 20));
        if (random.Next() % 3 == 0) {
            html += " &amp; ";
            AppendWords(html, random, random.Between(2, 6));
        }
        if (p == 0) {
            html += " &lt;a href=&quot;";
            AppendArticleLink(html, index);
            html += "?utm=rss&amp;ref=feed&quot;&gt;";
            AppendWords(html, random, 2);
            html += "&lt;/a&gt;";
        }
        html += ".&lt;/p&gt;";
    }
    if (random.Next() % 2 == 0) {
        html += "&lt;img src=&quot;https://img.example.cz/";
        AppendNumber(html, index);
        html += ".jpg&quot; alt=&quot;&quot; /&gt;";
    }
    return html;
}

std::string Title(TRandom& random, int64_t index)
{
    std::string title = "Zpráva ";
    AppendNumber(title, index + 1);
    title += ": ";
    AppendWords(title, random, random.Between(3, 9));
    if (random.Next() % 5 == 0)
        title += " &amp; další";
    return title;
}

} // namespace

void TFeedWriter::AppendLine(std::string& out, int depth, std::string_view text) const
{
    if (FOptions.Indented)
        out.append(size_t(2 * depth), ' ');
    out += text;
    if (FOptions.Indented)
        out += FOptions.CrLf ? "\r\n" : "\n";
}

void TFeedWriter::AppendElement(std::string& out, int depth, std::string_view name,
                                std::string_view text) const
{
    std::string line;
    line.reserve(name.size() * 2 + text.size() + 5);
    line += '<';
    line += name;
    line += '>';
    line += text;
    line += "</";
    line += name.substr(0, name.find(' '));
    line += '>';
    AppendLine(out, depth, line);
}

void TFeedWriter::AppendHead(std::string& out, int64_t itemCount) const
{
    const std::string eol = FOptions.CrLf ? "\r\n" : "\n";
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (FOptions.Indented)
        out += eol;
    if (FOptions.Format == TFeedFormat::Rss2) {
        AppendLine(out, 0, "<rss version=\"2.0\">");
        AppendLine(out, 1, "<channel>");
        AppendElement(out, 2, "title", "Zprávy &amp; události");
        AppendElement(out, 2, "link", "https://zpravy.example.cz/");
        AppendElement(out, 2, "description", "Generated feed for measuring the loader");
        AppendElement(out, 2, "language", "cs");
        AppendElement(out, 2, "lastBuildDate", "Sat, 01 Jun 2024 10:00:00 +0000");
        return;
    }
    AppendLine(out, 0,
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
               "xmlns=\"http://purl.org/rss/1.0/\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
    AppendLine(out, 1, "<channel rdf:about=\"https://zpravy.example.cz/\">");
    AppendElement(out, 2, "title", "Zprávy &amp; události");
    AppendElement(out, 2, "link", "https://zpravy.example.cz/");
    AppendElement(out, 2, "description", "Generated feed for measuring the loader");
    AppendLine(out, 2, "<items>");
    AppendLine(out, 3, "<rdf:Seq>");
    std::string entry;
    for (int64_t i = 0; i < itemCount; ++i) {
        entry = "<rdf:li rdf:resource=\"";
        AppendArticleLink(entry, i);
        entry += "\"/>";
        AppendLine(out, 4, entry);
    }
    AppendLine(out, 3, "</rdf:Seq>");
    AppendLine(out, 2, "</items>");
    AppendLine(out, 1, "</channel>");
}

void TFeedWriter::AppendItem(std::string& out, int64_t index) const
{
    if (FOptions.Format == TFeedFormat::Rss2)
        AppendRss2Item(out, index);
    else
        AppendRss1Item(out, index);
}

void TFeedWriter::AppendRss2Item(std::string& out, int64_t index) const
{
    TRandom random = ItemRandom(FOptions.Seed, index);
    AppendLine(out, 2, "<item>");
    AppendElement(out, 3, "title", Title(random, index));
    std::string link;
    AppendArticleLink(link, index);
    AppendElement(out, 3, "link", link);
    AppendElement(out, 3, "description", EscapedHtmlDescription(random, index));
    std::string date;
    AppendRfc822Date(date, ItemTime(index));
    AppendElement(out, 3, "pubDate", date);
    std::string guid = "urn:zpravy:";
    AppendNumber(guid, int64_t(FOptions.Seed));
    guid += ':';
    AppendNumber(guid, index);
    AppendElement(out, 3, "guid isPermaLink=\"false\"", guid);
    const int categories = random.Between(1, 3);
    for (int c = 0; c < categories; ++c)
        AppendElement(out, 3, "category", kCategories[random.Next() % kCategories.size()]);
    AppendLine(out, 2, "</item>");
}

void TFeedWriter::AppendRss1Item(std::string& out, int64_t index) const
{
    TRandom random = ItemRandom(FOptions.Seed, index);
    std::string link;
    AppendArticleLink(link, index);
    AppendLine(out, 1, "<item rdf:about=\"" + link + "\">");
    AppendElement(out, 2, "title", Title(random, index));
    AppendElement(out, 2, "link", link);
    AppendElement(out, 2, "description", EscapedHtmlDescription(random, index));
    std::string date;
    AppendIsoDate(date, ItemTime(index));
    AppendElement(out, 2, "dc:date", date);
    const int categories = random.Between(1, 3);
    for (int c = 0; c < categories; ++c)
        AppendElement(out, 2, "dc:subject", kCategories[random.Next() % kCategories.size()]);
    AppendLine(out, 1, "</item>");
}

void TFeedWriter::AppendTail(std::string& out) const
{
    if (FOptions.Format == TFeedFormat::Rss2) {
        AppendLine(out, 1, "</channel>");
        AppendLine(out, 0, "</rss>");
    } else {
        AppendLine(out, 0, "</rdf:RDF>");
    }
}

int64_t TFeedWriter::ItemsForSize(uint64_t maxBytes) const
{
    std::string scratch;
    AppendHead(scratch, 0);
    AppendTail(scratch);
    uint64_t total = scratch.size();
    // What the RSS 1.0 head grows by per item: one address line.
    const uint64_t perItemHead =
        FOptions.Format == TFeedFormat::Rss1
            ? [this] {
                  std::string one, none;
                  AppendHead(one, 1);
                  AppendHead(none, 0);
                  return uint64_t(one.size() - none.size());
              }()
            : 0;
    int64_t count = 0;
    for (;; ++count) {
        scratch.clear();
        AppendItem(scratch, count);
        // Addresses of later items are longer by at most a digit; the bound stays safe.
        const uint64_t grown = total + scratch.size() + perItemHead + 1;
        if (grown > maxBytes && count > 0)
            break;
        total = grown;
    }
    return count;
}

namespace {

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

TFile CreateFile(const std::string& fileName)
{
    TFile file(std::fopen(fileName.c_str(), "wb"));
    if (!file)
        throw std::runtime_error("cannot create " + fileName);
    return file;
}

void WriteAll(std::FILE* file, const std::string& bytes, const std::string& fileName)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        throw std::runtime_error("cannot write " + fileName);
}

} // namespace

uint64_t WriteFeedFile(const std::string& fileName, const TFeedOptions& options,
                       int64_t itemCount)
{
    const TFeedWriter writer(options);
    TFile file = CreateFile(fileName);
    std::string chunk;
    writer.AppendHead(chunk, itemCount);
    uint64_t total = 0;
    constexpr size_t kChunkBytes = 1 << 20;
    for (int64_t i = 0; i < itemCount; ++i) {
        writer.AppendItem(chunk, i);
        if (chunk.size() >= kChunkBytes) {
            WriteAll(file.get(), chunk, fileName);
            total += chunk.size();
            chunk.clear();
        }
    }
    writer.AppendTail(chunk);
    WriteAll(file.get(), chunk, fileName);
    total += chunk.size();
    if (std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot write " + fileName);
    return total;
}

std::string_view ScaleShapeName(TScaleShape shape)
{
    switch (shape) {
    case TScaleShape::Attributes: return "attributes";
    case TScaleShape::TextPieces: return "text-pieces";
    case TScaleShape::EntityPieces: return "entity-pieces";
    case TScaleShape::LongText: return "long-text";
    case TScaleShape::LongComment: return "long-comment";
    case TScaleShape::LongTag: return "long-tag";
    case TScaleShape::Siblings: return "siblings";
    case TScaleShape::Deep: return "deep";
    case TScaleShape::OpenQuotes: return "open-quotes";
    case TScaleShape::OpenComments: return "open-comments";
    case TScaleShape::OpenScript: return "open-script";
    case TScaleShape::OpenStyle: return "open-style";
    case TScaleShape::NestedMarkup: return "nested-markup";
    case TScaleShape::References: return "references";
    }
    return "?";
}

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Lines of words until the body holds bytes bytes; no "<", ">", quote or dash, so the same
// filler serves inside text, a comment and a quoted attribute value.
void AppendFillerLines(std::string& out, int64_t bytes, bool withEntities)
{
    TRandom random(7);
    const size_t end = out.size() + size_t(bytes);
    std::string line;
    while (out.size() < end) {
        line = "  ";
        while (line.size() < 70) {
            line += kWords[random.Next() % kWords.size()];
            line += withEntities && random.Next() % 8 == 0 ? " &amp; " : " ";
        }
        line += "\r\n";
        out.append(line, 0, std::min(line.size(), end - out.size()));
    }
}

std::string AttributesDocument(int64_t count)
{
    std::string doc(kDeclaration);
    doc += "<r";
    for (int64_t i = 0; i < count; ++i) {
        doc += " a";
        AppendNumber(doc, i);
        doc += "=\"v";
        AppendNumber(doc, i);
        doc += i % 16 == 0 ? " &amp; w\"" : "\"";
    }
    doc += ">x</r>\r\n";
    return doc;
}

// The pieces p0 to p(count - 1), alternately closed by a comment and an empty tag.
void AppendTextPieces(std::string& doc, int64_t first, int64_t count)
{
    for (int64_t i = first; i < count; ++i) {
        doc += "p";
        AppendNumber(doc, i);
        doc += " &amp; q";
        doc += i % 2 == 0 ? "<!--c-->" : "<b/>";
        if (i % 8 == 7)
            doc += "\r\n";
    }
}

std::string TextPiecesDocument(int64_t count)
{
    std::string doc(kDeclaration);
    doc += "<r>\r\n";
    AppendTextPieces(doc, 0, count);
    doc += "\r\n</r>\r\n";
    return doc;
}

// Each join decodes the joined text once more, which peels one level off "&amp;amp;...;";
// nested as deep as there are pieces, the first line is never final while pieces join. The
// first piece then ends in a split "&am", whose "p;" opens the second piece.
std::string EntityPiecesDocument(int64_t count)
{
    std::string doc(kDeclaration);
    doc += "<r>\r\nfirst &amp;";
    for (int64_t i = 0; i < count; ++i)
        doc += "amp;";
    doc += " &am<!--c-->p; ";
    AppendTextPieces(doc, 1, count);
    doc += "\r\n</r>\r\n";
    return doc;
}

std::string LongTextDocument(int64_t bytes)
{
    std::string doc(kDeclaration);
    doc += "<r>\r\n";
    AppendFillerLines(doc, bytes, true);
    doc += "</r>\r\n";
    return doc;
}

std::string LongCommentDocument(int64_t bytes)
{
    std::string doc(kDeclaration);
    doc += "<r>\r\n<!--\r\n";
    AppendFillerLines(doc, bytes, false);
    doc += "-->\r\n<a>x</a>\r\n</r>\r\n";
    return doc;
}

std::string LongTagDocument(int64_t bytes)
{
    std::string doc(kDeclaration);
    doc += "<r>\r\n<t v=\"\r\n";
    AppendFillerLines(doc, bytes, true);
    doc += "\">x</t>\r\n</r>\r\n";
    return doc;
}

std::string SiblingsDocument(int64_t count)
{
    std::string doc(kDeclaration);
    doc += "<r>\r\n";
    for (int64_t i = 0; i < count; ++i) {
        doc += "<i>";
        AppendNumber(doc, i % 1000);
        doc += "</i>";
        if (i % 8 == 7)
            doc += "\r\n";
    }
    doc += "\r\n</r>\r\n";
    return doc;
}

std::string DeepDocument(int64_t depth)
{
    std::string doc(kDeclaration);
    for (int64_t i = 0; i < depth; ++i)
        doc += i % 16 == 15 ? "<d>\r\n" : "<d>";
    doc += "x\r\n";
    for (int64_t i = 0; i < depth; ++i)
        doc += i % 16 == 15 ? "</d>\r\n" : "</d>";
    doc += "\r\n";
    return doc;
}

// A display text of count copies of piece, then tail.
std::string RepeatedText(std::string_view piece, int64_t count, std::string_view tail)
{
    std::string text;
    text.reserve(piece.size() * size_t(count) + tail.size());
    for (int64_t i = 0; i < count; ++i)
        text += piece;
    text += tail;
    return text;
}

std::string NestedMarkupText(int64_t depth)
{
    std::string text;
    for (int64_t i = 0; i < depth; ++i)
        text += i % 2 == 0 ? "<div class=\"<p>\">" : "<b title='a>b'>";
    text += "x";
    for (int64_t i = depth; i-- > 0;)
        text += i % 2 == 0 ? "</div>" : "</b>";
    return text;
}

} // namespace

std::string ScaleDocument(TScaleShape shape, int64_t n)
{
    switch (shape) {
    case TScaleShape::Attributes: return AttributesDocument(n);
    case TScaleShape::TextPieces: return TextPiecesDocument(n);
    case TScaleShape::EntityPieces: return EntityPiecesDocument(n);
    case TScaleShape::LongText: return LongTextDocument(n);
    case TScaleShape::LongComment: return LongCommentDocument(n);
    case TScaleShape::LongTag: return LongTagDocument(n);
    case TScaleShape::Siblings: return SiblingsDocument(n);
    case TScaleShape::Deep: return DeepDocument(n);
    case TScaleShape::OpenQuotes: return RepeatedText("<a '>'", n, "'");
    case TScaleShape::OpenComments: return RepeatedText("a<!-- b -- c > ", n, "");
    case TScaleShape::OpenScript:
        return RepeatedText("<script>if (a<b) x='</scrip';</scripts>", n, "");
    case TScaleShape::OpenStyle: return RepeatedText("<style>p{x:'</styl'}</stylex>", n, "");
    case TScaleShape::NestedMarkup: return NestedMarkupText(n);
    case TScaleShape::References:
        return RepeatedText("&amp;amp;&#38;lt;&#x26;#60;&CounterClockwiseContourIntegral;"
                            "&notin&#99999999;&#0000065;&nosuchname;&nLt;& ",
                            n, "");
    }
    return {};
}

std::vector<TScaleShape> AllScaleShapes()
{
    return {TScaleShape::Attributes,   TScaleShape::TextPieces,   TScaleShape::EntityPieces,
            TScaleShape::LongText,     TScaleShape::LongComment,  TScaleShape::LongTag,
            TScaleShape::Siblings,     TScaleShape::Deep,         TScaleShape::OpenQuotes,
            TScaleShape::OpenComments, TScaleShape::OpenScript,   TScaleShape::OpenStyle,
            TScaleShape::NestedMarkup, TScaleShape::References};
}

int64_t ScaleBaseUnits(TScaleShape shape)
{
    switch (shape) {
    case TScaleShape::Attributes: return 25'000;
    case TScaleShape::TextPieces:
    case TScaleShape::EntityPieces: return 12'500;
    case TScaleShape::LongText:
    case TScaleShape::LongComment:
    case TScaleShape::LongTag: return 1'000'000;
    case TScaleShape::Siblings:
    case TScaleShape::Deep: return 62'500;
    case TScaleShape::OpenQuotes:
    case TScaleShape::OpenComments:
    case TScaleShape::OpenScript:
    case TScaleShape::OpenStyle:
    case TScaleShape::References: return 25'000;
    case TScaleShape::NestedMarkup: return 12'500;
    }
    return 0;
}

std::string ScaleFileName(TScaleShape shape, int64_t units)
{
    std::string name = "scale-";
    name += ScaleShapeName(shape);
    name += '-';
    AppendNumber(name, units);
    name += ".xml";
    return name;
}

namespace {

TDataFile Feed(std::string name, TFeedFormat format, bool crLf, bool indented, uint64_t bytes,
               int64_t items = 0)
{
    TDataFile file;
    file.Name = std::move(name);
    file.Feed = {format, crLf, indented, 20240601};
    file.Bytes = bytes;
    file.Items = items;
    return file;
}

} // namespace

std::vector<TDataFile> FeedDataFiles()
{
    using enum TFeedFormat;
    return {
        Feed("rss2-1MB-crlf-indented.xml", Rss2, true, true, 1'000'000),
        Feed("rss2-10MB-crlf-indented.xml", Rss2, true, true, 10'000'000),
        Feed("rss2-10MB-lf-indented.xml", Rss2, false, true, 10'000'000),
        Feed("rss2-10MB-oneline.xml", Rss2, false, false, 10'000'000),
        Feed(kOneLineReloadFile, Rss2, false, false, 390'000),
        Feed("rss1-10MB-crlf-indented.xml", Rss1, true, true, 10'000'000),
        Feed("rss2-100MB-crlf-indented.xml", Rss2, true, true, 100'000'000),
        Feed("rss2-50MB-crlf-indented.xml", Rss2, true, true, 50'000'000),
        Feed("rss2-1-items.xml", Rss2, true, true, 0, 1),
        Feed("rss2-100000-items.xml", Rss2, true, true, 0, 100'000),
        Feed("rss2-10000-items.xml", Rss2, true, true, 0, 10'000),
        Feed("rss1-100000-items.xml", Rss1, true, true, 0, 100'000),
    };
}

std::vector<TDataFile> ScaleDataFiles()
{
    std::vector<TDataFile> files;
    for (TScaleShape shape : AllScaleShapes()) {
        for (int64_t factor : {1, 16}) {
            TDataFile file;
            file.IsFeed = false;
            file.Shape = shape;
            file.Units = ScaleBaseUnits(shape) * factor;
            file.Name = ScaleFileName(shape, file.Units);
            files.push_back(file);
        }
    }
    return files;
}

uint64_t WriteDataFile(const std::string& directory, const TDataFile& file)
{
    const std::string path = directory + "/" + file.Name;
    if (file.IsFeed) {
        const int64_t items =
            file.Items > 0 ? file.Items : TFeedWriter(file.Feed).ItemsForSize(file.Bytes);
        return WriteFeedFile(path, file.Feed, items);
    }
    const std::string doc = ScaleDocument(file.Shape, file.Units);
    TFile out = CreateFile(path);
    WriteAll(out.get(), doc, path);
    if (std::fclose(out.release()) != 0)
        throw std::runtime_error("cannot write " + path);
    return doc.size();
}

} // namespace pelmora::bench
