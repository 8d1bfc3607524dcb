// The rule for material and texture names from scripts, and the UTF-8
// conversion that text drawing uses.
#include <gtest/gtest.h>

#include <string>

#include "lualibs/MaterialPathRule.h"
#include "tier1/strtools.h"

// A leading "../" is accepted when data/, gamemodes/ or screenshots/ follows, and a further climb
// after that is refused. Separators are normalised before judging: "..//data//x.png" counts as
// "../data/x.png", and backslashes give the same verdicts as slashes.
TEST(MaterialPathRule, JudgesNamesByFolder)
{
    const std::string longTail(240, 'a');
    const struct
    {
        std::string name;
        bool allowed;
    } cases[] = {
        {"vgui/white", true},
        {"", true},
        {"models/props/crate.vmt", true},
        {"../data/maps/thumb.png", true},
        {"../gamemodes/sandbox/logo.png", true},
        {"../screenshots/shot.jpg", true},
        {"../data/../cfg/config.cfg", false},
        {"../data/x/../../y", false},
        {"../cfg/config.cfg", false},
        {"../lua/menu.lua", false},
        {"../Data/x.png", false},               // prefixes are case-sensitive
        {"c:/windows/x.png", false},
        {"vgui/a:b", false},
        {"/etc/passwd", false},
        {" vgui/white", false},
        {"./vgui/white", false},
        {"vgui/./white", false},
        {"..", true},                           // no "./" in it
        {"..\\data\\x.png", true},              // backslashes are slashes
        {"..\\cfg\\x.png", false},
        {"..//data//x.png", true},              // doubled slashes count once
        {"../data//..//x", false},
        {"..\\data\\..\\..\\x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMaterialPathAllowed(c.name.c_str()), c.allowed) << '"' << c.name << '"';
    // Null is refused, although the empty name in the table is allowed.
    EXPECT_FALSE(IsMaterialPathAllowed(nullptr));
}

TEST(MaterialPathRule, JudgesTheWholeOfALongName)
{
    // The climb sits beyond the 259 characters the engine's copy would hold.
    const std::string prefix = "../data/";
    // Pads the 8-character prefix with 251 letters to reach exactly 259.
    std::string name = prefix + std::string(259 - prefix.size(), 'a');
    ASSERT_EQ(name.size(), 259u);
    EXPECT_TRUE(IsMaterialPathAllowed(name.c_str()));
    // The first 259 characters equal the name just accepted, so a check that looked no further
    // would let this through.
    EXPECT_FALSE(IsMaterialPathAllowed((name + "/../../cfg/x").c_str()));
    // No climb here: 260 characters are refused for length alone, while 259 pass.
    EXPECT_FALSE(IsMaterialPathAllowed(std::string(260, 'a').c_str()));
    EXPECT_TRUE(IsMaterialPathAllowed(std::string(259, 'a').c_str()));
}

// The size argument counts bytes, not characters, and includes the terminator: three wide
// characters of room hold "ab". Malformed input yields one U+FFFD per bad byte in the overlong and
// surrogate cases, two and three in turn.
TEST(Utf8ToUnicode, ConvertsWithinTheBufferInBytes)
{
    wchar_t out[8];
    const struct
    {
        const char* in;
        int bytes;
        std::wstring want;
    } cases[] = {
        {"abc", sizeof(out), L"abc"},
        {"\xC3\xA9t\xC3\xA9", sizeof(out), L"\u00E9t\u00E9"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", sizeof(out), L"\u20AC\U0001F600"},
        {"a\xFFz", sizeof(out), L"a\uFFFDz"},                 // a stray byte
        {"\xC3", sizeof(out), L"\uFFFD"},                      // cut short
        {"\xC0\xAF", sizeof(out), L"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", sizeof(out), L"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"abcdefghij", sizeof(out), L"abcdefg"},               // 7 and the terminator
        {"abcdefghij", 3 * sizeof(wchar_t), L"ab"},
        {"abc", sizeof(wchar_t), L""},
    };
    for (const auto& c : cases)
    {
        // The filler makes any write beyond the given size visible in the check below.
        for (wchar_t& w : out)
            w = L'#';
        int n = V_UTF8ToUnicode(c.in, out, c.bytes);
        // Building a string from the bare array relies on the terminator being written, even when
        // the input was cut.
        EXPECT_EQ(std::wstring(out), c.want) << c.in;
        // The returned count leaves out the terminator.
        EXPECT_EQ(n, int(c.want.size())) << c.in;
        // Nothing is written past the buffer's size.
        for (size_t i = size_t(c.bytes) / sizeof(wchar_t); i < 8; ++i)
            EXPECT_EQ(out[i], L'#') << c.in;
    }
    // With no room even for a terminator, the result is 0.
    EXPECT_EQ(V_UTF8ToUnicode("abc", out, 0), 0);
}
