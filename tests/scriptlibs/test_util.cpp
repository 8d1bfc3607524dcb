// The util library through the script API: JSON, KeyValues, compression,
// Base64, paths, the addon lookup, the timer and the aim direction.
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../support/RunCommand.h"
#include "ScriptLibTest.h"
#include "fastlz.h"
#include "standin/Tier0Control.h"

namespace
{
// Lua text of a byte string ("\ddd" escapes).
std::string LuaBytes(const std::string& bytes)
{
    // Each byte becomes exactly three digits. With fewer, a following digit would join the escape:
    // byte 1 and then the character "2" would read as \12, a single byte.
    std::string out = "\"";
    char escape[8];
    // The unsigned loop variable keeps bytes from 128 up positive; as a negative char, 255 would
    // print as 4294967295 and overrun the three digits.
    for (unsigned char c : bytes)
    {
        std::snprintf(escape, sizeof(escape), "\\%03u", unsigned(c));
        out += escape;
    }
    return out + "\"";
}

// The search moves on by one character after a hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

using UtilTest = ScriptLibTest;

// Arrays and single-key objects are compared as exact text. Objects with several keys go through
// back() instead, because the order in which Lua walks a table is not fixed; back() reads the text
// again with key conversion turned off and lets show print the result.
TEST_F(UtilTest, TableToJSONWritesEveryValueAndKeyType)
{
    Start();
    // RunChecks gives back an empty string when every check held, so a failure shows up in the
    // comparison. nest(n) builds n tables inside each other, the root included: 3001 levels give
    // 3001 opening and 3001 closing brackets, 6002 characters, and one level more raises the depth
    // error. A table that appears twice side by side is written twice; only one that contains
    // itself, directly or further down, is a cycle. The error patterns are tied to the end of the
    // message because Lua may put a position in front.
    EXPECT_EQ(RunChecks(R"lua(
      local J = util.TableToJSON
      local function back(t) return show(util.JSONToTable(J(t), false, true)) end
      local cases = {
        {"empty", J({}), "[]"},
        {"sequence", J({1, 2, 3}), "[1,2,3]"},
        {"hole makes an object", back({1, 2, nil, 4}), "{1=number:1,2=number:2,4=number:4}"},
        {"keys 1 and 3", back({[1] = 1, [3] = 3}), "{1=number:1,3=number:3}"},
        {"only the empty key", J({[""] = 1}), "[1]"},
        {"empty key among others", back({[""] = 1, a = 2}), "{_1_=number:1,a=number:2}"},
        {"numbers", J({3, 3.5, 3e9, -3e9, 2^31, 1e15, 0.1, -0.0}), "[3,3.5,3000000000.0,-3000000000.0,2147483648.0,1000000000000000.0,0.1,0]"},
        {"nan and infinities are null", J({0/0, math.huge, -math.huge}), "[null,null,null]"},
        {"booleans and strings", J({true, false, "a\0b\"\n"}), '[true,false,"a\\u0000b\\"\\n"]'},
        {"number key", J({[1.5] = 1}), '{"1.5":1}'},
        {"inf key", J({[math.huge] = 1}), '{"Infinity":1}'},
        {"-inf key keeps its text", J({[-math.huge] = 1}), '{"-inf":1}'},
        {"boolean key", J({[true] = 1}), '{"true":1}'},
        {"vector", J({Vector(1, 2.5, 3.00001)}), '["[1 2.5 3]"]'},
        {"angle", J({Angle(0, 90, 0)}), '["{0 90 0}"]'},
        {"function value dropped", J({print, 1}), "[1]"},
        {"table key dropped", J({[{}] = 1}), "[]"},
        {"function member dropped", back({f = print, a = 1}), "{a=number:1}"},
        {"pretty", J({a = {1}}, true), '{\n\t"a": [\n\t\t1\n\t]\n}'},
        {"pretty empty", J({}, true), "[]"},
      }
      for _, c in ipairs(cases) do check(c[1], c[2], c[3]) end

      local shared = {1}
      check("shared table written twice", J({shared, shared}), "[[1],[1]]")
      local function err(f, ...) local ok, e = pcall(f, ...) return ok and "no error" or tostring(e) end
      local t = {} t.t = t
      check("direct cycle", err(J, t):match("attempt to serialize structure with cyclic reference$") and "ok" or err(J, t), "ok")
      local a = {b = {c = {}}} a.b.c.d = {a}
      check("deep cycle", err(J, a):match("cyclic reference$") and "ok" or err(J, a), "ok")
      check("not a table", err(J, 3):match("table expected") and "ok" or err(J, 3), "ok")
      check("no argument", err(J):match("table expected") and "ok" or err(J), "ok")

      local function nest(levels) local root = {} local cur = root for i = 2, levels do cur[1] = {} cur = cur[1] end return root end
      check("depth 3001", #J(nest(3001)), 6002)
      check("depth 3002", err(J, nest(3002)):match("JSON Depth is too high! > 3000$") and "ok" or "no", "ok")
      -- the error leaves nothing behind: the next call works
      check("after errors", J({1}), "[1]")
    )lua"),
              "");
}

// Argument 2 lifts the size and depth limits and argument 3 switches off the conversion of keys.
// With conversion on, the key "0x10" becomes the number 16 and "true" the boolean.
TEST_F(UtilTest, JSONToTableReadsValuesKeysAndLimits)
{
    Start();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it reads as 9007199254740992.
    // show prints nil:nil for refused text, and the select check adds that no value is returned at
    // all. Of 20000 children the first 15000 stay unless the limits are lifted. With limits,
    // 200000 nested arrays are cut to 5001 levels; with the limits lifted the same document is
    // refused whole, since a hard bound still applies.
    EXPECT_EQ(RunChecks(R"lua(
      local T = util.JSONToTable
      local cases = {
        {"vector text", show(T('["[1 2 3]", "[1,2,3]", "{1 2 3}", "[1 2 3 4]"]')),
         '{1=userdata:1.000000 2.000000 3.000000,2="[1,2,3]",3=userdata:1.000 2.000 3.000,4=userdata:1.000000 2.000000 3.000000}'},
        {"vector types", type(T('["[1 2 3]"]')[1]) .. tostring(T('["[1 2 3]"]')[1].x) .. tostring(T('["{1 2 3}"]')[1].p), "userdata11"},
        {"key conversion", show(T('{"1":"a","true":1,"false":2,"x":null,"0x10":3,"Infinity":4,"nan":5,"-nan":6}')),
         '{-nan=number:6,1="a",16=number:3,false=number:2,inf=number:4,nan=number:5,true=number:1}'},
        {"no key conversion", show(T('{"1":"a","true":1}', false, true)), '{1="a",true=number:1}'},
        {"empty names take indices", show(T('{"":"a","b":1,"":"c"}')), '{1="a",2="c",b=number:1}'},
        {"null keeps its index", show(T('[1,null,3]')), "{1=number:1,3=number:3}"},
        {"numbers", show(T('[1, -0, -0.0, 1e300, 9007199254740993, 0.1]')),
         "{1=number:1,2=number:0,3=number:-0,4=number:1.0000000000000001e+300,5=number:9007199254740992,6=number:0.10000000000000001}"},
        {"comments and trailing commas", show(T('// c\n[1, /* x */ 2,]')), "{1=number:1,2=number:2}"},
        {"byte-order mark", show(T('\239\187\191[1]')), "{1=number:1}"},
        {"half a byte-order mark", show(T('\239\187[1]')), "nil:nil"},
        {"invalid", show(T('{"a":')), "nil:nil"},
        {"scalar root", show(T('1')), "nil:nil"},
        {"two roots", show(T('[1][2]')), "nil:nil"},
        {"text ends at a zero byte", show(T('[1]\0garbage')), "{1=number:1}"},
      }
      for _, c in ipairs(cases) do check(c[1], c[2], c[3]) end
      check("no result at all for invalid text", select("#", T("x")), 0)

      local parts = {}
      for i = 1, 20000 do parts[i] = tostring(i) end
      local wide = "[" .. table.concat(parts, ",") .. "]"
      local function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
      check("20000 children give 15000", count(T(wide)), 15000)
      check("all with the limits lifted", count(T(wide, true)), 20000)
      check("the first 15000 are kept", T(wide)[15000], 15000)

      -- 200000 brackets, open and closed: never a crash
      local deep = string.rep("[", 200000)
      check("open brackets", show(T(deep)), "nil:nil")
      check("open brackets, limits lifted", show(T(deep, true)), "nil:nil")
      check("deep document past the hard bound, limits lifted", show(T(deep .. string.rep("]", 200000), true)), "nil:nil")
      local function depth(t) local d = 0 while type(t) == "table" do d = d + 1 t = t[1] end return d end
      check("deep document with limits", depth(T(deep .. string.rep("]", 200000))), 5001)
    )lua"),
              "");
}

// The first letter of a file name gives the expected outcome: "y" must be read, "n" must be
// refused, and other files may go either way as long as the call returns. The two sets list the
// files where this reader departs from that on purpose; a file that changes sides has to be moved
// in or out of them.
TEST_F(UtilTest, JSONToTableOverTheParsingSuite)
{
    Start();
    // The reader allows comments and trailing commas, and wants a container
    // at the top.
    const std::set<std::string> accepted = {
        "n_array_extra_comma.json", "n_array_number_and_comma.json", "n_object_trailing_comma.json",
        "n_object_lone_continuation_byte_in_key_and_trailing_comma.json", "n_object_trailing_comment.json",
        "n_object_trailing_comment_slash_open.json", "n_structure_object_with_comment.json",
    };
    const std::set<std::string> refused = {
        "y_string_space.json", "y_structure_lonely_false.json", "y_structure_lonely_int.json",
        "y_structure_lonely_negative_real.json", "y_structure_lonely_null.json", "y_structure_lonely_string.json",
        "y_structure_lonely_true.json", "y_structure_string_empty.json",
    };
    DIR* dir = opendir(FOYER_JSON_SUITE);
    // Without the directory the test stops here, before a handle exists that would need closing.
    ASSERT_NE(dir, nullptr);
    int counted = 0;
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        // The length is tested first because size() - 5 wraps around for a shorter name and substr
        // would then throw: the entry "." has size 1. It also drops a bare ".json", so name[0]
        // below is a real prefix letter.
        if (name.size() < 6 || name.substr(name.size() - 5) != ".json")
            continue;
        // Binary mode and stream iterators keep every byte, white space included; formatted
        // reading would skip it.
        std::ifstream in(std::string(FOYER_JSON_SUITE) + "/" + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The text is escaped byte by byte because a file may hold quotes, zero bytes or broken
        // UTF-8. The extra parentheses turn "no result" into one nil; without them type() would
        // get no argument and raise an error instead of answering "nil".
        std::string got = host->Eval("type((util.JSONToTable(" + LuaBytes(text) + ")))");
        ++counted;
        if (name[0] == 'y')
            EXPECT_EQ(got, refused.count(name) ? "nil" : "table") << name;
        else if (name[0] == 'n')
            EXPECT_EQ(got, accepted.count(name) ? "table" : "nil") << name;
        else
            EXPECT_TRUE(got == "table" || got == "nil") << name << ": " << got;
    }
    closedir(dir);
    // An empty or wrong directory would otherwise pass without checking a single document.
    EXPECT_GT(counted, 300);
}

TEST_F(UtilTest, JSONDepthReportsAtTheLimit)
{
    Start();
    // 5001 levels read whole without a report; 5002 lose the deepest table
    // and report once, and the conversion goes on.
    ClearLog();
    // The result stays in a global so that the Eval calls further down can measure it.
    host->RunLua("d5001 = util.JSONToTable(string.rep('[', 5001) .. string.rep(']', 5001))");
    EXPECT_EQ(Count(ConsoleText(), "JSON Depth is too high! > 5000"), 0u);
    // The outer bracket adds one level to the 5001 inside it, and the 7 is a sibling that comes
    // after the deep part.
    host->RunLua("d5002 = util.JSONToTable('[' .. string.rep('[', 5001) .. string.rep(']', 5001) .. ', 7]')");
    // The console text was not cleared in between, so this is the total for both documents; the
    // count of 0 above puts the one report on the second.
    EXPECT_EQ(Count(ConsoleText(), "JSON Depth is too high! > 5000"), 1u);
    EXPECT_EQ(host->Eval("(function(t) local d = 0 while type(t) == 'table' do d = d + 1 t = t[1] end return d end)(d5001)"), "5001");
    // The walk follows first elements until it meets something other than a table. 5002 levels
    // were written and the deepest was dropped, which leaves 5001.
    EXPECT_EQ(host->Eval("(function(t) local d = 0 while type(t) == 'table' do d = d + 1 t = t[1] end return d end)(d5002)"), "5001");
    // Reading went on after the dropped table, so the outer array still has its second element.
    EXPECT_EQ(host->Eval("d5002[2]"), "7");
}

// Generated tables are written, read back and compared, each in compact and in pretty form: 300
// tables make 600 round trips. The generator keeps to values that JSON can carry both ways, so a
// difference points at the writer or the reader.
TEST_F(UtilTest, JSONRoundTripsGeneratedTables)
{
    Start();
    // The fixed seed repeats the same sequence of tables on a given Lua build. Past depth 4 only
    // the first four kinds are drawn, none of which is a table, so the recursion ends. Each key
    // starts with "k", which keeps it from being empty or from reading as a number or boolean that
    // the reader would convert. value() never returns nil and a nested table has at least one
    // child, so no list gets a hole. same() walks both tables, since one pass would overlook extra
    // keys in the second.
    EXPECT_EQ(RunChecks(R"lua(
      math.randomseed(7)
      local function str()
        local n = math.random(0, 8) local s = {}
        for i = 1, n do s[i] = string.char(math.random(1, 126)) end
        return table.concat(s)
      end
      local function value(depth)
        local r = math.random(1, depth > 4 and 4 or 6)
        if r == 1 then return math.random(-1000, 1000) end
        if r == 2 then return math.random() * 1e6 - 5e5 end
        if r == 3 then return math.random(0, 1) == 1 end
        if r == 4 then
          local s = str()
          -- strings shaped like vectors or angles come back as those
          if s:match("^%[.*%]$") or s:match("^{.*}$") then s = "x" .. s end
          return s
        end
        local t = {}
        if r == 5 then
          for i = 1, math.random(1, 6) do t[i] = value(depth + 1) end
        else
          for i = 1, math.random(1, 6) do
            local k = "k" .. str()
            t[k] = value(depth + 1)
          end
        end
        return t
      end
      -- the reader's doubles may differ from the written ones in the last place
      local function same(a, b)
        if type(a) ~= type(b) then return false end
        if type(a) == "number" then return a == b or math.abs(a - b) <= math.abs(a) * 1e-15 end
        if type(a) ~= "table" then return a == b end
        for k, v in pairs(a) do if not same(v, b[k]) then return false end end
        for k in pairs(b) do if a[k] == nil then return false end end
        return true
      end
      for i = 1, 300 do
        local t = {value(1), value(1), n = value(1)}
        for _, pretty in ipairs({false, true}) do
          local back = util.JSONToTable(util.TableToJSON(t, pretty))
          if not same(t, back) then check("round trip " .. i, util.TableToJSON(t), util.TableToJSON(back)) end
        end
      end
    )lua"),
              "");
}

// Arguments 2 and 3 turn on escapes and the keeping of case; without the latter, names are
// lowered, so Name and NAME become one key and the later value wins. The order-keeping variant
// returns a list of Key and Value records, so repeated names survive there.
TEST_F(UtilTest, KeyValuesToTables)
{
    Start();
    // Floats are cut downwards to four places, not towards zero: 0.123456 gives 0.1234 and
    // -0.00001 gives -0.0001. 2912345678 is above 2147483647, the largest signed 32-bit integer,
    // and stays text as a value. As keys, 2912345678 and 2912345679 must not pass through a float,
    // where both would round to one number and merge. 16777217 is 2^24 + 1, the first whole number
    // a float cannot hold. In the list variant an entry named 0 takes its position as its name, so
    // the second one becomes "2", while 5 keeps its own.
    EXPECT_EQ(RunChecks(R"lua(
      local K, L = util.KeyValuesToTable, util.KeyValuesToTablePreserveOrder
      local function approx(v) return string.format("%.6f", v) end
      local cases = {
        {"1 2 3 make a sequence", show(K('r { 1 a 2 b 3 c }')), '{1="a",2="b",3="c"}'},
        {"01 is element 1, x1 text", show(K('r { 01 a x1 b }')), '{1="a",x1="b"}'},
        {"floats cut to four places", approx(K('r { f 0.123456 }').f) .. " " .. approx(K('r { f -0.00001 }').f), "0.123400 -0.000100"},
        {"ints", show(K('r { i -12 big 2912345678 }')), '{big="2912345678",i=number:-12}'},
        {"case merges, later wins", show(K('r { Name a NAME b }')), '{name="b"}'},
        {"case kept", show(K('r { Name a NAME b }', false, true)), '{NAME="b",Name="a"}'},
        {"nested empty section", show(K('r { s { } }')), "{s={}}"},
        {"nested and repeated", show(K('r { s { a 1 } s { b 2 } a x a y }')), '{a="y",s={b=number:2}}'},
        {"comments", show(K('// top\nr { a "1 // kept" // gone\n }')), '{a="1 // kept"}'},
        {"escapes only when asked", show(K('r { a "x\\"y" }', true)) .. show(K('r { a "x\\n" }')), '{a="x"y"}{a="x\\n"}'},
        {"broken text still a table", show(K('r { a 1 b { c')), "{a=number:1,b={}}"},
        {"not keyvalues at all", show(K('')), "{}"},
        {"nan name stays text", show(K('r { nan 1 inf 2 }')), "{inf=number:2,nan=number:1}"},
        {"two ids stay two keys", show(K('r { 2912345678 a 2912345679 b }')),
         '{2912345678="a",2912345679="b"}'},
        {"no files are read", show(K('#include "/etc/passwd"\n#base "x.res"\nr { a 1 }')), "{a=number:1}"},
        {"list keeps order", show(L('r { b 1 a 2 b 3 }')), '{1={Key="b",Value=number:1},2={Key="a",Value=number:2},3={Key="b",Value=number:3}}'},
        {"list renames 0", show(L('r { 0 x 0 y 5 z }')), '{1={Key="1",Value="x"},2={Key="2",Value="y"},3={Key="5",Value="z"}}'},
        {"list nests", show(L('R { S { a 1.5 } }')), '{1={Key="s",Value={1={Key="a",Value=number:1.5}}}}'},
        {"list ints exact", show(L('r { i 16777217 }')), '{1={Key="i",Value=number:16777217}}'},
      }
      for _, c in ipairs(cases) do check(c[1], c[2], c[3]) end
    )lua"),
              "");
}

// Exact text is compared only where a table has one key, since the order of several is not fixed;
// the other cases read the text back. Reading back changes types: the string "1" and the value
// true both return as the number 1.
TEST_F(UtilTest, TableToKeyValuesWritesText)
{
    Start();
    // The number 1 and the string "1" are different Lua keys with the same written name, so only
    // one child may appear; gsub's second result counts the matches. Double quotes inside a value
    // are written as single ones, otherwise the value x" "b" "c would close early and add a key b.
    // A table that is already being written is left out where it turns up again, so t.self and
    // t.sub.back vanish and sub stays as an empty section.
    EXPECT_EQ(RunChecks(R"lua(
      local W, K = util.TableToKeyValues, util.KeyValuesToTable
      local function err(f, ...) local ok, e = pcall(f, ...) return ok and "no error" or tostring(e) end
      check("no argument", W(), '"TableToKeyValues"\n{\n}\n')
      check("root name", W({a = 1.5}, "Root"), '"Root"\n{\n\t"a"\t\t"1.5"\n}\n')
      check("nested", W({s = {x = "y"}}), '"TableToKeyValues"\n{\n\t"s"\n\t{\n\t\t"x"\t\t"y"\n\t}\n}\n')
      check("round trip", show(K(W({a = "1", s = {t = {u = "v"}}, b = true}))), '{a=number:1,b=number:1,s={t={u="v"}}}')
      check("two nested tables", show(K(W({s = {}, t = {}}))), "{s={},t={}}")
      check("one child per name", select(2, W({[1] = "x", ["1"] = "x"}):gsub('"1"', "")), 1)
      check("quotes cannot add keys", show(K(W({a = 'x" "b" "c'}))), "{a=\"x' 'b' 'c\"}")
      check("other keys and values left out", show(K(W({[true] = 1, f = print, [{}] = 2, ok = 3}))), "{ok=number:3}")
      check("not a table", err(W, 3):match("table expected") and "ok" or err(W, 3), "ok")
      local t = {a = 1} t.self = t t.sub = {back = t}
      check("a table inside itself is left out", show(K(W(t))), "{a=number:1,sub={}}")
    )lua"),
              "");
    // Unlike TableToJSON, which raises an error on a cycle, this writer returns its text and
    // reports the cycle on the console.
    EXPECT_NE(ConsoleText().find("contains itself"), std::string::npos);
}

TEST_F(UtilTest, CompressAndDecompress)
{
    Start();
    // A FastLZ stream made by the codec, for the fallback.
    std::string raw;
    // The 17 repeating lines give the codec matches to pack, and the zero byte after each shows
    // that lengths, not terminators, decide where data ends.
    for (int i = 0; i < 3000; ++i)
        raw += "fastlz block " + std::to_string(i % 17) + '\0';
    // The buffer starts at the codec's worst-case size, because compressed output can be longer
    // than its input, and is then cut to the length the call returned. Left-over zeros would
    // otherwise become part of the block.
    std::string packed(FASTLZ_BOUND(raw.size()), '\0');
    packed.resize(size_t(fastlz_compress_level(2, raw.data(), int(raw.size()), packed.data())));
    // Both strings hold zero bytes, which the escapes carry into the Lua source unchanged.
    host->RunLua("fastlzBlock = " + LuaBytes(packed) + " fastlzRaw = " + LuaBytes(raw));

    // A limit below 1 or a NaN gives no result, not an empty string. The limit is inclusive: data
    // has 5 * 1000 + 4 = 5004 bytes, so 5004 passes and 5003 does not. Bytes 6 to 13 of a block
    // hold the unpacked size, lowest byte first. The claim overwrites bytes 6 to 9 with 255, which
    // makes the size 4294967295 while the packed data stays small. It has to be refused even under
    // a limit of 2^40, and within two seconds of processor time, so the header alone must not lead
    // to lengthy work.
    EXPECT_EQ(RunChecks(R"lua(
      local C, D = util.Compress, util.Decompress
      local data = string.rep("a\0b\0c", 1000) .. "tail"
      check("round trip", D(C(data)) == data and "same" or "differs", "same")
      check("empty", C("") .. "|" .. D(""), "|")
      for _, limit in ipairs({0, 0.5, -1, 0/0}) do
        check("limit " .. tostring(limit), select("#", D(C("ab"), limit)), 0)
      end
      check("limit 1 fits one byte", D(C("a"), 1), "a")
      check("limit at the size", #D(C(data), #data), #data)
      check("limit below the size", select("#", D(C(data), #data - 1)), 0)
      check("huge limit", #D(C(data), 1e300), #data)
      check("fastlz fallback", D(fastlzBlock) == fastlzRaw and "same" or "differs", "same")
      check("fastlz over its limit", select("#", D(fastlzBlock, #fastlzRaw - 1)), 0)
      check("garbage", select("#", D(string.rep("\255garbage", 1000))), 0)
      check("fastlz-looking garbage", select("#", D("\31" .. string.rep("\224\255", 500))), 0)
      -- a block whose header claims 4 GiB: refused by the default limit
      local claim = C(string.rep("z", 100000))
      claim = claim:sub(1, 5) .. "\255\255\255\255" .. claim:sub(10)
      local started = os.clock()
      check("4 GiB claim", select("#", D(claim)), 0)
      check("4 GiB claim with a limit", select("#", D(claim, 2^40)), 0)
      check("refused at once", os.clock() - started < 2 and "fast" or "slow", "fast")
      local err = pcall(C, {})
      check("not a string", tostring(err), "false")
    )lua"),
              "");
}

// A push of a Lua string may run the collector, and with it a finaliser that calls Decompress
// again before the outer call is done. Working memory shared between the two calls would then be
// overwritten.
TEST_F(UtilTest, DecompressFromAFinaliser)
{
    Start();
    // Finalisers that unpack while another unpacked result is being pushed
    // (the gcstress pass collects at every push) get the right bytes.
    EXPECT_EQ(RunChecks(R"lua(
      local big = string.rep("outer block ", 200000)
      local small = string.rep("inner ", 50000)
      local packedBig, packedSmall = util.Compress(big), util.Compress(small)
      local bad = 0
      local function arm()
        if not newproxy then return end
        local p = newproxy(true)
        getmetatable(p).__gc = function() if util.Decompress(packedSmall) ~= small then bad = bad + 1 end arm() end
      end
      arm()
      for i = 1, 20 do
        if util.Decompress(packedBig) ~= big then bad = bad + 1 end
        collectgarbage("step", 1000)
      end
      check("every result whole", bad, 0)
    )lua"),
              "");
}

// The xz command line tool acts as an independent second implementation, in both directions.
// Binary data crosses the shell as Base64 without line feeds, whose alphabet has no single quote,
// so the quoted argument stays whole.
TEST_F(UtilTest, CompressedBlocksMatchXz)
{
    Start();
    TempDir dir;
    // ours to xz
    host->RunLua("sample = (function() local t = {} for i = 1, 5000 do t[i] = tostring(i * 7) .. '\\0' end return table.concat(t) end)()");
    std::string base64 = host->Eval("util.Base64Encode(util.Compress(sample), true)");
    int status = -1;
    RunCommand("printf '%s' '" + base64 + "' | base64 -d > '" + dir.Path() + "/a.lzma'", &status);
    ASSERT_EQ(status, 0);
    // The status of a pipe is that of its last command, here base64. If xz fails, it is the
    // comparison of the output below that shows it.
    std::string unpacked = RunCommand("xz --format=lzma --decompress --stdout '" + dir.Path() + "/a.lzma' | base64 -w0", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(unpacked, host->Eval("util.Base64Encode(sample, true)"));

    // xz to ours: xz leaves the size open; the block format carries it.
    std::string xzBlock = RunCommand("printf '%s' '" + host->Eval("util.Base64Encode(sample, true)") + "' | base64 -d | xz --format=lzma -6 --stdout | base64 -w0", &status);
    ASSERT_EQ(status, 0);
    host->RunLua("xzBlock = util.Base64Decode('" + xzBlock + "')");
    // The block header is 13 bytes: 5 of settings and 8 of size. The size xz left open is replaced
    // by the real one, lowest byte first, and the packed data follows from byte 14. The sample has
    // 28415 bytes, which is 110 * 256 + 255, so the size starts 255, 110, 0, 0. The fourth byte is
    // fixed at 0, so this snippet can only express samples below 16777216 bytes.
    EXPECT_EQ(host->Eval(R"lua((function()
      local n = #sample
      local size = string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, 0)
      local block = xzBlock:sub(1, 5) .. size .. "\0\0\0\0" .. xzBlock:sub(14)
      return util.Decompress(block) == sample
    end)())lua"),
              "true");
}

TEST_F(UtilTest, Base64)
{
    Start();
    // 54 bytes make 72 characters, a full line. The feed stands between lines and not after the
    // last: shape() gives "72" for 54 bytes, where a closing feed would give "72,0". 55 bytes need
    // 19 groups of 4, or 76 characters, hence "72,4". The source repeats 3 bytes 37 times, 111 in
    // all, enough for the largest size of 109. The decoder passes over the feeds but stops at a
    // character outside the alphabet and keeps what it has read so far.
    EXPECT_EQ(RunChecks(R"lua(
      local E, D = util.Base64Encode, util.Base64Decode
      -- length and line-feed positions for each size
      local function shape(s)
        local lines = {}
        for line in (s .. "\n"):gmatch("(.-)\n") do lines[#lines + 1] = #line end
        return table.concat(lines, ",")
      end
      local want = {[0] = "0", [1] = "4", [2] = "4", [3] = "4", [54] = "72", [55] = "72,4", [108] = "72,72", [109] = "72,72,4"}
      for _, n in ipairs({0, 1, 2, 3, 54, 55, 108, 109}) do
        local data = string.rep("\0\255x", 37):sub(1, n)
        check("size " .. n, shape(E(data)), want[n])
        check("size " .. n .. " without line feeds", E(data, true):find("\n") and "has" or "none", "none")
        check("size " .. n .. " decodes", D(E(data)) == data and "same" or "differs", "same")
      end
      check("fill", E("a") .. " " .. E("ab") .. " " .. E("abc"), "YQ== YWI= YWJj")
      check("bad character stops", D("YWJj*YWJj"), "abc")
      check("argument 2 false keeps line feeds", E(string.rep("x", 55), false):find("\n") and "has" or "none", "has")
    )lua"),
              "");
}

TEST_F(UtilTest, PathsAndAddons)
{
    Start();
    WriteGameFile("addons/pack/readme.txt", "x");
    IAddonManager::AddonRecord record;
    record.title = "A Pack";
    record.file = "addons/pack.gma";
    // The largest 64-bit value. A Lua number would round it, and the author id too, since both lie
    // above 2^53; the table therefore has to carry them as strings.
    record.workshopId = 18446744073709551615ull;
    record.authorId = 76561197960287930ull;
    // The record is registered under the folder prefix, so a file below addons/pack/ finds it and
    // lua/x.lua does not.
    host->engine.fileSystem.Addons().AddAddon("addons/pack/", record);

    EXPECT_EQ(host->Eval("util.FullPathToRelative_Menu('" + GameDir() + "/addons/pack/readme.txt')"), "addons/pack/readme.txt");
    EXPECT_EQ(host->Eval("util.FullPathToRelative_Menu('/nowhere/else.txt')"), "nil");
    EXPECT_EQ(host->Eval("util.RelativePathToFull_Menu('addons/pack/readme.txt')"), GameDir() + "/addons/pack/readme.txt");
    // Climbing out of the game folder gives nil, not a full path.
    EXPECT_EQ(host->Eval("util.RelativePathToFull_Menu('../outside.txt')"), "nil");
    EXPECT_EQ(RunChecks(R"lua(
      check("addon", show(util.RelativePathToKVA_Menu("addons/pack/readme.txt")),
            '{Author="76561197960287930",File="addons/pack.gma",ID="18446744073709551615",Title="A Pack"}')
      check("no addon", show(util.RelativePathToKVA_Menu("lua/x.lua")), "nil:nil")
    )lua"),
              "");
    // With no manager set, the lookup must return no value at all; counting with select tells that
    // apart from a nil. The check below is an EXPECT, so the manager is put back even when it
    // fails.
    host->engine.fileSystem.SetAddonManager(nullptr);
    EXPECT_EQ(host->Eval("select('#', util.RelativePathToKVA_Menu('addons/pack/readme.txt'))"), "0");
    // The module's shutdown needs the manager back.
    host->engine.fileSystem.SetAddonManager(&host->engine.fileSystem.Addons());
}

// TimerCycle answers the milliseconds since its previous call, so the order of the calls is part
// of the test.
TEST_F(UtilTest, TimerCycleAndAimVector)
{
    Start();
    // One tick lasts 1e-6 ms with the stand-in's multiplier.
    StandIn::SetCycleCountOverride(5000000);
    // The first call measures from zero: 5000000 ticks * 1e-6 ms = 5.
    EXPECT_EQ(host->Eval("util.TimerCycle()"), "5");
    StandIn::SetCycleCountOverride(7500000);
    // 7500000 - 5000000 = 2500000 ticks, or 2.5 ms. The next call sees the same count and answers
    // 0.
    EXPECT_EQ(host->Eval("util.TimerCycle()"), "2.5");
    EXPECT_EQ(host->Eval("util.TimerCycle()"), "0");
    // Without this the clock would stay frozen at the last count for whatever runs next.
    StandIn::ClearCycleCountOverride();

    // Adding 0 and the gsub remove minus signs from zeros, which would make equal directions
    // differ as text. The centre pixel must give the angle's forward direction. In the corner case
    // half of the 90 degree view is 45, whose tangent is 1, so the distance equals half the width.
    // The length is the root of 262400, about 512.25, and the direction comes to 0.6247 0.6247
    // 0.4685. Pixel (0, 0) is up and to the left, so y and z are both positive.
    EXPECT_EQ(RunChecks(R"lua(
      local function fmt(v) return string.format("%.4f %.4f %.4f", v.x + 0, v.y + 0, v.z + 0):gsub("%-0%.0000", "0.0000") end
      check("centre is forward", fmt(util.AimVector(Angle(0, 90, 0), 75, 320, 240, 640, 480)), fmt(Angle(0, 90, 0):Forward()))
      -- fov 90: d = w/2 = 320; the top-left corner is (320, 320, 240) before normalising
      local l = math.sqrt(320 * 320 * 2 + 240 * 240)
      check("corner", fmt(util.AimVector(Angle(0, 0, 0), 90, 0, 0, 640, 480)),
            string.format("%.4f %.4f %.4f", 320 / l, 320 / l, 240 / l))
    )lua"),
              "");
}
