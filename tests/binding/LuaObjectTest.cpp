// Value handles of the menu state.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "BareMenuState.h"
#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"
#include "luahost/StandInLuaObject.h"

namespace
{
// A new block whose data points at its own payload (12.5), as value classes make.
struct ValueBlock
{
    // Comes first, so the address of the block is also the address of its header.
    TypedUserData header;
    double payload;
};
int BindingMakeValueBlock(ILuaRuntime* lua)
{
    auto* block = static_cast<ValueBlock*>(lua->NewUserdata(sizeof(ValueBlock)));
    // The data pointer leads back into the same block, so it is valid just as long as the
    // collector keeps the userdata.
    block->header.data = &block->payload;
    block->header.typeId = 0;
    block->payload = 12.5;
    return 1;
}

// With another type as argument 1 the constructor raises a script error and the return is not
// reached. The leak test below counts references around that exit.
int BindingTakeTable(ILuaRuntime*)
{
    CLuaObject table(1, LuaType_Table);
    return 0;
}

// Virtual slot (from 1) of a member function, from the Itanium ABI's
// representation of a pointer to a virtual member: 1 + the vtable offset.
template <class F>
size_t SlotOf(F function)
{
    // A member function pointer is two words here. With 8-byte pointers the third virtual function
    // lies at offset 16 and is stored as 17, so (17 - 1) / 8 + 1 gives 3.
    struct
    {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } raw;
    // Stops the build where member pointers have another size, as the copy below would then read
    // the wrong bytes.
    static_assert(sizeof(function) == sizeof(raw));
    std::memcpy(&raw, &function, sizeof(raw));
    return (raw.pointer - 1) / sizeof(void*) + 1;
}
}

LUA_GLOBAL_FUNCTION(BindingTakeTable, BindingTakeTable);

TEST(LuaObjectLayout, SlotsAreInTheSharedOrder)
{
#define SLOT(cls, fn, n) {#fn, SlotOf(&cls::fn), n}
    // Binary callers find a virtual function by its position. Inserting, removing or moving one
    // shifts the ones after it, and a caller built against the old order would call a different
    // function. The last row shows that CLuaTable's own function follows the 70 inherited ones.
    struct
    {
        const char* name;
        size_t slot;
        size_t expected;
    } slots[] = {
        SLOT(CLuaObject, AssignFrom, 1), SLOT(CLuaObject, SetFromStack, 2), SLOT(CLuaObject, Release, 3),
        SLOT(CLuaObject, GetType, 4), SLOT(CLuaObject, GetString, 5), SLOT(CLuaObject, GetFloat, 6),
        SLOT(CLuaObject, GetInt, 7), SLOT(CLuaObject, GetUserData, 8), SLOT(CLuaObject, SetMember, 9),
        SLOT(CLuaObject, SetMemberObject, 10), SLOT(CLuaObject, SetMemberFloat, 11), SLOT(CLuaObject, SetMemberBool, 12),
        SLOT(CLuaObject, SetMemberString, 13), SLOT(CLuaObject, SetMemberFunction, 14), SLOT(CLuaObject, GetMemberBool, 15),
        SLOT(CLuaObject, GetMemberInt, 16), SLOT(CLuaObject, GetMemberFloat, 17), SLOT(CLuaObject, GetMemberString, 18),
        SLOT(CLuaObject, GetMemberUserData, 19), SLOT(CLuaObject, GetIndexUserData, 20), SLOT(CLuaObject, GetMember, 21),
        SLOT(CLuaObject, GetMemberByObject, 22), SLOT(CLuaObject, SetMetaTable, 23), SLOT(CLuaObject, SetUserData, 24),
        SLOT(CLuaObject, Push, 25), SLOT(CLuaObject, IsNil, 26), SLOT(CLuaObject, IsTable, 27),
        SLOT(CLuaObject, IsString, 28), SLOT(CLuaObject, IsNumber, 29), SLOT(CLuaObject, IsFunction, 30),
        SLOT(CLuaObject, IsUserData, 31), SLOT(CLuaObject, GetIndex, 32), SLOT(CLuaObject, Reserved1, 33),
        SLOT(CLuaObject, SetIndex, 34), SLOT(CLuaObject, SetIndexObject, 35), SLOT(CLuaObject, SetIndexFloat, 36),
        SLOT(CLuaObject, SetIndexBool, 37), SLOT(CLuaObject, SetIndexString, 38), SLOT(CLuaObject, SetIndexFunction, 39),
        SLOT(CLuaObject, GetIndexString, 40), SLOT(CLuaObject, SetMemberByObject, 41), SLOT(CLuaObject, GetBool, 42),
        SLOT(CLuaObject, PushMemberByStackKey, 43), SLOT(CLuaObject, SetMemberFromStack, 44), SLOT(CLuaObject, AssignNumber, 45),
        SLOT(CLuaObject, AssignString, 46), SLOT(CLuaObject, GetDouble, 47), SLOT(CLuaObject, SetMemberParsedFloat, 48),
        SLOT(CLuaObject, SetMemberParsedString, 49), SLOT(CLuaObject, SetMemberParsedObject, 50),
        SLOT(CLuaObject, SetMemberParsedDouble, 51), SLOT(CLuaObject, SetMemberParsedInt, 52), SLOT(CLuaObject, IsBool, 53),
        SLOT(CLuaObject, SetMemberDouble, 54), SLOT(CLuaObject, SetMemberNil, 55), SLOT(CLuaObject, SetIndexNil, 56),
        SLOT(CLuaObject, Reserved2, 57), SLOT(CLuaObject, Reset, 58), SLOT(CLuaObject, SetFromGlobal, 59),
        SLOT(CLuaObject, GetStringWithLength, 60), SLOT(CLuaObject, GetMemberUInt, 61), SLOT(CLuaObject, SetMemberUInt64, 62),
        SLOT(CLuaObject, SetMemberInt, 63), SLOT(CLuaObject, TakeStackValue, 64), SLOT(CLuaObject, RemoveMember, 65),
        SLOT(CLuaObject, RemoveIndex, 66), SLOT(CLuaObject, MemberIsNil, 67), SLOT(CLuaObject, SetIndexDouble, 68),
        SLOT(CLuaObject, GetMemberDouble, 69), SLOT(CLuaObject, GetIndexDouble, 70), SLOT(CLuaTable, SetMemberBytes, 71),
    };
#undef SLOT
    // Expectations instead of assertions, so one moved function lists each slot it shifted.
    for (const auto& slot : slots)
        EXPECT_EQ(slot.slot, slot.expected) << slot.name;
}

using LuaObjectTest = BareMenuState;

// The handle holds two references of the closed state, the table and the member text it last
// returned. In the new state neither number may be used, since it can belong to an unrelated value
// there.
TEST_F(LuaObjectTest, HandleKeptAcrossARestartIsDeadAndLeavesTheNewStateAlone)
{
    CLuaTable table;
    table.SetMemberString("name", "old");
    ASSERT_TRUE(table.IsTable());
    EXPECT_STREQ(table.GetMemberString("name", "default"), "old");  // holds the member too
    StandInLuaRuntime* oldState = lua;

    StartMenuState();
    // The two states must have different addresses here; the case of an equal address has its own
    // test further down.
    ASSERT_NE(lua, oldState);
    size_t liveBefore = lua->LiveReferenceCount();
    StandIn::ClearConsole();

    EXPECT_TRUE(table.IsNil());
    EXPECT_EQ(table.GetType(), -1);
    EXPECT_EQ(table.GetType(), -1);
    // Two GetType calls and an IsNil leave a single line: GetType does not repeat its warning, and
    // IsNil gives none.
    EXPECT_EQ(Console(StandIn::SpewKind::Warning), "CLuaObject:GetType with invalid lua state!\n");
    StandIn::ClearConsole();
    EXPECT_FALSE(table.IsUserData());
    EXPECT_EQ(Console(StandIn::SpewKind::Warning), "This should never happen: CLuaObject used on wrong Lua environment.\n");
    // A dead handle answers like a value that is not a table: the empty text, neither the old
    // member nor the default.
    EXPECT_STREQ(table.GetMemberString("name", "default"), "");
    table.SetMemberString("name", "new");
    // Release may forget its number but must not free it in the new state; the unchanged count
    // shows that.
    table.Release();
    EXPECT_EQ(lua->LiveReferenceCount(), liveBefore);
}

TEST_F(LuaObjectTest, OperationsThatWarnOnlyWarnOnAHandleKeptAcrossARestart)
{
    CLuaTable table;
    CLuaObject block;
    // No object behind the block: the File finaliser that runs when the
    // state closes frees whatever object a File holds.
    lua->PushTypedUserdata(nullptr, LuaType_File);
    block.SetFromStack(-1);
    lua->Pop();

    StartMenuState();
    CLuaObject value("value");
    CLuaObject key("key");
    ASSERT_TRUE(Exec("probe = {}"));
    // Taken after value and key exist, so their references belong to the baseline that each case
    // has to return to.
    const int top = lua->GetTop();
    const size_t live = lua->LiveReferenceCount();

    struct
    {
        const char* name;
        // Each call runs on a handle of the closed state. The two that push a value first show
        // that the value is consumed even though nothing is stored, since the stack height must
        // come out unchanged. The parsed keys cover both the number and the text branch.
        std::function<void()> call;
    } cases[] = {
        {"SetMember", [&] { lua->PushString("pushed"); table.SetMember("k"); }},
        {"SetMemberObject", [&] { table.SetMemberObject("k", &value); }},
        {"SetIndex", [&] { lua->PushString("pushed"); table.SetIndex(1); }},
        {"SetIndexObject", [&] { table.SetIndexObject(1, &value); }},
        {"SetMemberByObject", [&] { table.SetMemberByObject(&key, &value); }},
        {"RemoveMember", [&] { table.RemoveMember("k"); }},
        {"RemoveIndex", [&] { table.RemoveIndex(1); }},
        {"SetMemberNil", [&] { table.SetMemberNil("k"); }},
        {"SetIndexNil", [&] { table.SetIndexNil(1); }},
        {"SetMemberParsedObject (number key)", [&] { table.SetMemberParsedObject("2871234567", &value); }},
        {"SetMemberParsedObject (text key)", [&] { table.SetMemberParsedObject("k", &value); }},
        {"IsUserData", [&] { EXPECT_TRUE(block.IsUserData()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StandIn::ClearConsole();
        std::string fatal;
        // A fatal error is caught and compared as text, so it is reported under the case's name
        // and the remaining cases still run.
        try
        {
            c.call();
        }
        catch (const FatalError& error)
        {
            fatal = error.text;
        }
        EXPECT_EQ(fatal, "");
        EXPECT_EQ(Console(StandIn::SpewKind::Warning), "This should never happen: CLuaObject used on wrong Lua environment.\n");
        EXPECT_EQ(lua->GetTop(), top);
        EXPECT_EQ(lua->LiveReferenceCount(), live);
        // An untouched probe table and a global table that can still be walked show that the write
        // did not land in the new state.
        EXPECT_EQ(Eval("return next(probe) == nil and next(_G, nil) ~= nil"), "true");
    }
}

TEST_F(LuaObjectTest, CopiesOfAHandleKeptAcrossARestartAreEmptyAndMovesNeverPush)
{
    std::vector<CLuaObject> kept;
    kept.emplace_back("first");
    kept.emplace_back("second");
    StartMenuState();
    // The baseline includes the one reference held by this handle.
    CLuaObject current("current");
    const size_t live = lua->LiveReferenceCount();

    std::string fatal;
    try
    {
        // Growth moves the old handles; copies of them are empty.
        for (int i = 0; i < 64; i++)
            kept.emplace_back(kept[0]);
        // A copy would need a new reference to a value that no longer exists, so it starts empty
        // and belongs to the current state.
        CLuaObject copy(kept[1]);
        EXPECT_TRUE(copy.IsNil());
        EXPECT_EQ(copy.Reference(), -1);
        EXPECT_TRUE(copy.IsCurrent()) << "an empty handle of the current state";
        // Assigning from a dead handle still drops what the target held: one reference fewer than
        // the baseline.
        current = kept[1];
        EXPECT_EQ(current.Reference(), -1);
        EXPECT_EQ(lua->LiveReferenceCount(), live - 1) << "the overwritten value went back";
        // The other ways of taking another handle's value do the same.
        CLuaObject fromPointer(static_cast<ILuaObject*>(&kept[1]));
        EXPECT_EQ(fromPointer.Reference(), -1);
        CLuaObject taken("taken");
        // The text "taken" must give its reference back here, or the count at the end would be one
        // too high.
        taken.AssignFrom(&kept[1]);
        EXPECT_EQ(taken.Reference(), -1);
        EXPECT_TRUE(taken.IsNil());
        // Takes one reference again, which brings the count back to the baseline.
        current = CLuaObject("again");
        EXPECT_STREQ(current.GetString(), "again");
        CLuaObject moved(std::move(kept[0]));
        // This also proves that vector growth moved the handle: a copy would have been an empty
        // handle of the current state. std::vector moves elements on growth only if their move
        // constructor is noexcept or they cannot be copied.
        EXPECT_FALSE(moved.IsCurrent());
        EXPECT_EQ(kept[0].Reference(), -1);
        // Destroying dead handles must not give their numbers to the new state's registry.
        kept.clear();
    }
    catch (const FatalError& error)
    {
        fatal = error.text;
    }
    EXPECT_EQ(fatal, "");
    EXPECT_EQ(lua->LiveReferenceCount(), live);

    // A current handle moves with its reference.
    CLuaObject source("moving");
    int reference = source.Reference();
    std::vector<CLuaObject> handles;
    handles.push_back(std::move(source));
    EXPECT_EQ(handles[0].Reference(), reference);
    EXPECT_EQ(source.Reference(), -1);
    EXPECT_STREQ(handles[0].GetString(), "moving");
    // One value, one reference: the move neither duplicated nor dropped it.
    EXPECT_EQ(lua->LiveReferenceCount(), live + 1);
}

TEST_F(LuaObjectTest, GetMemberUIntKeepsTheLow32BitsOfTheTruncatedNumber)
{
    ASSERT_TRUE(Exec("t = { 3.9, -3.9, -1, 2^32 + 5, 2^63, 2^63 + 2^12, 2^64 - 2^11, 2^64 + 2^33 + 2^12, 1e300, -2^63, "
                     "0/0, math.huge, -math.huge }"));
    // The fraction is cut off first and the low 32 bits are kept: -3.9 becomes -3 and then
    // 0xFFFFFFFD, 2^32 + 5 leaves 5, and 2^64 - 2^11 leaves 0xFFFFF800. 1e300 is a multiple of
    // 2^32 and leaves 0. NaN and the infinities have no such bits; their results are fixed by this
    // table.
    const unsigned int expected[] = {3u, 0xFFFFFFFDu, 0xFFFFFFFFu, 5u, 0u, 4096u, 0xFFFFF800u, 4096u, 0u, 0u, 0u, 0xFFFFFFFFu, 0u};
    CLuaObject table;
    table.SetFromGlobal("t");
    for (size_t i = 0; i < std::size(expected); i++)
    {
        // Lua counts from 1, so expected[i] belongs to t[i + 1]. The number goes through the
        // member v because the getter takes a name.
        ASSERT_TRUE(Exec("t.v = t[" + std::to_string(i + 1) + "]"));
        // 77 is not among the expected results, so a getter that fell back to its default could
        // not pass.
        EXPECT_EQ(table.GetMemberUInt("v", 77u), expected[i]) << "t[" << i + 1 << "]";
    }
    EXPECT_EQ(table.GetMemberUInt("missing", 77u), 77u);
}

TEST_F(LuaObjectTest, HandleOfAnEarlierGenerationAtTheSameAddressIsNotCurrent)
{
    // A new menu state that the host placed at the closed one's address: the
    // runtime pointer matches, only the generation tells them apart.
    CLuaObject value("kept");
    int reference = value.Reference();
    ASSERT_TRUE(lua->IsReferenceLive(reference));
    ASSERT_TRUE(value.IsCurrent());

    // Raising the generation alone imitates the restart: the state and its registry stay as they
    // were, so the test can still ask whether the reference is live.
    ++g_LuaGeneration;
    EXPECT_FALSE(value.IsCurrent());
    EXPECT_TRUE(value.IsNil());
    EXPECT_EQ(value.GetString(), nullptr);
    value.Release();
    // The number was forgotten, not freed: under a newer generation it could belong to someone
    // else's value.
    EXPECT_TRUE(lua->IsReferenceLive(reference));
    EXPECT_EQ(value.Reference(), -1);
}

TEST_F(LuaObjectTest, TwoHandlesOnOneValueHoldTheirOwnReferences)
{
    CLuaObject first("shared");
    CLuaObject second(&first);
    CLuaObject third(second);
    // Sharing one number would let the first Release free the value under the other two handles.
    EXPECT_NE(first.Reference(), second.Reference());
    EXPECT_NE(second.Reference(), third.Reference());
    // With the first reference gone, the text must still be reachable through the other two.
    first.Release();
    EXPECT_STREQ(second.GetString(), "shared");
    second.Push();
    EXPECT_STREQ(lua->ToString(-1), "shared");
    lua->Pop();
    EXPECT_STREQ(third.GetString(), "shared");
}

TEST_F(LuaObjectTest, TypedGettersGiveDefaultsForOtherTypes)
{
    // One member per conversion case: a text, a fraction, a boolean, NaN, two numbers far outside
    // an int, and a negative one for the unsigned getter.
    ASSERT_TRUE(Exec("t = { s = 'text', n = 12.75, b = true, nan = 0/0, big = 1e300, small = -1e300, neg = -1 }"));
    CLuaObject table;
    table.SetFromGlobal("t");
    ASSERT_TRUE(table.IsTable());

    EXPECT_STREQ(table.GetMemberString("s", "def"), "text");
    EXPECT_STREQ(table.GetMemberString("n", "def"), "def");  // numbers are not converted
    EXPECT_STREQ(table.GetMemberString("missing", "def"), "def");
    // 12.75 is cut to 12, not rounded to 13.
    EXPECT_EQ(table.GetMemberInt("n", 7), 12);
    EXPECT_EQ(table.GetMemberInt("s", 7), 7);
    // A NaN is a number, so it does not select the default; it converts to 0. Numbers out of range
    // stop at the nearest int limit.
    EXPECT_EQ(table.GetMemberInt("nan", 7), 0);
    EXPECT_EQ(table.GetMemberInt("big", 7), INT32_MAX);
    EXPECT_EQ(table.GetMemberInt("small", 7), INT32_MIN);
    // The unsigned getter wraps where the int getter stops at a limit: -1 becomes 2^32 - 1.
    EXPECT_EQ(table.GetMemberUInt("neg", 5), 0xFFFFFFFFu);
    EXPECT_EQ(table.GetMemberBool("b", false), true);
    EXPECT_EQ(table.GetMemberBool("n", false), false);
    EXPECT_FLOAT_EQ(table.GetMemberFloat("n", 1.0f), 12.75f);
    EXPECT_DOUBLE_EQ(table.GetMemberDouble("s", 2.5), 2.5);
    EXPECT_FALSE(table.MemberIsNil("s"));
    EXPECT_TRUE(table.MemberIsNil("missing"));

    CLuaObject number;
    ASSERT_TRUE(Exec("num = 5"));
    number.SetFromGlobal("num");
    EXPECT_STREQ(number.GetMemberString("s", "def"), "");  // not a table: the empty text
    // On a value that is not a table the number getters return the default, while the text getter
    // returns the empty text.
    EXPECT_EQ(number.GetMemberInt("s", 9), 9);
    EXPECT_EQ(number.GetInt(), 5);
    // Lua itself would treat 5 as true; GetBool accepts real booleans only.
    EXPECT_FALSE(number.GetBool());
}

TEST_F(LuaObjectTest, NumberTextStaysValidWhileTheValueIsHeld)
{
    CLuaObject number;
    // 1234.5 has an exact float value, so the text has no rounding digits and its length is 6.
    number.AssignNumber(1234.5f);
    size_t length = 0;
    // The text is a string made for this call and no script variable refers to it, so it lives
    // only if the handle keeps hold of it.
    const char* text = number.GetStringWithLength(&length);
    ASSERT_NE(text, nullptr);
    // Churn the collector so a text owned by a popped copy would be gone.
    ASSERT_TRUE(Exec("local t = {} for i = 1, 20000 do t[i] = tostring(i) .. 'x' end t = nil collectgarbage() collectgarbage()"));
    EXPECT_STREQ(text, "1234.5");
    EXPECT_EQ(length, 6u);
}

TEST_F(LuaObjectTest, MemberTextsAndBlocksMadeByAMetamethodStayValid)
{
    // __index makes a new string (or block) on every read: nothing but the
    // handle's read keeps it alive once the lookup is popped.
    ASSERT_TRUE(Exec("made = setmetatable({}, { __index = function(t, k) return string.rep(k, 40) .. '!' end })"));
    CLuaObject made;
    made.SetFromGlobal("made");
    // Fills memory with thousands of new strings, drops them and runs two full collections, so an
    // unreferenced string or block would be freed and probably overwritten before the pointer is
    // read again.
    const char* const kChurn = "local t = {} for i = 1, 5000 do t[i] = tostring(i) .. string.rep('z', 60) end t = nil collectgarbage() collectgarbage()";

    const char* text = made.GetMemberString("a", "def");
    ASSERT_TRUE(Exec(kChurn));
    EXPECT_EQ(std::string(text), std::string(40, 'a') + "!");
    // The key is the number 3, which string.rep turns into text, so the element is forty times "3"
    // and a "!".
    const char* element = made.GetIndexString(3, "def");
    ASSERT_TRUE(Exec(kChurn));
    EXPECT_EQ(std::string(element), std::string(40, '3') + "!");

    // A value block whose data points into the block itself.
    CLuaObject maker(&LuaNativeFunctionOf<BindingMakeValueBlock>);
    // As __index this function builds a new block on each read, so the blocks table itself never
    // holds the one returned.
    CLuaTable meta;
    meta.SetMemberObject("__index", &maker);
    CLuaTable blocks("blocks");
    blocks.SetMetaTable(&meta);
    // The returned pointer leads inside the userdata block. If the handle did not hold that block,
    // the read of 12.5 after the churn would touch freed memory.
    auto* payload = static_cast<double*>(blocks.GetMemberUserData("v", nullptr));
    ASSERT_NE(payload, nullptr);
    ASSERT_TRUE(Exec(kChurn));
    EXPECT_EQ(*payload, 12.5);

    // A held text goes back to the registry with the handle's value.
    size_t live = lua->LiveReferenceCount();
    {
        CLuaObject again;
        again.SetFromGlobal("made");
        // The results are ignored: the two reads are there to make the handle hold further
        // references, which its destructor must give back along with its own value.
        again.GetMemberString("b", "def");
        again.GetIndexString(1, "def");
    }
    EXPECT_EQ(lua->LiveReferenceCount(), live);
}

// The module's handles and the Lua service's own handles follow one rule for
// parsed keys and one set of fatal texts: every parity case runs on both.
struct HandleKind
{
    const char* name;
    // Creation and destruction belong together: a handle made by the menu callback goes back to
    // it, and one made with new is deleted as its own type.
    ILuaObject* (*make)(ILuaRuntime* lua);
    void (*destroy)(ILuaObject* handle);
};
const HandleKind kHandleKinds[] = {
    {"CLuaObject", [](ILuaRuntime*) { return g_LuaMenuCallback.CreateLuaObject(); },
     [](ILuaObject* handle) { g_LuaMenuCallback.DestroyLuaObject(handle); }},
    {"StandInLuaObject", [](ILuaRuntime* lua) -> ILuaObject* { return new StandInLuaObject(lua); },
     [](ILuaObject* handle) { delete static_cast<StandInLuaObject*>(handle); }},
};

// GoogleTest finds this function by its name and prints the kind's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const HandleKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class HandleParity : public BareMenuState, public ::testing::WithParamInterface<HandleKind>
{
protected:
    using Owned = std::unique_ptr<ILuaObject, void (*)(ILuaObject*)>;
    // The deleter travels with the pointer, so a handle is destroyed by its own kind's function
    // also when an assertion leaves the test early.
    Owned Make() { return Owned(GetParam().make(lua), GetParam().destroy); }
    // A handle on a new table that is also the global of that name.
    Owned Table(const char* global)
    {
        // The handle takes its reference before the table is popped; afterwards the handle and the
        // global both lead to the same table, so scripts see what the handle writes.
        Owned table = Make();
        lua->NewTable();
        table->SetFromStack(-1);
        lua->Pop();
        lua->SetTableMemberObject(lua->GlobalTable(), global, table.get());
        return table;
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, HandleParity, ::testing::ValuesIn(kHandleKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HandleParity, ParsedKeysBecomeNumberKeysWhenADoubleHoldsThemExactly)
{
    // A key becomes a number only if the whole text parses and the double has exactly that value.
    // 1.5 and 1e22 pass; 0.1 and 1e23 have no exact double. 9007199254740993 would turn into 2^53
    // and collide with another key. 1e400 and 1e-400 leave the range, "12a" and "12 " have
    // characters left over, and Lua allows no NaN key.
    struct
    {
        const char* key;
        const char* lookup;  // Lua expression of the key where the value must be
    } cases[] = {
        {"12", "12"},
        {"1.5", "1.5"},
        {"-3", "-3"},
        {"16777217", "16777217"},          // beyond a float, not a double
        {"2871234560", "2871234560"},      // ids keep one key type whatever their digits
        {"2871234567", "2871234567"},
        {"9007199254740992", "2^53"},
        {"1e22", "1e22"},
        {" 12", "12"},                     // strtod skips leading space
        {"0x10", "16"},                    // and reads hexadecimal
        {"9007199254740993", "'9007199254740993'"},  // would land on 2^53
        {"0.1", "'0.1'"},
        {"1e23", "'1e23'"},
        {"1e400", "'1e400'"},
        {"1e-400", "'1e-400'"},
        {"12a", "'12a'"},
        {"12 ", "'12 '"},
        {"", "''"},
        {"nan", "'nan'"},
        {"-nan", "'-nan'"},
        {"inf", "'inf'"},
        {"-infinity", "'-infinity'"},
    };
    for (const auto& c : cases)
    {
        // A new table for each key, so the count of one entry below speaks for this key alone.
        Owned table = Table("parsed");
        table->SetMemberParsedString(c.key, "v");
        // Requires a single entry and finds it with rawget, so a value stored under both key
        // types, or under the wrong one, gives something other than "v".
        EXPECT_EQ(Eval(std::string("local n = 0 for _ in pairs(parsed) do n = n + 1 end return n == 1 and rawget(parsed, ") + c.lookup + ")"), "v")
            << "key \"" << c.key << "\"";
    }

    // Every kind of value takes the same rule.
    Owned table = Table("parsed");
    Owned object = Make();
    object->AssignString("obj");
    // Each setter gets one key that becomes a number and one that stays text, to show that the
    // rule does not depend on the value's type.
    table->SetMemberParsedFloat("3", 1.5f);
    table->SetMemberParsedFloat("0.1", 2.5f);
    table->SetMemberParsedDouble("2871234567", 2.25);
    table->SetMemberParsedDouble("nan", 3.25);
    table->SetMemberParsedInt("4", 7);
    table->SetMemberParsedInt("minus", -1);
    table->SetMemberParsedObject("16777217", object.get());
    table->SetMemberParsedObject("o", object.get());
    EXPECT_EQ(Eval("return table.concat({parsed[3], parsed['0.1'], parsed[2871234567], parsed.nan, parsed[4], "
                   "parsed.minus, parsed[16777217], parsed.o}, ',')"),
              // Under a text key the int arrives as the decimal text of its 64-bit sign extension.
              "1.5,2.5,2.25,3.25,7,18446744073709551615,obj,obj");
}

TEST_P(HandleParity, MisuseHasTheSameFatalTexts)
{
    Owned number = Make();
    number->AssignNumber(3);
    Owned key = Make();
    key->AssignString("k");
    Owned out = Make();
    EXPECT_FATAL(number->GetMemberByObject(key.get(), out.get()), "GetMember on a non table");
    EXPECT_FATAL(number->GetIndex(1, out.get()), "GetMember on a non table");
    // The pointer only has to be non-null: SetUserData accepts nothing but null, which marks an
    // object as dead.
    static int native = 0;
    EXPECT_FATAL(number->SetUserData(&native), "SetUserData called with a non NULL value.");

    // A table, for the cases that are not misuse.
    Owned table = Table("t");
    table->SetMemberString("present", "here");
    // A known earlier value, so that "left unchanged" and "set to nil" can be told apart in the
    // next two lookups.
    out->AssignString("before");
    table->GetMemberByObject(key.get(), out.get());
    EXPECT_STREQ(out->GetString(), "before");  // nil member: out unchanged
    table->GetIndex(1, out.get());
    EXPECT_TRUE(out->IsNil());                 // nil element: out takes nil
    // The default is for a missing or mistyped member of a table; asking something that is not a
    // table gives the empty text.
    EXPECT_STREQ(number->GetMemberString("present", "def"), "");
    EXPECT_STREQ(table->GetMemberString("present", "def"), "here");
    Owned empty = Make();
    // A handle that holds nothing still pushes one value, nil, so the caller's Pop stays balanced.
    empty->Push();
    EXPECT_EQ(lua->TypeAt(-1), LuaType_Nil);
    lua->Pop();
}

TEST_F(LuaObjectTest, PushWithoutTheStateIsFatalForBothKinds)
{
    // One handle holds a value and the other is empty; both must fail with the same text, so the
    // check for a state comes before any look at the reference.
    StandInLuaObject runtimeHandle(lua);
    runtimeHandle.AssignString("x");
    CLuaObject moduleHandle;
    CloseMenuState();
    EXPECT_FATAL(runtimeHandle.Push(), "Pushing without Lua");
    EXPECT_FATAL(moduleHandle.Push(), "Pushing without Lua");
    // A state is running again before the two handles go out of scope and the fixture tears down.
    StartMenuState();
}

TEST_F(LuaObjectTest, SetMemberBytesKeepsEveryByte)
{
    CLuaTable table("bytes");
    // The length is passed along because a search for the end would stop after "a". In the same
    // way a length of 0 stores the empty text whatever the pointer leads to.
    table.SetMemberBytes("zero", "a\0b", 3);
    table.SetMemberBytes("empty", "ignored", 0);
    EXPECT_EQ(Eval("return #bytes.zero"), "3");
    // The doubled backslash leaves the escape to Lua, which makes the zero byte itself.
    EXPECT_EQ(Eval("return bytes.zero == 'a\\0b'"), "true");
    EXPECT_EQ(Eval("return bytes.empty == ''"), "true");
}

TEST_F(LuaObjectTest, GetMemberMakesANilMemberNilButGetMemberByObjectLeavesTheOutHandle)
{
    CLuaTable table("t");
    table.SetMemberString("present", "here");
    CLuaObject missingKey("missing");
    CLuaObject presentKey("present");

    CLuaObject out("before");
    table.GetMemberByObject(&missingKey, &out);
    EXPECT_STREQ(out.GetString(), "before");
    table.GetMemberByObject(&presentKey, &out);
    EXPECT_STREQ(out.GetString(), "here");

    table.GetMember("missing", &out);
    EXPECT_TRUE(out.IsNil());
    // Type 0 is a held nil; -1, as checked below, means that the handle holds no value.
    EXPECT_EQ(out.GetType(), 0);

    CLuaObject notTable("text");
    CLuaObject kept("kept");
    notTable.GetMember("x", &kept);
    EXPECT_EQ(kept.GetType(), -1);  // a non-table releases the out handle
}

TEST_F(LuaObjectTest, MembersIndicesAndStackKeys)
{
    CLuaTable table("t", 4);
    // Each element has another type, so the joined text below shows in one comparison that every
    // setter kept its type and place.
    table.SetIndexString(1, "one");
    table.SetIndexFloat(2, 2.5f);
    table.SetIndexBool(3, true);
    table.SetIndexDouble(4, 0.125);
    table.SetMemberInt("i", -7);
    // 2^64 - 1 has no exact double, so the number is stored as its decimal text and keeps all its
    // digits.
    table.SetMemberUInt64("u", 18446744073709551615ull);
    table.SetMemberBool("flag", true);
    // Removes the member written above, which is why the joined text shows nil for t.i.
    table.SetMemberNil("i");
    EXPECT_EQ(Eval("return table.concat({t[1], t[2], tostring(t[3]), t[4], tostring(t.i), t.u, tostring(t.flag)}, ',')"),
              "one,2.5,true,0.125,nil,18446744073709551615,true");
    EXPECT_STREQ(table.GetIndexString(1, "d"), "one");
    // Element 2 is a number, and the text getter does not convert it, so the default comes back.
    EXPECT_STREQ(table.GetIndexString(2, "d"), "d");
    EXPECT_DOUBLE_EQ(table.GetIndexDouble(4, 0), 0.125);

    table.RemoveIndex(1);
    EXPECT_EQ(Eval("return t[1]"), "nil");

    int top = lua->GetTop();
    lua->PushString("u");
    EXPECT_TRUE(table.PushMemberByStackKey(-1));
    // Three more than before: the key pushed by the test, then the table, then the value found.
    EXPECT_EQ(lua->GetTop(), top + 3);
    EXPECT_STREQ(lua->ToString(-1), "18446744073709551615");
    lua->Pop(3);
    lua->PushString("absent");
    EXPECT_FALSE(table.PushMemberByStackKey(-1));
    EXPECT_EQ(lua->GetTop(), top + 2);  // the table stays pushed
    lua->Pop(2);

    lua->PushString("k");
    lua->PushNumber(99);
    // Key and value are read by position and left where they are, so the test removes both itself.
    table.SetMemberFromStack(-2, -1);
    lua->Pop(2);
    EXPECT_EQ(Eval("return t.k"), "99");
    EXPECT_EQ(lua->GetTop(), top);
}

TEST_F(LuaObjectTest, UserDataHandlesAndMetatables)
{
    static int native = 0;
    lua->PushTypedUserdata(&native, LuaType_File);
    // The handle takes its own reference, so the block stays alive after the Pop.
    CLuaObject file(-1, LuaType_File);
    lua->Pop();
    EXPECT_TRUE(file.IsUserData());
    EXPECT_EQ(file.GetType(), LuaType_File);
    EXPECT_EQ(file.GetUserData(), &native);
    // Clears the pointer inside the block. The block is still a userdata value, which is why the
    // handle does not become nil.
    file.SetUserData(nullptr);
    EXPECT_EQ(file.GetUserData(), nullptr);
    EXPECT_FALSE(file.IsNil());

    CLuaTable holder("holder");
    holder.SetMemberObject("file", &file);
    EXPECT_EQ(holder.GetMemberUserData("file", &native), nullptr);  // dead object: its null pointer
    // The default comes back for a missing member, but not for a dead object, whose null pointer
    // is the true answer.
    EXPECT_EQ(holder.GetMemberUserData("missing", &native), &native);

    CLuaTable meta;
    meta.SetMemberString("__name", "meta");
    CLuaTable plain("plain");
    plain.SetMetaTable(&meta);
    EXPECT_EQ(Eval("return getmetatable(plain).__name"), "meta");
}

TEST_F(LuaObjectTest, GetTableMemberReportsAnotherType)
{
    static int native = 0;
    CLuaTable table("t");
    lua->PushTypedUserdata(&native, LuaType_Panel);
    table.SetMember("panel");
    table.SetMemberString("text", "x");
    lua->PushTypedUserdata(&native, LuaType_Vector);
    table.SetIndex(1);

    // Its address serves as the default and differs from native, so the pointer returned tells
    // which branch was taken.
    int fallback = 0;
    EXPECT_EQ(table.GetTableMember("panel", LuaType_Panel, &fallback), &native);
    EXPECT_EQ(table.GetTableMember("missing", LuaType_Panel, &fallback), &fallback);
    // A missing member quietly gives the default; the next call shows that a member of another
    // type is reported as well.
    EXPECT_TRUE(reporter.luaErrors.empty());
    EXPECT_EQ(table.GetTableMember("text", LuaType_Panel, &fallback), &fallback);
    ASSERT_EQ(reporter.luaErrors.size(), 1u);
    EXPECT_NE(reporter.luaErrors[0].message.find("GetTableMember: Invalid type string, expecting Panel"), std::string::npos)
        << reporter.luaErrors[0].message;
    // The number overload must find the element that SetIndex(1) stored.
    EXPECT_EQ(table.GetTableMember(1.0f, LuaType_Vector, &fallback), &native);
}

TEST_F(LuaObjectTest, ConstructorRaisesTheTypeErrorWithoutLeakingAReference)
{
    // One failing and one passing call run before the count is taken, so references made once on
    // first use are already in it.
    ASSERT_TRUE(Exec("ok, err = pcall(BindingTakeTable, 1) ok2 = pcall(BindingTakeTable, {})"));
    size_t before = lua->LiveReferenceCount();
    // Ten failures make a leak visible: one lost reference for each call would raise the count by
    // ten.
    ASSERT_TRUE(Exec("for i = 1, 10 do pcall(BindingTakeTable, i) end"));
    EXPECT_EQ(lua->LiveReferenceCount(), before);
    EXPECT_EQ(Eval("return ok"), "false");
    EXPECT_NE(Eval("return err").find("table"), std::string::npos) << Eval("return err");
    EXPECT_EQ(Eval("return ok2"), "true");
}

TEST_F(LuaObjectTest, FatalTextsOfMisuse)
{
    CLuaObject number;
    number.AssignNumber(3);
    CLuaObject key("k");
    CLuaObject out;
    EXPECT_FATAL(number.GetMemberByObject(&key, &out), "GetMember on a non table");
    EXPECT_FATAL(number.GetIndex(1, &out), "GetMember on a non table");
    static int native = 0;
    EXPECT_FATAL(number.SetUserData(&native), "SetUserData called with a non NULL value.");

    CLuaObject stale("stale");
    // Makes the handle outdated without closing the state, so Push gets past the check for a state
    // and fails on the handle itself.
    ++g_LuaGeneration;
    EXPECT_FATAL(stale.Push(), "Pushing object with invalid Lua interface!");
    CLuaObject fresh;  // a handle without a reference pushes nil
    fresh.Push();
    EXPECT_EQ(lua->TypeAt(-1), LuaType_Nil);
    lua->Pop();

    ILuaRuntime* saved = g_pMenuLua;
    g_pMenuLua = nullptr;
    EXPECT_FATAL(fresh.Push(), "Pushing without Lua");
    EXPECT_FATAL(fresh.SetFromGlobal("x"), "SetFromGlobal null table / no lua?\n");
    // Without a state the named table is simply left empty. With a state that has no global table
    // yet, the same constructor is fatal, as shown below.
    CLuaTable noState("noglobal");
    EXPECT_EQ(noState.GetType(), -1);
    // The real state goes back before the next part, which uses it as the saved value again.
    g_pMenuLua = saved;

    // A runtime without a global table yet.
    ILuaRuntime* uninitialised = service->CreateLuaState(LuaRealm_Menu, false);
    // Created but not initialised, so there is a runtime pointer while the global table does not
    // exist.
    g_pMenuLua = uninitialised;
    EXPECT_FATAL(CLuaTable named("named"), "This should never happen! No global in CLuaTable!\n");
    EXPECT_FATAL(fresh.SetFromGlobal("x"), "SetFromGlobal null table / no lua?\n");
    // Restored before the second state is closed, so the menu pointer never refers to a closed
    // state.
    g_pMenuLua = saved;
    service->CloseLuaState(uninitialised);
}

// Uses no fixture: here the fatal error really ends the process instead of arriving as a
// FatalError. EXPECT_DEATH runs the call in a child process and matches what it writes to its
// error output, so the test program itself goes on.
TEST(LuaObjectDeathTest, PushingWithoutLuaEndsTheProcess)
{
    g_pMenuLua = nullptr;
    CLuaObject handle;
    EXPECT_DEATH(handle.Push(), "Pushing without Lua");
}
