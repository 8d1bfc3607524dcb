// The file path rule and the other plain helpers of the file library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lualibs/FilePathRule.h"

namespace
{
// Stands for the two flags of IsFilePathAllowed: Read is false, false; Write is true, false;
// WriteFolder is true, true.
enum Use
{
    Read,
    Write,
    WriteFolder,
};

struct RuleCase
{
    // A std::string because one path contains a zero byte, which a plain C string would cut off.
    std::string path;
    const char* pathId;
    Use use;
    bool allowed;
};

TEST(FilePathRule, DecidesFromPathIdExtensionNamesAndCharacters)
{
    // The rows below add one more n to get 260 bytes, the first length that is refused.
    const std::string name255(255, 'n');  // + ".txt" = 259 bytes
    // For old.files/readme the text after the last dot is "files/readme", which is not a writable
    // extension. In the crashes folder a.txt is refused but a.dat can be read, so name and
    // extension count together. The path with a zero byte is given its length of 7, or it would
    // end after "a".
    const RuleCase cases[] = {
        // Length: 259 bytes pass, 260 do not.
        {name255 + ".txt", "DATA", Write, true},
        {name255 + "n.txt", "DATA", Write, false},
        {name255 + "n.txt", "GAME", Read, false},
        // Writing needs "DATA" exactly and a writable extension.
        {"x.txt", "DATA", Write, true},
        {"x.TXT", "DATA", Write, true},
        {"x.txt", "data", Write, false},
        {"x.txt", "MOD", Write, false},
        {"x.lua", "DATA", Write, false},
        {"x.lua", "lsv", Read, true},
        {"x.jpeg", "DATA", Write, true},
        {"saves", "DATA", Write, false},
        {"saves", "DATA", WriteFolder, true},
        {"saves/slot.1", "DATA", WriteFolder, true},
        // An extension taken across a folder name matches no list.
        {"old.files/readme", "DATA", Write, false},
        {"old.files/readme", "DATA", Read, true},
        // Protected names and extensions, for reading as well as writing.
        {"crashes/a.txt", "GAME", Read, false},
        {"Crashes/A.TXT", "DATA", Write, false},
        {"crashes/a.dat", "GAME", Read, true},
        {"x.log", "GAME", Read, false},
        {"x.log", "DATA", Write, false},
        {"mn.db", "MOD", Read, false},
        {"x.MDMP", "GAME", Read, false},
        {"x.dmp", "GAME", Read, false},
        {"cfg/config.cfg", "MOD", Read, false},
        {"cfg/AutoExec.cfg.txt", "DATA", Write, false},
        {"foo.vdf", "GAME", Read, false},
        {"CACHE/Chromium/x", "MOD", Read, false},
        {"x/chromiumcache/y.txt", "DATA", Write, false},
        {"sub/gameconfig.TXT", "DATA", Write, false},
        // Reading is open on any path id where the blocklist does not hold.
        {"settings/permissions.bin", "MOD", Read, true},
        {"mn.db-journal", "MOD", Read, true},
        // Characters and folder steps.
        {"/x.txt", "GAME", Read, false},
        {"../x.txt", "GAME", Read, false},
        {"a/../x.txt", "GAME", Read, false},
        {"a/..", "DATA", WriteFolder, false},
        {"./x.txt", "GAME", Read, false},
        {"a/./x.txt", "GAME", Read, false},
        {"a:b.txt", "GAME", Read, false},
        {"a\\b.txt", "GAME", Read, false},
        {"a?b.txt", "GAME", Read, false},
        {"a\"b.txt", "GAME", Read, false},
        {std::string("a\0b.txt", 7), "GAME", Read, false},
        {"a\tb.txt", "GAME", Read, false},
        {"caf\xc3\xa9.txt", "GAME", Read, false},
        {"x\x80.txt", "GAME", Read, false},
        {"a b-c_d!@#$%^&()=+;',~`[]{}.txt", "DATA", Write, true},
        {"maps/*.bsp", "GAME", Read, true},
        {"*", "DATA", Read, true},
    };
    for (const RuleCase& c : cases)
    {
        // Cuts the path to 40 characters so that the 260-byte names do not fill the failure
        // output.
        SCOPED_TRACE(c.path.substr(0, 40) + " @ " + c.pathId + " use " + std::to_string(int(c.use)));
        // The enum becomes two flags here. WriteFolder sets both, which waives the extension
        // check: "saves" passes as a folder but not as a file.
        EXPECT_EQ(IsFilePathAllowed(c.path, c.pathId, c.use != Read, c.use == WriteFolder), c.allowed);
    }
}

TEST(FilePathRule, LuaPathIdsBecomeTheServerScriptCache)
{
    // Only the whole word in any letter case is replaced, so "LUAX" stays as it is. "lsv" and
    // "lcl" pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"LUA", "lsv"}, {"lua", "lsv"}, {"LuA", "lsv"}, {"lsv", "lsv"},
        {"lcl", "lcl"}, {"LUAX", "LUAX"}, {"GAME", "GAME"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FixLuaPathId(in), out) << in;
}

TEST(FilePathRule, SlashesAreNormalisedInOnePass)
{
    // A backslash counts as a slash before runs are merged, so mixed pairs also shrink to one. A
    // slash at the start or end is kept: "//x" becomes "/x", which the path rule still refuses as
    // a path from the root.
    const std::pair<std::string, std::string> cases[] = {
        {"a\\b", "a/b"},
        {"a//b", "a/b"},
        {"a\\/b", "a/b"},
        {"a\\\\b", "a/b"},
        {"a///b//c", "a/b/c"},
        {"//x", "/x"},
        {"x/", "x/"},
        {"", ""},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& [in, out] : cases)
    {
        // The function changes its argument in place, so it works on a copy and the input stays
        // available for the message.
        std::string path = in;
        NormaliseFilePath(path);
        EXPECT_EQ(path, out) << in;
    }
    // A script can hand over megabytes of slashes: one pass, one slash left.
    std::string slashes(4 << 20, '/');
    slashes += "x";
    // The text has 4194304 slashes. Removing them one by one would move the rest of the text each
    // time and take far too long.
    NormaliseFilePath(slashes);
    EXPECT_EQ(slashes, "/x");
}

TEST(FilePathRule, RepeatedReplacementSearchesAgainFromTheStart)
{
    struct Case
    {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
    };
    // "aab" becomes "ab" and then "b". "aabb" goes through "abab", "baab" and "baba" to "bbaa".
    // When the replacement contains the search text, as "aa" does "a", each original hit is
    // replaced once, giving "aaaa". An empty search text changes nothing.
    const Case cases[] = {
        {"aab", "ab", "b", "b"},        // each replacement makes a new hit to its left
        {"xaaaay", "aa", "a", "xay"},
        {"abab", "ab", "", ""},
        {"aabb", "ab", "ba", "bbaa"},   // same length: the hits move left until none is left
        {"none", "zz", "z", "none"},
        {"aa", "a", "aa", "aaaa"},      // would never end: replaced once
        {"text", "", "x", "text"},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        ReplaceAllRepeatedly(text, c.search, c.replacement);
        EXPECT_EQ(text, c.result) << c.text << " " << c.search << " -> " << c.replacement;
    }
}

TEST(FilePathRule, FindEntriesSortByTheModeOfTheCall)
{
    // The order given matches none of the expected ones, and c.txt has a negative time to test the
    // comparison of signs.
    const std::vector<FileFindEntry> entries = {{"b.txt", 30}, {"A.txt", 10}, {"a.txt", 20}, {"c.txt", -5}};
    auto sorted = [&](const char* mode) {
        // The comparator receives only two entries and takes the mode from this global, so it must
        // be set before the sort starts.
        g_FileFindSortMode = mode;
        // Sorts a copy, so each mode starts from the same unsorted list.
        std::vector<FileFindEntry> list = entries;
        std::sort(list.begin(), list.end(), CompareFileFindEntries);
        std::vector<std::string> names;
        for (const FileFindEntry& e : list)
            names.push_back(e.name);
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(sorted("nameasc"), (Names{"A.txt", "a.txt", "b.txt", "c.txt"}));  // upper case first
    EXPECT_EQ(sorted("namedesc"), (Names{"c.txt", "b.txt", "a.txt", "A.txt"}));
    // c.txt with -5 comes last; compared as an unsigned number it would be the newest and come
    // first.
    EXPECT_EQ(sorted("datedesc"), (Names{"b.txt", "a.txt", "A.txt", "c.txt"}));
    EXPECT_EQ(sorted("dateasc"), (Names{"c.txt", "A.txt", "a.txt", "b.txt"}));  // signed times
    EXPECT_EQ(sorted("bogus"), sorted("nameasc"));
    EXPECT_EQ(sorted(""), sorted("nameasc"));
}
} // namespace
