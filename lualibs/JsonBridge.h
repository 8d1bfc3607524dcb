// Script tables to JSON text and back, for util.TableToJSON and
// util.JSONToTable.
//
// Two paths give the same results: one goes through the utility library's
// data tree (LuaTableToJsonTree, JsonTreeToLua, then Json::Export / after
// Json::Import), the other converts straight between the script table and the
// JSON text without building the tree. The script functions use the direct
// path; the tests run both over the same inputs and compare them.
#pragma once

#include <string>

#include "lua/ILuaRuntime.h"

namespace Vantor
{
namespace Data
{
class Tree;
}
} // namespace Vantor

// Limits of the conversions (depth counts tables; the outermost is 1).
constexpr int kJsonWriteMaxDepth = 3000;     // deeper tables raise
constexpr int kJsonReadReportDepth = 5000;   // deeper tables are reported and left out
constexpr int kJsonReadMaxChildren = 15000;  // more entries in one table are dropped
// Even with the limits lifted, a document nested deeper than this does not
// read (the script stack holds two values per level).
constexpr int kJsonReadHardDepth = 10000;

// Appends one child per convertible entry of the table to node.
void LuaTableToJsonTree(ILuaObject* table, Vantor::Data::Tree& node, ILuaObject* seen, ILuaRuntime* lua, int depth,
                        std::string& error);
// Sets one entry of target per child of node.
void JsonTreeToLua(ILuaObject* target, const Vantor::Data::Tree& node, ILuaRuntime* lua, int depth, bool ignoreLimits,
                   bool noKeyConversion);

// The table at position as JSON text. False with the error text set when the
// table contains itself or nests too deep.
bool TableToJsonDirect(ILuaRuntime* lua, int position, bool pretty, std::string& out, std::string& error);
bool TableToJsonByTree(ILuaRuntime* lua, int position, bool pretty, std::string& out, std::string& error);
// TableToJsonDirect that pushes the text instead (nothing on an error).
bool PushTableAsJson(ILuaRuntime* lua, int position, bool pretty, std::string& error);

// Reads the JSON text (up to its first zero byte, a UTF-8 byte-order mark
// skipped) and pushes the table. False, with nothing pushed, when it does not
// parse. Depth reports go to the calling script once the text has parsed.
bool JsonToTableDirect(ILuaRuntime* lua, const char* text, bool ignoreLimits, bool noKeyConversion);
bool JsonToTableByTree(ILuaRuntime* lua, const char* text, bool ignoreLimits, bool noKeyConversion);
