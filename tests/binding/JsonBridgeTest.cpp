// The JSON bridge's two paths, straight and through the data tree, over the
// JSON parsing suite, the JSON fuzz corpus and generated tables: what
// scripts get back, the text written, the errors and the depth reports are
// the same byte for byte.
#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BareMenuState.h"
#include "lualibs/JsonBridge.h"

namespace
{
// dump(v): a stable text of any value (keys sorted by type and text, numbers
// with 17 digits, vectors and angles by their components).
const char* const kDump = R"lua(
function dump(v)
    local t = type(v)
    if t == "table" then
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys, function(a, b)
            if type(a) ~= type(b) then return type(a) < type(b) end
            if type(a) == "number" then return a < b end
            return tostring(a) < tostring(b)
        end)
        local parts = {}
        for _, k in ipairs(keys) do
            local kt = type(k) == "number" and string.format("%.17g", k) or tostring(k)
            parts[#parts + 1] = type(k) .. ":" .. kt .. "=" .. dump(v[k])
        end
        return "{" .. table.concat(parts, ",") .. "}"
    elseif t == "number" then
        return string.format("%.17g", v)
    elseif t == "string" then
        return string.format("%q", v)
    elseif t == "userdata" then
        return tostring(v) .. "/" .. string.format("%.9g %.9g %.9g", v[1], v[2], v[3])
    end
    return t .. ":" .. tostring(v)
end
)lua";

// A folder that cannot be opened gives an empty list, not an error, so the caller has to check the
// count. readdir promises no order; the tests do not rely on one.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "README.md")
                files.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    return files;
}

// Binary mode keeps the bytes as they are in the file, including any zero byte. Read hands over
// c_str(), so the converters see the text up to the first zero byte.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs one input through both converters and compares the results as text. Read stores its table
// in the global readBack and returns its dump; Write turns a named global into JSON; Compare
// chains them, so its writes work on whatever the latest successful Read left in readBack.
class JsonBridgeTest : public BareMenuState
{
protected:
    void SetUp() override
    {
        BareMenuState::SetUp();
        // Read evaluates dump() in the script state, so the function has to be defined again for
        // the state of each test.
        ASSERT_TRUE(Exec(kDump));
    }

    // One path's reading of the text: the dump of the table or "nil", and
    // the number of reports it made.
    std::string Read(bool direct, const std::string& text, bool ignoreLimits, bool noKeyConversion, size_t* reports)
    {
        // The reporter's list grows over the whole test, so one reading's reports are counted as a
        // difference.
        size_t before = reporter.luaErrors.size();
        int top = lua->GetTop();
        bool ok = direct ? JsonToTableDirect(lua, text.c_str(), ignoreLimits, noKeyConversion)
                         : JsonToTableByTree(lua, text.c_str(), ignoreLimits, noKeyConversion);
        *reports = reporter.luaErrors.size() - before;
        if (!ok)
        {
            // A failed reading must leave the stack as it was; a successful one leaves exactly the
            // new table on top.
            EXPECT_EQ(lua->GetTop(), top);
            return "nil";
        }
        EXPECT_EQ(lua->GetTop(), top + 1);
        SetGlobalFromTop("readBack");
        return Eval("return dump(readBack)");
    }

    // One path's text of the global's table (compact or pretty), or its error.
    std::string Write(bool direct, const char* global, bool pretty)
    {
        int top = lua->GetTop();
        lua->PushSpecial(0);
        // Here -1 is the table just pushed. Afterwards -1 is the fetched value, which is what the
        // converters are given, and Pop(2) removes both.
        lua->GetField(-1, global);
        std::string out, error;
        bool ok = direct ? TableToJsonDirect(lua, -1, pretty, out, error) : TableToJsonByTree(lua, -1, pretty, out, error);
        lua->Pop(2);
        EXPECT_EQ(lua->GetTop(), top);
        // The prefix keeps failures comparable: two paths that fail with different messages still
        // differ, and callers can recognise a failure from the first seven characters.
        return ok ? out : "error: " + error;
    }

    // Both paths over one text: the same reading, reports and, for what
    // read, the same text written back.
    void Compare(const std::string& name, const std::string& text)
    {
        // Pass 0 uses neither option, pass 1 ignores the limits, pass 2 leaves keys unconverted.
        // The two options are not tried together.
        for (int flags = 0; flags < 3; ++flags)
        {
            bool ignoreLimits = flags == 1, noKeyConversion = flags == 2;
            size_t treeReports = 0, directReports = 0;
            std::string tree = Read(false, text, ignoreLimits, noKeyConversion, &treeReports);
            std::string direct = Read(true, text, ignoreLimits, noKeyConversion, &directReports);
            EXPECT_EQ(direct, tree) << name << " flags " << flags;
            EXPECT_EQ(directReports, treeReports) << name << " flags " << flags;
            // After a failed reading readBack still holds an older table, and after a mismatch the
            // difference is already reported, so writing back would tell nothing about this text.
            if (direct == "nil" || direct != tree)
                continue;
            // The direct path read last, so both writers get the table it made.
            for (bool pretty : {false, true})
                EXPECT_EQ(Write(true, "readBack", pretty), Write(false, "readBack", pretty)) << name << " flags " << flags;
        }
    }
};

TEST_F(JsonBridgeTest, PathsAgreeOnTheParsingSuiteAndTheFuzzCorpus)
{
    std::vector<std::string> files = FilesIn(FOYER_JSON_SUITE);
    // Guards against a wrong or empty suite folder, which would otherwise let the loop pass
    // without comparing anything.
    ASSERT_GT(files.size(), 300u);
    for (const std::string& file : FilesIn(FOYER_JSON_FUZZ_CORPUS))
        files.push_back(file);
    for (const std::string& file : files)
        Compare(file, ReadAll(file));
}

TEST_F(JsonBridgeTest, PathsAgreeOnEdgeDocuments)
{
    // One outer bracket plus 5001 inner ones makes 5002 levels. The 7 after the deep part shows
    // how each path carries on, or stops, once it has met that depth.
    const std::string deep5002 = "[" + std::string(5001, '[') + std::string(5001, ']') + ",7]";
    const std::string deep9000 = std::string(9000, '[') + std::string(9000, ']');
    // Inputs where two parsers easily drift apart: strings shaped like vectors, keys that look
    // like numbers or booleans, repeated and empty keys, nulls, numbers at the edge of a double, a
    // byte order mark, escaped zero characters, comments and trailing commas.
    const char* const documents[] = {
        "[\"[1 2 3]\", \"[1,2,3]\", \"{1 2 3}\", \"[1 2 3 4]\", \"[x]\", \"{}\", \"[]\"]",
        "{\"1\":\"a\",\"true\":1,\"false\":2,\"x\":null,\"0x10\":3,\"Infinity\":4,\"nan\":5,\"-nan\":6,\" 12\":7,\"1e3\":8}",
        "{\"\":\"a\",\"b\":1,\"\":\"c\",\"2\":\"two\"}",
        "[1,null,3,{\"a\":null},[null]]",
        "[1, -0, -0.0, 1e300, 9007199254740993, 18446744073709551615, -9223372036854775809, 0.1, 5e-324]",
        "\xEF\xBB\xBF{\"bom\":true}",
        "{\"a\\u0000b\":\"c\\u0000d\",\"\\u00e9\":\"\\ud83d\\ude00\"}",
        "// comment\n{\"a\":[1,2,],}",
    };
    size_t reports = 0;
    // One fixed answer anchors the comparison: agreement alone would also hold if both paths were
    // wrong in the same way.
    ASSERT_EQ(Read(true, "[1,\"a\",{\"b\":true}]", false, false, &reports), "{number:1=1,number:2=\"a\",number:3={string:b=boolean:true}}");
    for (const char* document : documents)
        Compare(document, document);
    Compare("5002 levels", deep5002);
    Compare("9000 levels", deep9000);

    // Builds {"k0":0,"k1":1,...}; the comma comes before each member but the first, so none is
    // left trailing.
    std::string wide = "{";
    for (int i = 0; i < 16000; ++i)
        wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    Compare("16000 members", wide + "}");
}

TEST_F(JsonBridgeTest, PathsAgreeOnGeneratedTables)
{
    // The fixed seed makes the run repeatable. value() draws 10 to 12 for a table, 10 being a list
    // that may lose an entry and the others tables with mixed keys. Past depth 4 it draws from 1
    // to 9, which are all leaves, so the recursion ends.
    ASSERT_TRUE(Exec(R"lua(
        math.randomseed(3)
        local keys = {function() return math.random(1, 8) end, function() return math.random() end,
                      function() return "k" .. math.random(1, 20) end, function() return "" end,
                      function() return true end, function() return false end, function() return math.huge end,
                      function() return -math.huge end, function() return {} end, function() return print end,
                      function() return "1" end, function() return "nan" end}
        local function value(depth)
            local r = math.random(1, depth > 4 and 9 or 12)
            if r == 1 then return math.random(-100, 100) end
            if r == 2 then return math.random() * 1e10 - 5e9 end
            if r == 3 then return ({0/0, math.huge, -math.huge, 2^31, -2^31, 2^53, 1e15, 1e16, -0.0})[math.random(1, 9)] end
            if r == 4 then return math.random(0, 1) == 1 end
            if r == 5 then return ({"", "a\0b", "[1 2 3]", "{4 5 6}", "\"q\"\n\t\\", "\237\160\128", "\255"})[math.random(1, 7)] end
            if r == 6 then return Vector(math.random() * 10, -2.5, 1e-5) end
            if r == 7 then return Angle(0, 90, math.random(-180, 180)) end
            if r == 8 then return print end
            if r == 9 then return "s" .. math.random(1, 1000) end
            local t = {}
            local n = math.random(0, 6)
            if r == 10 then
                for i = 1, n do t[i] = value(depth + 1) end
                if math.random(1, 3) == 1 then t[math.random(1, 8)] = nil end
            else
                for i = 1, n do
                    local k = keys[math.random(1, #keys)]()
                    t[k] = value(depth + 1)
                end
            end
            return t
        end
        generated = {}
        for i = 1, 400 do generated[i] = {value(1), value(1), x = value(1)} end
        -- shared and cyclic tables, and the depth limit
        local shared = {1, 2}
        generated[#generated + 1] = {shared, shared, s = shared}
        local cyc = {a = {b = {}}} cyc.a.b.c = cyc
        generated[#generated + 1] = cyc
        local function nest(levels) local root = {} local cur = root for i = 2, levels do cur[1] = {} cur = cur[1] end return root end
        generated[#generated + 1] = nest(3001)
        generated[#generated + 1] = nest(3002)
        generated[#generated + 1] = {1, 2, nest(3005), y = 1}
        count = #generated
    )lua"));
    int count = std::stoi(Eval("return count"));
    int errors = 0;
    for (int i = 1; i <= count; ++i)
    {
        // Write looks its table up by global name, so each generated table is first put into
        // current.
        ASSERT_TRUE(Exec("current = generated[" + std::to_string(i) + "]"));
        for (bool pretty : {false, true})
        {
            std::string direct = Write(true, "current", pretty);
            EXPECT_EQ(direct, Write(false, "current", pretty)) << "table " << i;
            // rfind with position 0 matches at the start of the text only, so the same words
            // inside a written string are not taken for a failure.
            if (direct.rfind("error: ", 0) == 0)
            {
                ++errors;
                continue;
            }
            size_t treeReports = 0, directReports = 0;
            // The reading is compared between the paths, not with the source table, since JSON
            // cannot bring back values such as functions.
            EXPECT_EQ(Read(true, direct, false, false, &directReports), Read(false, direct, false, false, &treeReports)) << "table " << i;
        }
    }
    // The cycle and the two tables past the depth limit, each compact and pretty.
    EXPECT_EQ(errors, 6);
    // The list of all tables contains the ones that fail, so writing it as a whole must fail too.
    EXPECT_EQ(Write(true, "generated", false).substr(0, 7), "error: ");
}
} // namespace
