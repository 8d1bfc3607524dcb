// The sql library against the real SQLite library, through the script API.
#include <sqlite3.h>

#include <atomic>
#include <filesystem>

#include "ScriptLibTest.h"

namespace fs = std::filesystem;

using SqlTest = ScriptLibTest;

TEST_F(SqlTest, QueryAndQueryTypedReturnRowsAsTheirContractSays)
{
    Start();
    EXPECT_EQ(RunChecks(R"lua(
      local function err() return show(sql.m_strError) end
      local Q, T = sql.Query, sql.QueryTyped
      local cases = {
        -- no rows: nil from Query, {} from QueryTyped
        {"no rows", function() return show(Q("SELECT 1 WHERE 0")) end, "nil:nil"},
        {"no rows typed", function() return show(T("SELECT 1 WHERE 0")) end, "{}"},
        -- NULL: the text "NULL" from Query, an absent key from QueryTyped
        {"null", function() return show(Q("SELECT NULL AS a")) end, '{1={a="NULL"}}'},
        {"null typed", function() return show(T("SELECT NULL AS a")) end, "{1={}}"},
        -- every statement of Query's text, only the first of QueryTyped's
        {"two statements", function() return show(Q("SELECT 1 AS a; SELECT 2 AS a")) end, '{1={a="1"},2={a="2"}}'},
        {"two statements typed", function() return show(T("SELECT 1 AS a; SELECT 2 AS a")) end, "{1={a=number:1}}"},
        {"values as text", function() return show(Q("SELECT 2.5 AS a, x'41' AS b, 7 AS c")) end, '{1={a="2.5",b="A",c="7"}}'},
        {"later column wins", function() return show(T("SELECT 1 AS a, 2 AS a")) end, "{1={a=number:2}}"},
        -- numbers: integral ones inside the 64-bit range bind as integers,
        -- everything else as doubles
        {"3.0", function() return show(T("SELECT typeof(?) AS t, ? AS v", 3.0, 3.0)) end, '{1={t="integer",v=number:3}}'},
        {"2.5", function() return show(T("SELECT typeof(?) AS t, ? AS v", 2.5, 2.5)) end, '{1={t="real",v=number:2.5}}'},
        {"1e20", function() return show(T("SELECT typeof(?) AS t, ? AS v", 1e20, 1e20)) end, '{1={t="real",v=number:1e+20}}'},
        {"2^63", function() return show(T("SELECT typeof(?) AS t", 2^63)) end, '{1={t="real"}}'},
        {"-2^63", function() return show(T("SELECT typeof(?) AS t, ? AS v", -2^63, -2^63)) end, '{1={t="integer",v="-9223372036854775808"}}'},
        {"inf", function() return show(T("SELECT typeof(?) AS t, ? > 1e308 AS big", math.huge, math.huge)) end, '{1={big=number:1,t="real"}}'},
        {"-inf", function() return show(T("SELECT typeof(?) AS t", -math.huge)) end, '{1={t="real"}}'},
        {"nan", function() return show(T("SELECT typeof(?) AS t", 0/0)) end, '{1={t="null"}}'},
        {"bool and nil", function() return show(T("SELECT ? AS a, ? AS b, typeof(?) AS c", true, false, nil)) end, '{1={a=number:1,b=number:0,c="null"}}'},
        -- integers beyond 2^53 - 1 in magnitude come back as text
        {"2^53-1", function() return show(T("SELECT ? AS a", 2^53 - 1)) end, "{1={a=number:9007199254740991}}"},
        {"2^53", function() return show(T("SELECT ? AS a", 2^53)) end, '{1={a="9007199254740992"}}'},
        {"-2^53", function() return show(T("SELECT ? AS a", -2^53)) end, '{1={a="-9007199254740992"}}'},
        -- a zero byte survives a bind and a read, and storage
        {"zero byte", function() local r = T("SELECT ? AS a, length(CAST(? AS BLOB)) AS n", "a\0b", "a\0b") return show(r) end, '{1={a="a\\0b",n=number:3}}'},
        {"empty string", function() return show(T("SELECT ? AS a", "")) end, '{1={a=""}}'},
        {"white space only", function() return show(T("  ")) end, "{}"},
      }
      for _, c in ipairs(cases) do check(c[1], c[2](), c[3]) end

      -- booleans by declared type
      Q("CREATE TABLE flags(a BOOLEAN, b Bool, c INT, d boolean2)")
      T("INSERT INTO flags VALUES (?, ?, ?, ?)", 0, 0, 0, 0)
      T("INSERT INTO flags VALUES (?, ?, ?, ?)", 5, 5, 5, 5)
      check("declared bool", show(T("SELECT * FROM flags")),
            "{1={a=boolean:false,b=boolean:false,c=number:0,d=number:0},2={a=boolean:true,b=boolean:true,c=number:5,d=number:5}}")
      check("declared bool as text", show(Q("SELECT a FROM flags")), '{1={a="0"},2={a="5"}}')

      -- stored bytes come back byte-exact
      Q("CREATE TABLE bytes(v)")
      T("INSERT INTO bytes VALUES (?)", "x\0y\0")
      check("stored zero byte", show(T("SELECT v, typeof(v) AS t FROM bytes")), '{1={t="text",v="x\\0y\\0"}}')

      -- failures: false, the message in m_strError, which a success keeps
      check("parameter count", show(T("SELECT ?")), "boolean:false")
      check("parameter count text", err(), '"incorrect number of parameters provided"')
      check("extra parameter", show(T("SELECT 1", 1)) .. err(), 'boolean:false"incorrect number of parameters provided"')
      check("table argument", show(T("SELECT ?", {})), "boolean:false")
      check("table argument text", err(), '"unsupported parameter type for binding"')
      check("function argument", show(T("SELECT ?", print)) .. err(), 'boolean:false"unsupported parameter type for binding"')
      check("kept after success", show(T("SELECT 1 AS a")) .. err(), '{1={a=number:1}}"unsupported parameter type for binding"')
      check("empty query", show(Q("")) .. err(), 'boolean:false"No Query"')
      check("syntax", show(Q("SELEC 1")) .. err(), 'boolean:false"near "SELEC": syntax error"')
      check("syntax typed", show(T("SELEC 1")) .. err(), 'boolean:false"near "SELEC": syntax error"')
      -- rows collected before a failing statement are dropped
      check("later failure", show(Q("SELECT 1 AS a; SELECT * FROM missing")) .. err(), 'boolean:false"no such table: missing"')
      check("step failure typed", show(T("SELECT abs(?)", -2^63)) .. err(), 'boolean:false"integer overflow"')
      check("kept after Query success", show(Q("SELECT 1 AS a")) .. err(), '{1={a="1"}}"integer overflow"')

      -- a missing or non-string text is the argument error
      local ok, message = pcall(sql.Query)
      check("argument error", tostring(ok) .. ":" .. tostring(message:find("bad argument #1", 1, true) ~= nil), "false:true")
      ok, message = pcall(sql.QueryTyped, {})
      check("argument error typed", tostring(ok) .. ":" .. tostring(message:find("bad argument #1", 1, true) ~= nil), "false:true")
    )lua"),
              "");
    // The database is the file mn.db in the base folder, and it outlives the
    // menu state.
    EXPECT_TRUE(fs::exists(GameDir() + "/mn.db"));
    host->StartLua();
    EXPECT_EQ(host->Eval("sql.Query('SELECT count(*) AS n FROM flags')[1].n"), "2");
}

TEST_F(SqlTest, ScriptsCannotReachFilesExtensionsOrNativePointersThroughSql)
{
    Start();
    const std::string base = GameDir();
    ASSERT_TRUE(host->RunLua("assert(sql.Query('CREATE TABLE t(x)') == nil)"));
    const auto before = Listing(base);
    ASSERT_EQ(RunChecks(R"lua(
      local T = ")lua" + base + R"lua("
      local rows = {
        {"ATTACH '" .. T .. "/a.db' AS x"},
        {"VACUUM INTO '" .. T .. "/b.db'"},
        {"VACUUM"},
        {"ATTACH 'file:" .. T .. "/c.db?cache=shared' AS y"},
        {"CREATE VIRTUAL TABLE v4 USING fts4(x)"},
        {"CREATE VIRTUAL TABLE v5 USING fts5(x)"},
        {"CREATE VIRTUAL TABLE vr USING rtree(id, a, b)"},
        {"SELECT load_extension('x')"},
        {"SELECT fts3_tokenizer('simple')"},
        {"SELECT FTS3_TOKENIZER('porter')"},
        {"SELECT fts3_tokenizer(?, ?)", "evil", "ABCDEFGH"},
        {"SELECT fts3_tokenizer(?)", "simple"},
        {"PRAGMA temp_store=FILE"},
        {"PRAGMA temp_store = 1"},
        {"PRAGMA main.temp_store = 1"},
        {"PRAGMA temp_store_directory = '" .. T .. "'"},
        {"PRAGMA data_store_directory = '" .. T .. "'"},
      }
      for _, row in ipairs(rows) do
        for _, fn in ipairs({"Query", "QueryTyped"}) do
          if fn == "QueryTyped" or #row == 1 then
            sql.m_strError = nil
            local result = sql[fn](unpack(row))
            local refused = result == false and type(sql.m_strError) == "string" and #sql.m_strError > 0
            if not refused then failures[#failures + 1] = fn .. " " .. row[1] .. " was not refused: " .. show(result) end
          end
        end
      end
      -- reads stay allowed, the settings hold
      check("temp_store", show(sql.QueryTyped("PRAGMA temp_store")), "{1={temp_store=number:2}}")
      -- defensive: the schema cannot be written, even with writable_schema on
      sql.Query("PRAGMA writable_schema=ON")
      check("writable_schema", show(sql.Query("UPDATE sqlite_master SET sql = 'CREATE TABLE t(y)'")) .. show(sql.m_strError),
            'boolean:false"table sqlite_master may not be modified"')
      check("trusted_schema", show(sql.QueryTyped("PRAGMA trusted_schema")), "{1={trusted_schema=number:0}}")
      -- built-in functions and table-valued functions stay
      check("json", show(sql.QueryTyped([[SELECT json_extract('{"a":5}', '$.a') AS a]])), "{1={a=number:5}}")
      check("json_each", show(sql.QueryTyped([[SELECT count(*) AS n FROM json_each('[1,2,3]')]])), "{1={n=number:3}}")
    )lua"),
              "");
    EXPECT_EQ(Listing(base), before);
}

// A base folder that does not exist: the database lives in memory and no
// file appears anywhere.
TEST_F(SqlTest, FallsBackToMemoryWhenTheFileCannotBeOpened)
{
    Start();
    TempDir parent;
    host->services.baseDirectory = parent.Path() + "/missing";
    const auto gameBefore = Listing(GameDir());
    EXPECT_EQ(RunChecks(R"lua(
      check("create", show(sql.Query("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2)")), "nil:nil")
      check("select", show(sql.QueryTyped("SELECT sum(x) AS s FROM t")), "{1={s=number:3}}")
      check("file", show(sql.QueryTyped("PRAGMA database_list")), '{1={file="",name="main",seq=number:0}}')
      check("attach", show(sql.Query("ATTACH ':memory:' AS m")), "boolean:false")
    )lua"),
              "");
    EXPECT_TRUE(Listing(parent.Path()).empty());
    EXPECT_EQ(Listing(GameDir()), gameBefore);
}

namespace
{
// SQLite's allocator, failing while g_FailAllocations is set.
std::atomic<bool> g_FailAllocations{false};
sqlite3_mem_methods g_RealMethods;

void* FailingMalloc(int size)
{
    return g_FailAllocations ? nullptr : g_RealMethods.xMalloc(size);
}
void* FailingRealloc(void* old, int size)
{
    return g_FailAllocations ? nullptr : g_RealMethods.xRealloc(old, size);
}
} // namespace

// Not even an in-memory database opens: every call fails with a message
// instead of using a missing connection, and a later call opens it.
TEST_F(SqlTest, FailsWithAMessageWhenNoDatabaseOpens)
{
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_RealMethods), SQLITE_OK);
    sqlite3_mem_methods failing = g_RealMethods;
    failing.xMalloc = &FailingMalloc;
    failing.xRealloc = &FailingRealloc;
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MALLOC, &failing), SQLITE_OK);
    Start();
    g_FailAllocations = true;
    EXPECT_EQ(RunChecks(R"lua(
      check("Query", show(sql.Query("SELECT 1")) .. show(sql.m_strError), 'boolean:false"the database could not be opened"')
      sql.m_strError = nil
      check("QueryTyped", show(sql.QueryTyped("SELECT ?", 1)) .. show(sql.m_strError), 'boolean:false"the database could not be opened"')
    )lua"),
              "");
    g_FailAllocations = false;
    EXPECT_EQ(host->Eval("sql.QueryTyped('SELECT 1 AS a')[1].a"), "1");
}
