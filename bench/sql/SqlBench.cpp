// The sql library against SQLite's C API from C++ doing the same work on a
// second database file in the same folder, with the same settings:
// - 100,000 INSERTs with two bound values in one transaction (sql.QueryTyped
//   from a script loop; prepare, bind, step, finalise per row in C++);
// - a SELECT of 10,000 rows of three columns, through sql.Query (every value
//   as text) and sql.QueryTyped (typed values), against stepping the same
//   statement and copying each row's values out (as text, or typed).
//
// Run with interleaved repetitions and compare medians:
//   sql_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//             --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness/Host.h"
#include "standin/Tier0Control.h"
#include "tests/support/TempDir.h"

namespace
{
// Times bulk inserts and whole-table reads as script inside a hosted menu and again as direct
// SQLite calls. Env builds one Environment on first use, which holds the host and a separate
// reference connection and fills both with matching tables. Run hands Lua text to the host and
// Exec hands SQL to the reference; both abort on a reported failure, so a broken step ends the
// program instead of yielding a time. The insert benchmarks rewrite table t while the select ones
// only read s, so their order does not matter.
constexpr int kInserts = 100000;
constexpr int kRows = 10000;

struct Environment
{
    Environment()
    {
        // The host gets five script files, each a blank line except init_menu.lua, which defines a
        // hook.Call that does nothing. The folders must be made first because std::ofstream does
        // not create them.
        const std::string lua = folder.Path() + "/lua";
        for (const char* script : {"includes/init_menu.lua", "trellis/init.lua", "includes/vgui_base.lua",
                                   "skins/default.lua", "includes/menu.lua"})
        {
            std::filesystem::create_directories(std::filesystem::path(lua + "/" + script).parent_path());
            std::ofstream(lua + "/" + script) << (std::string(script) == "includes/init_menu.lua"
                                                      ? "hook = {} function hook.Call() end\n"
                                                      : "\n");
        }
        StandIn::SetCallLogging(false);
        host = std::make_unique<Harness::Host>(folder.Path());
        std::string error;
        if (!host->LoadModule(&error) || !host->Init())
            abort();
        host->StartLua();
        // Row i of s is (i, 'row i', i / 4), so row 1 holds 1, 'row 1' and 0.25. One transaction
        // around the loop avoids a commit per row.
        Run("sql.Query('CREATE TABLE t(a INTEGER, b TEXT)')"
            "sql.Query('CREATE TABLE s(a INTEGER, b TEXT, c REAL)')"
            "sql.Query('BEGIN')"
            "for i = 1, " + std::to_string(kRows) + " do sql.QueryTyped('INSERT INTO s VALUES (?, ?, ?)', i, 'row ' .. i, i / 4) end "
            "sql.Query('COMMIT')");

        const std::string path = folder.Path() + "/reference.db";
        if (sqlite3_open_v2(path.c_str(), &reference, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                                                          SQLITE_OPEN_PRIVATECACHE, nullptr) != SQLITE_OK)
            abort();
        // The recursive query counts i from 1 to kRows and yields the same rows as the script
        // above. It divides by 4.0 because SQLite truncates integer division: 1 / 4 would store 0
        // where the script stores 0.25.
        Exec("PRAGMA synchronous = OFF; PRAGMA read_uncommitted = 1; PRAGMA temp_store = MEMORY;"
             "CREATE TABLE t(a INTEGER, b TEXT); CREATE TABLE s(a INTEGER, b TEXT, c REAL);"
             "INSERT INTO s SELECT * FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kRows) + ") SELECT i, 'row ' || i, i / 4.0 FROM n)");
    }
    ~Environment()
    {
        sqlite3_close(reference);
        host->Shutdown();
    }

    void Run(const std::string& code)
    {
        if (!host->RunLua(code, "bench"))
            abort();
    }
    void Exec(const std::string& sql)
    {
        if (sqlite3_exec(reference, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            abort();
    }

    // Declared before host because both databases need the folder: members are destroyed in
    // reverse order, so the folder goes last.
    TempDir folder;
    std::unique_ptr<Harness::Host> host;
    sqlite3* reference = nullptr;
};

Environment& Env()
{
    // Created by the first benchmark that asks, then shared. Callers fetch it before their timing
    // loop, which keeps the setup out of the measurement.
    static Environment* environment = new Environment;
    return *environment;
}

void InsertsScript(benchmark::State& state)
{
    Environment& env = Env();
    // The DELETE makes each iteration start from an empty t, so the table does not grow from one
    // to the next. It is part of the measured time, as in InsertsC.
    const std::string code = "sql.Query('DELETE FROM t') sql.Query('BEGIN') for i = 1, " + std::to_string(kInserts) +
                             " do sql.QueryTyped('INSERT INTO t VALUES (?, ?)', i, 'value') end sql.Query('COMMIT')";
    for (auto _ : state)
        env.Run(code);
}
BENCHMARK(InsertsScript)->Unit(benchmark::kMillisecond);

void InsertsC(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        env.Exec("DELETE FROM t");
        env.Exec("BEGIN");
        for (int i = 1; i <= kInserts; ++i)
        {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(env.reference, "INSERT INTO t VALUES (?, ?)", -1, &statement, nullptr);
            sqlite3_bind_int64(statement, 1, i);
            sqlite3_bind_text(statement, 2, "value", 5, SQLITE_TRANSIENT);
            // An INSERT yields no rows, so a single step ends in SQLITE_DONE. A failed prepare
            // also stops here, since statement stays null and stepping null returns an error.
            if (sqlite3_step(statement) != SQLITE_DONE)
                abort();
            sqlite3_finalize(statement);
        }
        env.Exec("COMMIT");
    }
}
BENCHMARK(InsertsC)->Unit(benchmark::kMillisecond);

void SelectQuery(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
        env.Run("local rows = sql.Query('SELECT a, b, c FROM s') assert(#rows == " + std::to_string(kRows) + ")");
}
BENCHMARK(SelectQuery)->Unit(benchmark::kMillisecond);

void SelectQueryTyped(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
        env.Run("local rows = sql.QueryTyped('SELECT a, b, c FROM s') assert(#rows == " + std::to_string(kRows) + ")");
}
BENCHMARK(SelectQueryTyped)->Unit(benchmark::kMillisecond);

// Every value copied out as text, as sql.Query hands them over.
void SelectCText(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(env.reference, "SELECT a, b, c FROM s", -1, &statement, nullptr);
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            std::vector<std::string>& row = rows.emplace_back();
            for (int c = 0; c < columns; ++c)
            {
                // SQLite owns this text and may discard it at the next step, so it is copied at
                // once. A SQL NULL arrives as a null pointer and is stored as the word NULL.
                const unsigned char* text = sqlite3_column_text(statement, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
        }
        sqlite3_finalize(statement);
        if (rows.size() != size_t(kRows))
            abort();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(SelectCText)->Unit(benchmark::kMillisecond);

// Typed values copied out, as sql.QueryTyped hands them over.
void SelectCTyped(benchmark::State& state)
{
    struct Row
    {
        int64_t a;
        std::string b;
        double c;
    };
    Environment& env = Env();
    for (auto _ : state)
    {
        std::vector<Row> rows;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(env.reference, "SELECT a, b, c FROM s", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            // The pointer is fetched before the length, because fetching can convert the value and
            // change its size. It would be null for an empty or NULL value, but b is 'row ' plus a
            // number in every row.
            const void* bytes = sqlite3_column_blob(statement, 1);
            const int length = sqlite3_column_bytes(statement, 1);
            rows.push_back({sqlite3_column_int64(statement, 0),
                            std::string(static_cast<const char*>(bytes), size_t(length)),
                            sqlite3_column_double(statement, 2)});
        }
        sqlite3_finalize(statement);
        if (rows.size() != size_t(kRows))
            abort();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(SelectCTyped)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
