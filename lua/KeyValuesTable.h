// Conversions between KeyValues trees and script tables of the menu state.
#pragma once

class ILuaObject;
class KeyValues;

// Trees and tables nested deeper than this are cut there: the deeper section
// or table is left out and reported to the calling script.
constexpr int kKeyValuesTableMaxDepth = 1000;

// Fills the table from the node's children: sections become nested tables,
// ints numbers, floats numbers cut to four decimals, everything else text.
// Names are lower-cased unless preserveCase; a name that is a whole number
// becomes a number key; a later child of the same key replaces an earlier one.
void KeyValuesToLuaTable(KeyValues* node, ILuaObject* table, bool preserveCase);
// Fills the table with one {Key = name, Value = value} entry per child, in
// order; children named "0" get the keys "1", "2", ... in turn.
void KeyValuesToLuaList(KeyValues* node, ILuaObject* table, bool preserveCase);
// Adds the table's members to the node: tables as new sections, strings and
// numbers as string values (replacing a value of the same name), booleans as
// "1" or "0". Keys that are neither strings nor numbers, values of other types
// and tables that contain themselves are left out.
void LuaTableToKeyValues(ILuaObject* table, KeyValues* node);
