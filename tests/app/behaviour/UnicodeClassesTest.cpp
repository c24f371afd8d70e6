// The link rule's generated character classes: a few code points whose class is known, and,
// where the Unicode data files are installed, every code point against those files.
#include "app/behaviour/LinkRule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace pelmora {
namespace {

struct TClassCase {
    const char* Name;
    char32_t CodePoint;
    bool Format;
    bool Ignorable;
};

void PrintTo(const TClassCase& known, std::ostream* out)
{
    *out << known.Name;
}

class KnownCodePointTest : public ::testing::TestWithParam<TClassCase> {};

TEST_P(KnownCodePointTest, HasItsClasses)
{
    const TClassCase& known = GetParam();
    EXPECT_EQ(IsFormatCharacter(known.CodePoint), known.Format);
    EXPECT_EQ(IsDefaultIgnorable(known.CodePoint), known.Ignorable);
    EXPECT_EQ(IsShownAsCodePoint(known.CodePoint), known.Format || known.Ignorable);
}

INSTANTIATE_TEST_SUITE_P(
    CodePoints, KnownCodePointTest,
    ::testing::Values(TClassCase{"HangulFiller", 0x3164, false, true},
                      TClassCase{"HangulChoseongFiller", 0x115F, false, true},
                      TClassCase{"HangulJungseongFiller", 0x1160, false, true},
                      TClassCase{"HalfwidthHangulFiller", 0xFFA0, false, true},
                      TClassCase{"CombiningGraphemeJoiner", 0x034F, false, true},
                      TClassCase{"KhmerInherentVowel", 0x17B4, false, true},
                      TClassCase{"MongolianFreeVariationSelectorFour", 0x180F, false, true},
                      TClassCase{"VariationSelectorOne", 0xFE00, false, true},
                      TClassCase{"VariationSelectorSixteen", 0xFE0F, false, true},
                      TClassCase{"VariationSelectorSeventeen", 0xE0100, false, true},
                      TClassCase{"ReservedBetweenTheIsolates", 0x2065, false, true},
                      TClassCase{"ReservedBeforeTheAnnotations", 0xFFF0, false, true},
                      TClassCase{"ReservedLastIgnorable", 0xE0FFF, false, true},
                      TClassCase{"LanguageTag", 0xE0001, true, true},
                      TClassCase{"CancelTag", 0xE007F, true, true},
                      TClassCase{"ZeroWidthSpace", 0x200B, true, true},
                      TClassCase{"RightToLeftOverride", 0x202E, true, true},
                      TClassCase{"LeftToRightIsolate", 0x2066, true, true},
                      TClassCase{"SoftHyphen", 0x00AD, true, true},
                      TClassCase{"ByteOrderMark", 0xFEFF, true, true},
                      // Format characters that are drawn, so not ignorable.
                      TClassCase{"ArabicNumberSign", 0x0600, true, false},
                      TClassCase{"InterlinearAnnotationAnchor", 0xFFF9, true, false},
                      TClassCase{"HieroglyphJoinerOfUnicode15", 0x1343F, true, false},
                      TClassCase{"LetterA", 0x0041, false, false},
                      TClassCase{"NoBreakSpace", 0x00A0, false, false},
                      TClassCase{"SuperscriptZero", 0x2070, false, false},
                      TClassCase{"PastTheIgnorables", 0xE1000, false, false},
                      TClassCase{"LastCodePoint", 0x10FFFF, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// One data file's lines "XXXX[..YYYY] ; Value": the code points of each value asked for.
class TUnicodeDataFile {
public:
    explicit TUnicodeDataFile(const std::string& path) : FStream(path) {}
    bool Found() const { return FStream.is_open(); }

    // The version the first line names ("# DerivedCoreProperties-15.0.0.txt").
    std::string Version()
    {
        std::string first;
        std::getline(FStream, first);
        const size_t end = first.rfind(".txt");
        const size_t dash = end == std::string::npos ? end : first.rfind('-', end);
        if (dash == std::string::npos)
            return {};
        const std::string version = first.substr(dash + 1, end - dash - 1);
        const bool plain = !version.empty()
                           && version.find_first_not_of("0123456789.") == std::string::npos;
        return plain ? version : std::string();
    }

    // Marks in set[c] each code point whose value is one of values.
    void Mark(const std::set<std::string>& values, std::vector<bool>& set)
    {
        for (std::string text; std::getline(FStream, text);) {
            unsigned long first = 0, last = 0;
            std::string value;
            if (!ParseLine(text, first, last, value) || !values.count(value))
                continue;
            for (unsigned long c = first; c <= last && c < set.size(); ++c)
                set[c] = true;
        }
    }

private:
    // "XXXX[..YYYY] ; Value  # comment": false for comments, blank lines and anything else.
    static bool ParseLine(const std::string& text, unsigned long& first, unsigned long& last,
                          std::string& value)
    {
        const auto hexEnd = [&](size_t at) {
            return text.find_first_not_of("0123456789ABCDEF", at);
        };
        size_t at = hexEnd(0);
        if (at == 0 || at == std::string::npos)
            return false;
        first = last = std::stoul(text.substr(0, at), nullptr, 16);
        if (text.compare(at, 2, "..") == 0) {
            const size_t end = hexEnd(at + 2);
            if (end == at + 2 || end == std::string::npos)
                return false;
            last = std::stoul(text.substr(at + 2, end - at - 2), nullptr, 16);
            at = end;
        }
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos || text[at] != ';')
            return false;
        at = text.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos)
            return false;
        size_t end = at;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end]))
                                     || text[end] == '_'))
            ++end;
        value = text.substr(at, end - at);
        return !value.empty();
    }

    std::ifstream FStream;
};

std::string CodePointName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
    return name;
}

constexpr size_t kCodePoints = 0x110000;

TEST(UnicodeClassesTest, EveryCodePointAsTheInstalledDataFilesSay)
{
    const std::string folder = PELMORA_UNICODE_DATA_DIR;
    TUnicodeDataFile core(folder + "/DerivedCoreProperties.txt");
    TUnicodeDataFile categories(folder + "/extracted/DerivedGeneralCategory.txt");
    if (!core.Found() || !categories.Found())
        GTEST_SKIP() << "no Unicode data files in " << folder << " (Debian: unicode-data)";
    const std::string version = core.Version();
    ASSERT_EQ(categories.Version(), version);
    std::vector<bool> ignorable(kCodePoints), format(kCodePoints), controlOrBlank(kCodePoints);
    core.Mark({"Default_Ignorable_Code_Point"}, ignorable);
    // Cf apart, then Cc with the separators from a second reading.
    categories.Mark({"Cf"}, format);
    TUnicodeDataFile again(folder + "/extracted/DerivedGeneralCategory.txt");
    again.Mark({"Cc", "Zs", "Zl", "Zp"}, controlOrBlank);

    const std::string regenerate = " (tables of Unicode " + std::string(UnicodeClassesVersion())
                                   + ", data files of " + version
                                   + ": run scripts/gen-unicode-classes.py)";
    size_t formats = 0, ignorables = 0;
    for (char32_t c = 0; c < kCodePoints; ++c) {
        formats += format[c];
        ignorables += ignorable[c];
        ASSERT_EQ(IsFormatCharacter(c), format[c]) << CodePointName(c) << regenerate;
        ASSERT_EQ(IsDefaultIgnorable(c), ignorable[c]) << CodePointName(c) << regenerate;
        ASSERT_EQ(IsControlOrBlank(c), controlOrBlank[c]) << CodePointName(c) << regenerate;
    }
    // The files were read, not merely opened.
    EXPECT_GT(formats, 150u);
    EXPECT_GT(ignorables, 4000u);
}

} // namespace
} // namespace pelmora
