// The sql library: the menu's private SQLite database "mn.db" in the base
// folder (in memory when the file cannot be opened), opened on first use and
// kept open for the process. sql.Query runs every statement of a text and
// returns all values as text; sql.QueryTyped prepares one statement, binds
// its parameters and keeps the values' types. Failures return false and leave
// the message in sql.m_strError.
//
// Scripts are untrusted, so the connection is locked down at open: no
// attached databases (so no VACUUM INTO either), no virtual tables, no
// tokenizer pointers, no extensions, temporary storage kept in memory,
// defensive mode, and no trust in functions called from the schema.
#include <sqlite3.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foyer/Globals.h"
#include "lua/LuaUser.h"
#include "services/ISharedServices.h"

LUA_LIBRARY(sql);

// The connection, null until the first call (and while no database opens).
sqlite3* g_SqlDatabase = nullptr;

namespace
{

constexpr int kSqlDbconfigEnableFts3Tokenizer = 1004;
constexpr int kSqlDbconfigEnableLoadExtension = 1005;
constexpr int kSqlDbconfigDefensive = 1010;
constexpr int kSqlDbconfigTrustedSchema = 1017;

constexpr int64_t kLargestExactInteger = 9007199254740991;  // 2^53 - 1

struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
typedef std::unique_ptr<sqlite3_stmt, StatementFinalizer> Statement;

bool EqualsNoCase(const char* a, const char* b)
{
    return a && strcasecmp(a, b) == 0;
}

// Refuses what a script must not reach. It raises nothing and calls no script.
int SqlAuthorizer(void*, int action, const char* first, const char* second, const char*, const char*)
{
    switch (action)
    {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        // The function's name is the second text.
        return EqualsNoCase(second, "fts3_tokenizer") || EqualsNoCase(second, "load_extension") ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
        // Reading these stays allowed; setting them does not.
        if (second && (EqualsNoCase(first, "temp_store") || EqualsNoCase(first, "temp_store_directory") ||
                       EqualsNoCase(first, "data_store_directory")))
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

sqlite3* OpenConnection(const char* path)
{
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    if (sqlite3_open_v2(path, &db, flags, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

void Harden(sqlite3* db)
{
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db, kSqlDbconfigEnableLoadExtension, 0, nullptr);
    sqlite3_db_config(db, kSqlDbconfigEnableFts3Tokenizer, 0, nullptr);
    sqlite3_db_config(db, kSqlDbconfigTrustedSchema, 0, nullptr);
    sqlite3_set_authorizer(db, &SqlAuthorizer, nullptr);
}

void SqlOpenDatabase()
{
    g_SqlDatabase = nullptr;

    // A base folder too long for the path buffer opens no file at all
    // (rather than one at a cut-off path).
    char path[260];
    const char* base = g_pSharedServices ? g_pSharedServices->GetBaseDirectory() : nullptr;
    const int length = base ? snprintf(path, sizeof(path), "%s/%s", base, "mn.db") : -1;
    sqlite3* db = length > 0 && size_t(length) < sizeof(path) ? OpenConnection(path) : nullptr;
    if (!db)
        db = OpenConnection(":memory:");
    if (!db)
        return;

    sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA read_uncommitted = 1; PRAGMA temp_store = MEMORY;", nullptr,
                 nullptr, nullptr);
    sqlite3_db_config(db, kSqlDbconfigDefensive, 1, nullptr);
    Harden(db);
    g_SqlDatabase = db;
}

// sql.m_strError = text, when the global sql is a table.
void SqlSetError(ILuaRuntime* lua, const char* text)
{
    lua->PushSpecial(0);
    lua->GetField(-1, "sql");
    if (lua->TypeAt(-1) == LuaType_Table)
    {
        lua->PushString("m_strError");
        lua->PushString(text);
        lua->SetTable(-3);
    }
    lua->Pop(2);
}

int SqlFail(ILuaRuntime* lua, const char* text)
{
    SqlSetError(lua, text);
    lua->PushBoolean(false);
    return 1;
}

// The database, opened on first use; null (with the failure returned) when
// not even an in-memory one could be opened.
sqlite3* Database()
{
    if (!g_SqlDatabase)
        SqlOpenDatabase();
    return g_SqlDatabase;
}

const char* const kNoDatabase = "the database could not be opened";

// The column names of a statement, pushed once onto the stack so each row
// copies them instead of making them again; null names are left out.
struct ColumnNames
{
    ColumnNames(ILuaRuntime* lua, sqlite3_stmt* statement, int columns) : first(lua->GetTop() + 1)
    {
        present.resize(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
        {
            const char* name = sqlite3_column_name(statement, c);
            present[size_t(c)] = name != nullptr;
            lua->PushString(name ? name : "");
        }
    }
    int Position(int column) const { return first + column; }

    int first;
    std::vector<bool> present;
};

int SqlQuery(ILuaRuntime* lua)
{
    const char* text = lua->CheckString(1);
    sqlite3* db = Database();
    if (!db)
        return SqlFail(lua, kNoDatabase);
    if (!text || !*text)
        return SqlFail(lua, "No Query");

    lua->CreateTable(0, 0);
    const int result = lua->GetTop();
    // Local to the call: script code run from inside it (a finaliser) may
    // run another query.
    int32_t rowIndex = 1;
    // Every statement of the text in turn; the rows of all of them go into
    // one table, each value as text ("NULL" for SQL NULL). The statements
    // run here rather than in sqlite3_exec's row callback, so nothing that
    // can raise a script error runs inside SQLite, and the statement is
    // finalised on every path.
    const char* rest = text;
    while (rest && *rest)
    {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, rest, -1, &raw, &tail) != SQLITE_OK)
        {
            sqlite3_finalize(raw);
            return SqlFail(lua, sqlite3_errmsg(db));
        }
        Statement statement(raw);
        rest = tail;
        if (!raw)
            continue;  // only white space or a comment
        const int columns = sqlite3_column_count(raw);
        const ColumnNames names(lua, raw, columns);
        int step;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW)
        {
            lua->PushInteger(rowIndex++);
            lua->CreateTable(0, columns);
            for (int c = 0; c < columns; ++c)
            {
                if (!names.present[size_t(c)])
                    continue;
                const char* value = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                lua->PushValue(names.Position(c));
                lua->PushString(value ? value : "NULL");
                lua->SetTable(-3);
            }
            lua->SetTable(result);
        }
        lua->Pop(columns);
        if (step != SQLITE_DONE)
        {
            // The error text before finalising, which may replace it.
            const std::string message = sqlite3_errmsg(db);
            statement.reset();
            return SqlFail(lua, message.c_str());
        }
    }
    if (rowIndex < 2)
        return 0;
    lua->PushValue(result);
    return 1;
}
LUA_FUNCTION(sql, Query, SqlQuery);

bool IsBoolDeclType(const char* declared)
{
    if (!declared)
        return false;
    const size_t length = strlen(declared);
    return (length == 4 && strcasecmp(declared, "bool") == 0) || (length == 7 && strcasecmp(declared, "boolean") == 0);
}

// Binds argument position to parameter; false with the message pushed as
// the failure when it cannot.
int BindArgument(ILuaRuntime* lua, sqlite3_stmt* statement, int parameter, int position)
{
    switch (lua->TypeAt(position))
    {
    case LuaType_Nil:
        return sqlite3_bind_null(statement, parameter);
    case LuaType_Bool:
        return sqlite3_bind_int(statement, parameter, lua->ToBoolean(position) ? 1 : 0);
    case LuaType_Number:
    {
        // Integral values inside the 64-bit range bind as integers; any other
        // (fractions, 2^63 and beyond, infinities, NaN) as doubles.
        const double value = lua->ToNumber(position);
        double whole = 0.0;
        if (std::modf(value, &whole) == 0.0 && whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)
            return sqlite3_bind_int64(statement, parameter, static_cast<sqlite3_int64>(whole));
        return sqlite3_bind_double(statement, parameter, value);
    }
    case LuaType_String:
    {
        size_t length = 0;
        const char* bytes = lua->ToString(position, &length);
        return sqlite3_bind_text64(statement, parameter, bytes ? bytes : "", bytes ? length : 0, SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    default:
        return -1;
    }
}

int SqlQueryTyped(ILuaRuntime* lua)
{
    const char* text = lua->CheckString(1);
    const int arguments = lua->GetTop() - 1;
    sqlite3* db = Database();
    if (!db)
        return SqlFail(lua, kNoDatabase);

    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, text, -1, &raw, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize(raw);
        return SqlFail(lua, sqlite3_errmsg(db));
    }
    Statement statement(raw);
    const int count = raw ? sqlite3_bind_parameter_count(raw) : 0;
    if (arguments != count)
    {
        statement.reset();
        return SqlFail(lua, "incorrect number of parameters provided");
    }
    for (int k = 1; k <= count; ++k)
    {
        const int bound = BindArgument(lua, raw, k, k + 1);
        if (bound == -1)
        {
            statement.reset();
            return SqlFail(lua, "unsupported parameter type for binding");
        }
        if (bound != SQLITE_OK)
        {
            const std::string message = sqlite3_errmsg(db);
            statement.reset();
            return SqlFail(lua, message.c_str());
        }
    }

    lua->CreateTable(0, 0);
    const int result = lua->GetTop();
    if (!raw)
        return 1;  // only white space or a comment: no rows
    const int columns = sqlite3_column_count(raw);
    const ColumnNames names(lua, raw, columns);
    std::vector<bool> declaredBool(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        declaredBool[size_t(c)] = IsBoolDeclType(sqlite3_column_decltype(raw, c));
    int32_t rowIndex = 1;
    int step;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW)
    {
        lua->PushInteger(rowIndex++);
        lua->CreateTable(0, columns);
        for (int c = 0; c < columns; ++c)
        {
            if (!names.present[size_t(c)])
                continue;
            const int name = names.Position(c);
            switch (sqlite3_column_type(raw, c))
            {
            case SQLITE_INTEGER:
            {
                const sqlite3_int64 value = sqlite3_column_int64(raw, c);
                lua->PushValue(name);
                if (declaredBool[size_t(c)])
                    lua->PushBoolean(value != 0);
                else if (value >= -kLargestExactInteger && value <= kLargestExactInteger)
                    lua->PushNumber(double(value));
                else
                {
                    char digits[64];
                    snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(value));
                    lua->PushString(digits);
                }
                lua->SetTable(-3);
                break;
            }
            case SQLITE_FLOAT:
                lua->PushValue(name);
                lua->PushNumber(sqlite3_column_double(raw, c));
                lua->SetTable(-3);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
            {
                const void* bytes = sqlite3_column_blob(raw, c);
                const int length = sqlite3_column_bytes(raw, c);
                lua->PushValue(name);
                if (bytes && length > 0)
                    lua->PushString(static_cast<const char*>(bytes), size_t(length));
                else
                    lua->PushString("");
                lua->SetTable(-3);
                break;
            }
            default:
                break;  // NULL: the key stays absent
            }
        }
        lua->SetTable(result);
    }
    lua->Pop(columns);
    if (step != SQLITE_DONE)
    {
        const std::string message = sqlite3_errmsg(db);
        statement.reset();
        return SqlFail(lua, message.c_str());
    }
    lua->PushValue(result);
    return 1;
}
LUA_FUNCTION(sql, QueryTyped, SqlQueryTyped);
} // namespace
