// Class ids of userdata: decided by the metatable alone, whatever scripts do
// to metatables and to the runtime's registry entries, and never carried from
// a dropped metatable to a table that takes its address, nor from a closed
// state to the next.
#include <string>
#include <vector>

#include "LuaHostFixture.h"

namespace
{
constexpr int kGadget = 40;
constexpr int kGizmo = 41;

// types(...): the TypeAt of every argument, joined by spaces.
int NativeTypes(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    std::string text;
    for (int i = 1; i <= rt->GetTop(); ++i)
        text += (i > 1 ? " " : "") + std::to_string(rt->TypeAt(i));
    rt->PushString(text.c_str(), text.size());
    return 1;
}

// The class test of a method call: whether the value has the class id, and
// the block a class would then read.
TypedUserData* ClassBlockAt(ILuaRuntime* rt, int position, int id, bool* hasType)
{
    *hasType = rt->IsTypeAt(position, id);
    return *hasType ? rt->ToUserdata(position) : nullptr;
}

// is(value, id): IsTypeAt, and the block a class would read (ToUserdata of a
// value of that type).
int NativeIs(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    int id = static_cast<int>(rt->ToNumber(2));
    bool hasType = false;
    TypedUserData* block = ClassBlockAt(rt, 1, id, &hasType);
    rt->PushBoolean(rt->IsTypeAt(1, id));
    rt->PushBoolean(hasType);
    rt->PushBoolean(block != nullptr);
    return 3;
}

// newblock(): a block of header size without a metatable.
int NativeNewBlock(lua_State* L)
{
    Bind(L)->NewUserdata(sizeof(TypedUserData));
    return 1;
}

class ClassIdTest : public LuaHostTest
{
public:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        Register("types", NativeTypes);
        Register("is", NativeIs);
        Register("newblock", NativeNewBlock);
    }

    // Publishes the metatable made (or found) under name with id as a global.
    void Class(const char* name, int id, const char* global)
    {
        ASSERT_TRUE(rt->MetatableByName(name, id));
        rt->GlobalTable()->SetMember(global);
    }

    // A new block of the type as a global.
    void Value(int id, const char* global)
    {
        rt->PushTypedUserdata(&m_object, id);
        rt->GlobalTable()->SetMember(global);
    }

    // A block without a metatable as a global.
    void Blank(const char* global)
    {
        rt->NewUserdata(sizeof(TypedUserData));
        rt->GlobalTable()->SetMember(global);
    }

    // The type of a global, read from C++.
    int TypeOf(const char* global)
    {
        rt->GlobalTable()->Push();
        rt->GetField(-1, global);
        int type = rt->TypeAt(-1);
        rt->Pop(2);
        return type;
    }

    // Whether PushTypeMetatable(id) gives the table of a global.
    bool TypeMetatableIs(int id, const char* global)
    {
        if (!rt->PushTypeMetatable(id))
            return false;
        rt->GlobalTable()->Push();
        rt->GetField(-1, global);
        bool same = rt->CompareValues(-1, -3);
        rt->Pop(3);
        return same;
    }

    int m_object = 0;
};

// Lua code that replaces every registry entry holding the table of a global
// with a value (the runtime's reference to a class metatable is among them).
std::string ReplaceInRegistry(const char* global, const char* value)
{
    return std::string("local reg = debug.getregistry()\n"
                       "for k, v in pairs(reg) do if v == ") + global + " then reg[k] = " + value + " end end\n";
}
} // namespace

// The class follows the metatable at every call, and a native call that
// reads several classes in a row reads each right.
TEST_F(ClassIdTest, MetatableSwapsAreFollowed)
{
    Class("Gadget", kGadget, "GadgetMeta");
    Class("Gizmo", kGizmo, "GizmoMeta");
    Value(kGadget, "v");
    Value(kGizmo, "w");
    struct Step
    {
        const char* script;
        int type;
    };
    const Step steps[] = {
        {"", kGadget},
        {"debug.setmetatable(v, GizmoMeta)", kGizmo},
        {"debug.setmetatable(v, {})", LuaType_UserData},
        {"debug.setmetatable(v, nil)", LuaType_UserData},
        {"debug.setmetatable(v, GadgetMeta)", kGadget},
        {"debug.setmetatable(v, setmetatable({}, GadgetMeta))", LuaType_UserData},
        {"debug.setmetatable(v, GadgetMeta)", kGadget},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.script);
        Run(step.script);
        EXPECT_EQ(TypeOf("v"), step.type);
    }
    Run("mixed = types(v, w, v, {}, w, w, v)");
    EXPECT_EQ(Global("mixed"), "40 41 40 5 41 41 40");

    // A block moved to another class's metatable has that class's type; its
    // own type byte stays (the class reading it treats it as null).
    Run("debug.setmetatable(v, GizmoMeta) r1 = table.concat({tostring(select(1, is(v, 41))), "
        "tostring(select(2, is(v, 41))), tostring(select(3, is(v, 41))), tostring(select(1, is(v, 40)))}, ' ')");
    EXPECT_EQ(Global("r1"), "true true true false");
    rt->GlobalTable()->Push();
    rt->GetField(-1, "v");
    bool hasType = true;
    TypedUserData* block = ClassBlockAt(rt, -1, kGadget, &hasType);
    EXPECT_FALSE(hasType);
    EXPECT_EQ(block, nullptr);
    block = ClassBlockAt(rt, -1, kGizmo, &hasType);
    EXPECT_TRUE(hasType);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->typeId, kGadget);
    rt->Pop(2);

    // Non-userdata never have a class id, whatever id is asked for.
    Run("r2 = table.concat({tostring(is({}, 5)), tostring(select(2, is({}, 5))), tostring(select(3, is({}, 5))), "
        "tostring(is(1, 40)), tostring(is(nil, 0))}, ' ')");
    EXPECT_EQ(Global("r2"), "true true false false true");
}

// A name registered anew gets its new table an id of its own; a table keeps
// the first id it was given; an id given to a second table stays the first
// table's for pushes and names.
TEST_F(ClassIdTest, ReRegisteredNamesAndSharedIds)
{
    Class("Gadget", kGadget, "First");
    rt->NewTable();
    rt->GlobalTable()->SetMember("Second");
    rt->GlobalTable()->Push();
    rt->GetField(-1, "Second");
    rt->RegisterMetaTable("Gadget", rt->ObjectAt(-1));
    rt->Pop(2);
    Class("Gadget", kGizmo, "SecondAgain");
    Run("same = Second == SecondAgain");
    EXPECT_EQ(Global("same"), "true");
    Class("Gadget", 42, "SecondThird");  // has an id already: keeps it
    Run("a, b = newblock(), newblock() debug.setmetatable(a, First) debug.setmetatable(b, Second)");
    EXPECT_EQ(Global("types(a, b)"), "40 41");
    EXPECT_TRUE(TypeMetatableIs(kGadget, "First"));
    EXPECT_TRUE(TypeMetatableIs(kGizmo, "Second"));
    EXPECT_FALSE(rt->PushTypeMetatable(42));
    EXPECT_STREQ(rt->TypeIdName(kGadget), "Gadget");
    EXPECT_STREQ(rt->TypeIdName(kGizmo), "Gadget");

    // A third table given the taken id 40.
    Class("Gizmo", kGadget, "Third");
    Run("c = newblock() debug.setmetatable(c, Third)");
    EXPECT_EQ(Global("types(a, b, c)"), "40 41 40");
    EXPECT_TRUE(TypeMetatableIs(kGadget, "First"));
    EXPECT_STREQ(rt->TypeIdName(kGadget), "Gadget");

    // Once a script takes the first table's reference away, the id's
    // metatable is the next table that still holds it.
    Run(ReplaceInRegistry("First", "false"));
    EXPECT_EQ(Global("types(a, b, c)"), "7 41 40");
    EXPECT_TRUE(TypeMetatableIs(kGadget, "Third"));
}

// The runtime's reference to a class metatable lives in the registry, which
// scripts reach: a reference replaced by anything (another table included)
// ends the class of that table, until the table is registered again or the
// reference given back; the replacing table never gains the class.
TEST_F(ClassIdTest, ReferenceReplacedByAScript)
{
    Class("Gadget", kGadget, "GadgetMeta");
    Value(kGadget, "v");
    Blank("other");
    Run("Fake = {} debug.setmetatable(other, Fake)");
    Run(ReplaceInRegistry("GadgetMeta", "Fake"));
    EXPECT_EQ(Global("types(v, other)"), "7 7");
    EXPECT_EQ(TypeOf("v"), LuaType_UserData);
    EXPECT_FALSE(rt->PushTypeMetatable(kGadget));

    // Given back by the script: the class stands again.
    Run(ReplaceInRegistry("Fake", "GadgetMeta"));
    EXPECT_EQ(Global("types(v, other)"), "40 7");
    EXPECT_TRUE(TypeMetatableIs(kGadget, "GadgetMeta"));

    // Replaced again, then registered again by name: a new reference.
    Run(ReplaceInRegistry("GadgetMeta", "12"));
    EXPECT_EQ(Global("types(v, other)"), "7 7");
    size_t live = rt->LiveReferenceCount();
    Class("Gadget", kGadget, "GadgetMetaAgain");
    EXPECT_EQ(Global("types(v, other)"), "40 7");
    EXPECT_TRUE(TypeMetatableIs(kGadget, "GadgetMeta"));
    EXPECT_EQ(rt->LiveReferenceCount(), live);  // the runtime's own references are not in the ledger
    // Only one reference of the table stands: replacing it ends the class.
    Run(ReplaceInRegistry("GadgetMeta", "nil"));
    EXPECT_EQ(Global("types(v, other)"), "7 7");

    // The runtime's other tables replaced wholesale change nothing more.
    Class("Gadget", kGadget, "GadgetMeta");
    Run("local reg = debug.getregistry()\n"
        "for k, v in pairs(reg) do\n"
        "  if type(v) == 'table' and v ~= _G and v ~= GadgetMeta and k ~= '_LOADED' then reg[k] = 'replaced' end\n"
        "end\n");
    EXPECT_EQ(Global("types(v, other)"), "40 7");
    EXPECT_TRUE(TypeMetatableIs(kGadget, "GadgetMeta"));
}

// Class metatables whose every reference a script dropped are collected;
// tables later made at their addresses are ordinary tables.
TEST_F(ClassIdTest, TablesAtTheAddressesOfCollectedMetatablesHaveNoClass)
{
    // Each metatable is made between two tables that stay alive, so its
    // block is not merged with a neighbour once freed and the allocator
    // gives it to a later table of the same size.
    constexpr int kCount = 40;
    constexpr int kFirstId = 100;
    Run("local n = " + std::to_string(kCount) + "\n"
        "metas, pads = loadstring('return {' .. string.rep('false,', n) .. '}, {' .. string.rep('false,', 2 * n) .. '}')()\n"
        "for i = 1, n do pads[2 * i - 1] = {} metas[i] = {} pads[2 * i] = {} end\n");
    for (int i = 1; i <= kCount; ++i)
    {
        std::string name = "Gadget" + std::to_string(i);
        rt->GlobalTable()->Push();
        rt->GetField(-1, "metas");
        rt->PushNumber(i);
        rt->GetTable(-2);
        rt->RegisterMetaTable(name.c_str(), rt->ObjectAt(-1));
        rt->Pop(3);
        ASSERT_TRUE(rt->MetatableByName(name.c_str(), kFirstId + i));
        rt->Pop();
    }
    rt->Cycle();  // frees the handles ObjectAt made
    Blank("blank");
    Run("debug.setmetatable(blank, metas[1]) before = types(blank) debug.setmetatable(blank, nil)\n"
        "watch, addresses, dropped = setmetatable({}, {__mode = 'k'}), {}, {}\n"
        "for _, m in ipairs(metas) do watch[m] = true addresses[tostring(m)] = true dropped[m] = true end\n"
        "local reg = debug.getregistry()\n"
        "for k, v in pairs(reg) do if dropped[v] then reg[k] = nil end end\n"
        "for _, v in pairs(reg) do\n"
        "  if type(v) == 'table' then for k, m in pairs(v) do if dropped[m] then v[k] = nil end end end\n"
        "end\n"
        "metas, dropped = nil, nil\n");
    EXPECT_EQ(Global("before"), std::to_string(kFirstId + 1));
    Run("collectgarbage() collectgarbage()\n"
        "alive = 0 for _ in pairs(watch) do alive = alive + 1 end\n"
        "local made = {}\n"
        "for i = 1, 20000 do made[i] = {} end\n"
        "reused, classed = 0, 0\n"
        "for i = 1, #made do\n"
        "  if addresses[tostring(made[i])] then\n"
        "    reused = reused + 1\n"
        "    lastReused = made[i]\n"
        "    debug.setmetatable(blank, made[i])\n"
        "    if types(blank) ~= '7' then classed = classed + 1 end\n"
        "  end\n"
        "end\n");
    EXPECT_EQ(Global("alive"), "0") << "the metatables were not collected";
    EXPECT_EQ(Global("classed"), "0");
    RecordProperty("addresses_reused", Global("reused"));
    EXPECT_NE(Global("reused"), "0") << "no table was made at a collected metatable's address";
    Run("debug.setmetatable(blank, lastReused)");
    EXPECT_EQ(TypeOf("blank"), LuaType_UserData);
    for (int i = 1; i <= kCount; ++i)
        EXPECT_FALSE(rt->PushTypeMetatable(kFirstId + i)) << i;
    // A name registered again: a new table and class, which no reused
    // table is.
    Class("Gadget1", kFirstId + 1, "GadgetMeta");
    Value(kFirstId + 1, "v");
    EXPECT_EQ(Global("types(v, blank)"), std::to_string(kFirstId + 1) + " 7");
}

// Class records belong to their state: the next state (possibly at the same
// address, with tables at the same addresses) starts without classes.
TEST_F(ClassIdTest, NextStateStartsWithoutClasses)
{
    int sameState = 0;
    int sameTable = 0;
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        lua_State* state = rt->GetLuaState();
        Class("Gadget", kGadget + round, "GadgetMeta");
        std::string address = Global("GadgetMeta");
        Value(kGadget + round, "v");
        EXPECT_EQ(TypeOf("v"), kGadget + round);
        Open();
        sameState += rt->GetLuaState() == state ? 1 : 0;
        Register("types", NativeTypes);
        EXPECT_FALSE(rt->PushTypeMetatable(kGadget + round));
        EXPECT_STREQ(rt->TypeIdName(kGadget + round), "unknown");
        Blank("blank");
        Run("t = {} debug.setmetatable(blank, t)");
        sameTable += Global("t") == address ? 1 : 0;
        EXPECT_EQ(Global("types(blank)"), "7");
        EXPECT_FALSE(rt->MetatableByName("Gadget", -1));
    }
    RecordProperty("same_state_address", sameState);
    RecordProperty("same_table_address", sameTable);
}
