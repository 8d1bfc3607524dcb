// Conversions between KeyValues trees and script tables of the menu state.
#include "lua/KeyValuesTable.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "foyer/Globals.h"
#include "lua/LuaObject.h"
#include "tier1/KeyValues.h"

namespace
{
// The child's name, cut to maxLength bytes, lower-cased unless preserveCase.
std::string ChildKey(const KeyValues* child, size_t maxLength, bool preserveCase)
{
    std::string key = child->GetName();
    // The cut counts bytes, so it can split a multi-byte character, and long names with the same
    // beginning become the same key.
    if (key.size() > maxLength)
        key.resize(maxLength);
    if (!preserveCase)
    {
        for (char& c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

// A float value cut to four decimals in single precision; products of 2^23
// or more in magnitude have no fraction left to cut.
float CutFloat(float value)
{
    float scaled = value * 10000.0f;
    // floor rounds towards minus infinity: 1.23456 becomes 1.2345, but -1.23456 becomes -1.2346.
    // NaN fails the comparison and passes through.
    if (std::fabs(scaled) < 8388608.0f)
        scaled = std::floor(scaled);
    return scaled * 0.0001f;
}

void ReportTooDeep()
{
    // Without a menu state the branch is still left out, only without a message.
    if (g_pMenuLua)
        g_pMenuLua->ReportErrorFormatted("KeyValues: nested deeper than %d levels, the rest is left out\n", kKeyValuesTableMaxDepth);
}

// Turns each child into a member named after it. Children whose keys become equal, for example by
// lower-casing, share one member, so use TreeToList where repeats or order matter.
void TreeToTable(KeyValues* node, ILuaObject* table, bool preserveCase, int depth)
{
    for (KeyValues* child = node->GetFirstSubKey(); child; child = child->GetNextKey())
    {
        std::string key = ChildKey(child, 511, preserveCase);
        switch (child->GetDataType())
        {
        case KeyValues::TYPE_NONE:
        {
            // Checked before the sub-table is made, so a branch that is too deep leaves no member
            // at all.
            if (depth >= kKeyValuesTableMaxDepth)
            {
                ReportTooDeep();
                break;
            }
            CLuaTable sub;
            // The sub-table is attached first and filled afterwards; this works because script
            // tables are held by reference.
            table->SetMemberParsedObject(key.c_str(), &sub);
            TreeToTable(child, &sub, preserveCase, depth + 1);
            break;
        }
        case KeyValues::TYPE_INT:
            table->SetMemberParsedDouble(key.c_str(), child->GetInt());
            break;
        case KeyValues::TYPE_FLOAT:
            table->SetMemberParsedFloat(key.c_str(), CutFloat(child->GetFloat()));
            break;
        default:
            table->SetMemberParsedString(key.c_str(), child->GetString());
            break;
        }
    }
}

// Builds an array of {Key, Value} entries in tree order, so repeated names survive. Keys are cut
// at 127 bytes here, not 511.
void TreeToList(KeyValues* node, ILuaObject* list, bool preserveCase, int depth)
{
    int index = 1;
    // Counts only the children named "0", apart from the list position: children "0", "a", "0" get
    // the keys "1", "a", "2" at positions 1, 2, 3.
    int counter = 1;
    for (KeyValues* child = node->GetFirstSubKey(); child; child = child->GetNextKey())
    {
        std::string key = ChildKey(child, 127, preserveCase);
        if (key == "0")
        {
            char number[16];
            std::snprintf(number, sizeof(number), "%i", counter++);
            key = number;
        }
        CLuaTable entry;
        entry.SetMemberString("Key", key.c_str());
        list->SetIndexObject(float(index++), &entry);
        switch (child->GetDataType())
        {
        case KeyValues::TYPE_NONE:
        {
            // The entry is already in the list, so a branch that is too deep keeps its Key but has
            // no Value.
            if (depth >= kKeyValuesTableMaxDepth)
            {
                ReportTooDeep();
                break;
            }
            CLuaTable sub;
            entry.SetMemberObject("Value", &sub);
            TreeToList(child, &sub, preserveCase, depth + 1);
            break;
        }
        case KeyValues::TYPE_INT:
            // Exact: a float would round ints above 2^24.
            entry.SetMemberDouble("Value", child->GetInt());
            break;
        case KeyValues::TYPE_FLOAT:
            // Passed on as stored, without the four-decimal cut that TreeToTable makes.
            entry.SetMemberFloat("Value", child->GetFloat());
            break;
        default:
            entry.SetMemberString("Value", child->GetString());
            break;
        }
    }
}

// Adds the members of the table at tablePosition to node. seenPosition holds
// the tables on the current path (seen[t] = true), so a table inside itself
// is refused instead of followed.
void TableToTree(ILuaRuntime* lua, int seenPosition, int tablePosition, KeyValues* node, int depth)
{
    // Both positions must be absolute, as the pushes below would shift relative ones. The table is
    // marked before its members are read, so even a direct reference to itself is caught.
    lua->PushValue(tablePosition);
    lua->PushBoolean(true);
    lua->SetTable(seenPosition);

    std::string name;
    lua->PushNil();
    while (lua->Next(tablePosition))
    {
        // key at -2, value at -1. The key's text comes from a copy, so the
        // walk's own key is never converted.
        int keyType = lua->TypeAt(-2);
        if (keyType != LuaType_String && keyType != LuaType_Number)
        {
            // Drops the value only; Next needs the key left on top to find the following pair.
            lua->Pop(1);
            continue;
        }
        lua->PushValue(-2);
        size_t length = 0;
        const char* text = lua->ToString(-1, &length);
        // Copied before the pop, because text made from a number key belongs to the stack copy
        // alone.
        name.assign(text ? text : "", text ? length : 0);
        lua->Pop(1);

        switch (lua->TypeAt(-1))
        {
        case LuaType_Table:
        {
            lua->PushValue(-1);
            // Looks the table up by identity, so a different table with equal contents is not
            // taken for a loop.
            lua->GetTable(seenPosition);
            bool onPath = lua->TypeAt(-1) != LuaType_Nil;
            lua->Pop(1);
            if (onPath)
            {
                lua->ReportErrorFormatted("KeyValues: a table that contains itself is left out (key '%s')\n", name.c_str());
                // This leaves the switch, not the loop, so the shared pop below still removes the
                // value.
                break;
            }
            if (depth >= kKeyValuesTableMaxDepth)
            {
                ReportTooDeep();
                break;
            }
            KeyValues* child = node->CreateNewKey();
            child->SetName(name.c_str());
            // The value is on top, so GetTop gives its absolute position for the nested walk,
            // which must leave the stack at the same height.
            TableToTree(lua, seenPosition, lua->GetTop(), child, depth + 1);
            break;
        }
        case LuaType_String:
        case LuaType_Number:
        {
            // The value is popped next, so converting a number in place is fine.
            const char* value = lua->ToString(-1);
            node->SetString(name.c_str(), value ? value : "");
            break;
        }
        case LuaType_Bool:
            node->SetString(name.c_str(), lua->ToBoolean(-1) ? "1" : "0");
            break;
        // Functions, userdata and other types have no text form here and add nothing to the tree.
        default:
            break;
        }
        lua->Pop(1);
    }

    // Unmarking on the way out means only loops are refused: in {x = t, y = t} the table t is
    // written twice.
    lua->PushValue(tablePosition);
    lua->PushNil();
    lua->SetTable(seenPosition);
}
} // namespace

void KeyValuesToLuaTable(KeyValues* node, ILuaObject* table, bool preserveCase)
{
    if (node && table)
        TreeToTable(node, table, preserveCase, 1);
}

void KeyValuesToLuaList(KeyValues* node, ILuaObject* table, bool preserveCase)
{
    if (node && table)
        TreeToList(node, table, preserveCase, 1);
}

// Adds to whatever node already holds; nothing is cleared first. The walk runs on the menu state's
// stack, so the table must belong to that state. Sibling order follows Next, which promises none.
void LuaTableToKeyValues(ILuaObject* table, KeyValues* node)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !node || !table || !table->IsTable())
        return;
    const int top = lua->GetTop();
    lua->NewTable();
    table->Push();
    // The seen table sits at top + 1 and the source table at top + 2, matching the order of the
    // two pushes.
    TableToTree(lua, top + 1, top + 2, node, 1);
    lua->Pop(lua->GetTop() - top);
}
