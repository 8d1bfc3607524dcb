// What callers of ILuaRuntime rely on, case by case.
#include <cstring>
#include <functional>

#include "LuaHostFixture.h"
#include "lua/LuaInternedStrings.h"

namespace
{
// Checks the runtime's stack, call, error and object rules through a table of named cases. The
// single test at the end walks the table and opens a fresh state before each case, so stack
// positions start at 1 and recorded errors start at none. Most cases push values or run a short
// script and then look at the stack, the globals or the recording callback. The native functions
// registered by some cases reach their runtime through Bind and answer on the Lua stack, or
// through g_lastTop.
struct Case
{
    const char* name;
    // The runtime and callback belong to the state just opened. The next Open replaces both, so a
    // check must not keep either reference.
    std::function<void(LuaHostTest&, StandInLuaRuntime&, RecordingLuaCallback&)> check;
};

// GetTop cannot return -1, so this start value shows that NativeTop has not run yet.
int g_lastTop = -1;

// Reads two numbers and returns their sum.
int NativeAdd(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    // A value that is not a number raises inside CheckNumber, so the push is reached only with two
    // good arguments.
    rt->PushNumber(rt->CheckNumber(1) + rt->CheckNumber(2));
    return 1;
}

// Returns the string argument (numbers accepted, converted) and its length.
int NativeCheckString(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    size_t length = 0;
    // The length is passed on to PushString so that embedded zero bytes survive. An empty text has
    // length 0, which makes PushString read to the terminator and still gives the empty string.
    const char* text = rt->CheckString(1, &length);
    rt->PushString(text, length);
    rt->PushNumber(static_cast<double>(length));
    return 2;
}

int NativeReport(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    // Neither this call nor the next one raises, so control goes on and the script receives its
    // true.
    rt->ReportErrorFormatted("refused %s", "this");
    rt->PrintErrorFormatted("printed %d", 7);
    rt->PushBoolean(true);
    return 1;
}

int NativeRaise(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    // This leaves through Lua's error path to the nearest protected call; the return below is not
    // reached.
    rt->RaiseError("Tried to use a NULL Panel!");
    return 0;
}

int NativeTypeError(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    rt->TypeError("Panel", 1);
    return 0;
}

int NativeTop(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    g_lastTop = rt->GetTop();
    // The position is one past the arguments and is worked out before the push. It reads as nil,
    // whose type number is 0.
    rt->PushNumber(rt->TypeAt(rt->GetTop() + 1));
    // Position 1 counts from the bottom, so the number pushed just above does not shift it.
    rt->PushNumber(rt->FlagsArgAt(1));
    return 2;
}

std::vector<Case> Cases()
{
    // The checks capture nothing. What a native function hands back to its check goes through Lua
    // globals, g_lastTop or statics.
    return {
        {"GlobalTable is null before InitState",
         [](LuaHostTest&, StandInLuaRuntime&, RecordingLuaCallback&) {
             // A service of its own is needed, because the fixture's state has already been
             // through InitState. Created states are looked up by realm, so the menu slot of this
             // service stays empty.
             StandInLuaStateService service(nullptr, nullptr);
             ILuaRuntime* fresh = service.CreateLuaState(LuaRealm_Client, false);
             EXPECT_EQ(fresh->GlobalTable(), nullptr);
             EXPECT_EQ(service.GetLuaState(LuaRealm_Client), fresh);
             EXPECT_EQ(service.GetLuaState(LuaRealm_Menu), nullptr);
         }},
        {"absent positions read as nil without a stack effect",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             // With one value on the stack, positions 2 and 7 are both past the top. Readers give
             // zero, false or null there, and the final GetTop shows that none of them pushed a
             // placeholder.
             rt.PushNumber(5);
             EXPECT_EQ(rt.TypeAt(rt.GetTop() + 1), LuaType_Nil);
             EXPECT_EQ(rt.TypeAt(7), LuaType_Nil);
             EXPECT_EQ(rt.ToNumber(2), 0.0);
             EXPECT_FALSE(rt.ToBoolean(2));
             EXPECT_EQ(rt.ToString(2), nullptr);
             EXPECT_EQ(rt.ToUserdata(2), nullptr);
             EXPECT_EQ(rt.ObjectAt(2), nullptr);
             EXPECT_FALSE(rt.CompareValues(1, 2));
             // The type number of an absent position equals that of nil, but the name tells them
             // apart, as Lua's own argument errors do.
             EXPECT_STREQ(rt.TypeNameAt(2), "no value");
             EXPECT_EQ(rt.GetTop(), 1);
         }},
        {"negative positions count from the top",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             rt.PushNumber(1);
             rt.PushNumber(2);
             rt.PushNumber(3);
             EXPECT_EQ(rt.ToNumber(-1), 3);
             EXPECT_EQ(rt.ToNumber(-3), 1);
             // The stack 1, 2, 3 becomes 1, 3. PushValue(-2) then copies the 1, giving 1, 3, 1, so
             // the top equals position 1.
             rt.Remove(-2);
             EXPECT_EQ(rt.GetTop(), 2);
             EXPECT_EQ(rt.ToNumber(-1), 3);
             rt.PushValue(-2);
             EXPECT_EQ(rt.ToNumber(-1), 1);
             EXPECT_TRUE(rt.CompareValues(-1, 1));
         }},
        {"PushSpecial 0 is the global table",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             rt.PushSpecial(0);
             rt.GlobalTable()->Push();
             // Tables compare by identity, so equality means both pushes gave the same table and
             // not a copy.
             EXPECT_TRUE(rt.CompareValues(-1, -2));
             rt.GetField(-1, "string");
             EXPECT_EQ(rt.TypeAt(-1), LuaType_Table);
         }},
        {"PushString with length 0 runs to the terminator; null pushes the empty string",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             // The array holds seven characters and a terminator. Read to the first zero it is
             // "abc", length 3; with the length given, all seven bytes are kept.
             const char bytes[] = "abc\0def";
             size_t length = 99;
             rt.PushString(bytes);
             EXPECT_STREQ(rt.ToString(-1, &length), "abc");
             EXPECT_EQ(length, 3u);
             rt.PushString(bytes, 7);
             const char* text = rt.BytesAt(-1, &length);
             EXPECT_EQ(length, 7u);
             EXPECT_EQ(std::string(text, length), std::string(bytes, 7));
             rt.PushString(nullptr);
             EXPECT_STREQ(rt.ToString(-1), "");
         }},
        {"GetTableElement replaces the key on top by the element",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             t.Run("list = {10, 20, 30}");
             rt.GlobalTable()->Push();
             rt.GetField(-1, "list");
             int top = rt.GetTop();
             rt.PushInteger(2);
             // The table sits just under the key, hence -2. The key 2 is replaced by the second
             // element, 20, so the stack has grown by one value and not two.
             rt.GetTableElement(-2);
             EXPECT_EQ(rt.GetTop(), top + 1);
             EXPECT_EQ(rt.ToNumber(-1), 20);
             rt.PushString("missing");
             // The 20 from the previous lookup is still there, which puts the list one place
             // deeper, at -3.
             rt.GetTable(-3);
             EXPECT_EQ(rt.TypeAt(-1), LuaType_Nil);
         }},
        {"colours pack red in the low byte",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             // The bytes from low to high are red 0x11, green 0x22, blue 0x33 and alpha 0x44.
             // Reading r and a checks both ends, and ColourAt checks the whole round trip.
             rt.PushColour(0x44332211u);
             EXPECT_EQ(rt.TypeAt(-1), LuaType_Table);
             rt.GetField(-1, "r");
             EXPECT_EQ(rt.ToNumber(-1), 0x11);
             rt.Pop();
             rt.GetField(-1, "a");
             EXPECT_EQ(rt.ToNumber(-1), 0x44);
             rt.Pop();
             EXPECT_EQ(rt.ColourAt(-1), 0x44332211u);
             rt.CreateTable(0, 3);
             rt.PushNumber(1);
             rt.PushNumber(2);
             rt.SetTable(-3);  // t[1] = 2: not a colour component
             rt.PushString("g");
             // 300 is 0x12c, so the green byte becomes 0x2c and the packed result is 0xffff2cff.
             rt.PushNumber(300);  // only the low byte counts
             rt.SetTable(-3);
             EXPECT_EQ(rt.ColourAt(-1), 0xffff2cffu);  // missing r, b, a read 255
             rt.PushNumber(3);
             // A value that is not a table gives 0, unlike an empty component of a table, which
             // gives 255.
             EXPECT_EQ(rt.ColourAt(-1), 0u);
             // Colours carry the "Color" metatable once scripts registered one.
             t.Run("ColorMeta = {} ");
             ILuaObject* meta = rt.NewObject();
             rt.GlobalTable()->GetMember("ColorMeta", meta);
             // The handle refers to the very table that the script holds as ColorMeta, which is
             // what lets isColour compare by identity.
             rt.RegisterMetaTable("Color", meta);
             t.Run("function isColour(c) return getmetatable(c) == ColorMeta end");
             rt.GlobalTable()->Push();
             rt.GetField(-1, "isColour");
             // Removing the global table leaves the function directly below its arguments, the
             // layout the call methods expect. The cases below repeat these three steps before
             // their calls.
             rt.Remove(-2);
             rt.PushColour(0);
             EXPECT_TRUE(rt.CallForBool(1));
         }},
        {"RegistryRef pops the value into a reference; nil gives -1",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             // Setting up the state may already have taken references, so the count is compared
             // with this start value and not with zero.
             size_t live = rt.LiveReferenceCount();
             rt.PushString("kept");
             int ref = rt.RegistryRef();
             EXPECT_EQ(rt.GetTop(), 0);
             EXPECT_GE(ref, 0);
             EXPECT_EQ(rt.LiveReferenceCount(), live + 1);
             // Pushing does not use up the reference; it stays live until RegistryUnref.
             rt.PushRegistryRef(ref);
             EXPECT_STREQ(rt.ToString(-1), "kept");
             rt.RegistryUnref(ref);
             EXPECT_EQ(rt.LiveReferenceCount(), live);
             rt.PushNil();
             // Nil takes no registry slot. The -1 it gives may be passed to push, which yields
             // nil, and to unref, so callers need no special case for it.
             EXPECT_EQ(rt.RegistryRef(), -1);
             rt.PushRegistryRef(-1);
             EXPECT_EQ(rt.TypeAt(-1), LuaType_Nil);
             rt.RegistryUnref(-1);
         }},
        {"MetatableByName creates unless the id is -1; class values read their id from the metatable",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             // An id of -1 means look up only. A miss pushes nothing, so there is nothing to pop
             // after a false result.
             EXPECT_FALSE(rt.MetatableByName("Gadget", -1));
             EXPECT_EQ(rt.GetTop(), 0);
             EXPECT_FALSE(rt.PushTypeMetatable(40));
             // This call creates the metatable under id 40. The next two find it by name and by
             // id, and the comparisons show that all three pushes are one table.
             ASSERT_TRUE(rt.MetatableByName("Gadget", 40));
             ASSERT_TRUE(rt.MetatableByName("Gadget", -1));
             EXPECT_TRUE(rt.CompareValues(-1, -2));
             ASSERT_TRUE(rt.PushTypeMetatable(40));
             EXPECT_TRUE(rt.CompareValues(-1, -2));
             rt.Pop(3);
             int object = 0;
             // Only the address of the local is stored: the data pointer read back below equals
             // &object.
             rt.PushTypedUserdata(&object, 40);
             EXPECT_EQ(rt.TypeAt(-1), 40);
             EXPECT_TRUE(rt.IsTypeAt(-1, 40));
             EXPECT_TRUE(rt.IsUserdataAt(-1));
             // The class name comes from the metatable's registration, not from Lua's basic type,
             // which would be "userdata".
             EXPECT_STREQ(rt.TypeNameAt(-1), "Gadget");
             EXPECT_STREQ(rt.TypeIdName(40), "Gadget");
             ASSERT_NE(rt.ToUserdata(-1), nullptr);
             EXPECT_EQ(rt.ToUserdata(-1)->data, &object);
             EXPECT_EQ(rt.ToUserdata(-1)->typeId, 40);
             // The value stays on the stack with a null data pointer, so code that reads an object
             // from a script value has to test the pointer as well as the type.
             rt.SetTypedUserdataPointer(-1, nullptr);
             EXPECT_EQ(rt.ToUserdata(-1)->data, nullptr);
             // Re-registering the name changes only the name map.
             rt.NewTable();
             ILuaObject* other = rt.ObjectAt(-1);
             rt.RegisterMetaTable("Gadget", other);
             // The name now leads to the new table, which lies just below. Id 40 still leads to
             // the first one, so the value pushed next keeps type 40.
             ASSERT_TRUE(rt.MetatableByName("Gadget", -1));
             EXPECT_TRUE(rt.CompareValues(-1, -2));
             rt.PushTypedUserdata(&object, 40);
             EXPECT_EQ(rt.TypeAt(-1), 40);
             // Without a metatable there is no class id to read, so the plain userdata type is
             // reported even though the block has the size of a typed one.
             rt.NewUserdata(sizeof(TypedUserData));
             EXPECT_EQ(rt.TypeAt(-1), LuaType_UserData);
             EXPECT_STREQ(rt.TypeNameAt(-1), "userdata");
         }},
        {"LookupInMetatable finds raw metatable entries only",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             // Method stands in the metatable itself, with no __index, so an ordinary obj.Method
             // would give nil.
             t.Run("obj = setmetatable({}, {Method = 1})");
             rt.GlobalTable()->Push();
             rt.GetField(-1, "obj");
             rt.PushString("Method");
             ASSERT_TRUE(rt.LookupInMetatable(-2, -1));
             EXPECT_EQ(rt.ToNumber(-1), 1);
             rt.Pop();
             int top = rt.GetTop();
             rt.PushString("Other");
             EXPECT_FALSE(rt.LookupInMetatable(-2, -1));
             // A miss pushes nothing: the one extra value is the key.
             EXPECT_EQ(rt.GetTop(), top + 1);
         }},
        {"Call returns normally; an error goes to LuaError once and leaves nils",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback& cb) {
             t.Run("function fails() error('it broke') end");
             rt.PushNumber(42);
             rt.GlobalTable()->Push();
             rt.GetField(-1, "fails");
             rt.Remove(-2);
             // The call asks for two results and fails, so two nils take the place of the
             // function. A caller can pop the number it asked for whether or not the call worked;
             // here 42, nil, nil remain.
             rt.Call(0, 2);
             EXPECT_EQ(rt.GetTop(), 3);
             EXPECT_EQ(rt.TypeAt(-1), LuaType_Nil);
             EXPECT_EQ(rt.TypeAt(-2), LuaType_Nil);
             EXPECT_EQ(rt.ToNumber(1), 42);
             ASSERT_EQ(cb.errors.size(), 1u);
             // Lua's error function puts the chunk name and line before the text.
             EXPECT_EQ(cb.errors[0].message, "[string \"test\"]:1: it broke");
             EXPECT_EQ(cb.errors[0].realm, "menu");
             ASSERT_FALSE(cb.errors[0].stack.empty());
             // The first recorded frame is the script line that called error, not the native error
             // function.
             EXPECT_EQ(cb.errors[0].stack[0].source, "[string \"test\"]");
             EXPECT_EQ(cb.errors[0].stack[0].line, 1);
         }},
        {"ProtectedCall returns success and leaves the stack as it was on failure",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback& cb) {
             t.Run("function fails(a) error('no ' .. a) end function two(a) return a, a * 2 end");
             rt.PushString("below");
             rt.GlobalTable()->Push();
             rt.GetField(-1, "fails");
             rt.Remove(-2);
             rt.PushString("way");
             // The function and its argument are gone and no nils replace them, unlike Call, so
             // only "below" is left. The last argument is false, so the callback hears nothing.
             EXPECT_FALSE(rt.ProtectedCall(1, 1, false));
             EXPECT_EQ(rt.GetTop(), 1);
             EXPECT_TRUE(cb.errors.empty());
             rt.GlobalTable()->Push();
             rt.GetField(-1, "fails");
             rt.Remove(-2);
             rt.PushString("way");
             // The same failure with reporting on: the stack result is equal, but the callback now
             // gets one error.
             EXPECT_FALSE(rt.ProtectedCall(1, 0, true));
             EXPECT_EQ(rt.GetTop(), 1);
             ASSERT_EQ(cb.errors.size(), 1u);
             EXPECT_NE(cb.errors[0].message.find("no way"), std::string::npos);
             rt.GlobalTable()->Push();
             rt.GetField(-1, "two");
             rt.Remove(-2);
             rt.PushNumber(4);
             // A result count of -1 keeps whatever the function returns. Above "below" lie 4 and
             // 8, three values in all.
             EXPECT_TRUE(rt.ProtectedCall(1, -1, true));
             EXPECT_EQ(rt.GetTop(), 3);
             EXPECT_EQ(rt.ToNumber(-1), 8);
         }},
        {"CallForString gives the text (also of a number), or null on error and for other results",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback& cb) {
             // The functions cover each kind of result: string, number, a number out of
             // __tostring, an error, a table and no result at all.
             t.Run("function name(x) return 'n' .. x end function num() return 5.5 end function bad() error('x') end "
                   "function tbl() return {} end function none() end "
                   "function viaMeta() return tostring(setmetatable({}, {__tostring = function() return 7 end})) end");
             const struct
             {
                 const char* function;
                 const char* text;  // null: no text
             } calls[] = {{"name", "n1"}, {"num", "5.5"}, {"viaMeta", "7"}, {"bad", nullptr}, {"tbl", nullptr}, {"none", nullptr}};
             for (const auto& call : calls)
             {
                 rt.GlobalTable()->Push();
                 rt.GetField(-1, call.function);
                 rt.Remove(-2);
                 // Each function gets one argument, though only name uses it; Lua drops surplus
                 // arguments.
                 rt.PushNumber(1);
                 const char* text = rt.CallForString(1);
                 // The stack is already empty when the text is compared below, so callers rely on
                 // the text outliving its stack slot.
                 EXPECT_EQ(rt.GetTop(), 0) << call.function;
                 if (call.text)
                     EXPECT_STREQ(text, call.text) << call.function;
                 else
                     EXPECT_EQ(text, nullptr) << call.function;
             }
             // Only bad raises. A table or a missing result also gives null but is not an error,
             // so null alone does not mean that the call failed.
             EXPECT_EQ(cb.errors.size(), 1u);
         }},
        {"CallForObject and CallForBool return success and leave nothing",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback& cb) {
             t.Run("function give() return {answer = 42} end function no() return false end function bad() error('x') end");
             // This handle belongs to the test and is given back with DestroyObject once both
             // calls have used it.
             ILuaObject* out = rt.CreateObject();
             rt.GlobalTable()->Push();
             rt.GetField(-1, "give");
             rt.Remove(-2);
             // The result goes into the handle instead of onto the stack.
             EXPECT_TRUE(rt.CallForObject(0, out));
             EXPECT_EQ(rt.GetTop(), 0);
             EXPECT_EQ(out->GetMemberInt("answer", 0), 42);
             rt.GlobalTable()->Push();
             rt.GetField(-1, "bad");
             rt.Remove(-2);
             EXPECT_FALSE(rt.CallForObject(0, out));
             EXPECT_EQ(rt.GetTop(), 0);
             EXPECT_EQ(out->GetMemberInt("answer", 0), 42);  // untouched by a failed call
             rt.DestroyObject(out);
             rt.GlobalTable()->Push();
             rt.GetField(-1, "no");
             rt.Remove(-2);
             // False may mean that the function returned false or that it failed. Only the
             // callback tells them apart: the two calls of bad make the two errors counted at the
             // end.
             EXPECT_FALSE(rt.CallForBool(0));
             rt.GlobalTable()->Push();
             rt.GetField(-1, "bad");
             rt.Remove(-2);
             EXPECT_FALSE(rt.CallForBool(0));
             EXPECT_EQ(rt.GetTop(), 0);
             EXPECT_EQ(cb.errors.size(), 2u);
         }},
        {"argument checks keep Lua's conversions and raise into the script",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             t.Register("add", NativeAdd);
             t.Register("str", NativeCheckString);
             // The string '2' is taken as a number, so a is 5; the number 12 is taken as a string.
             t.Run("a = add('2', 3)  s, n = str(12)");
             EXPECT_EQ(t.Global("a"), "5");
             EXPECT_EQ(t.Global("s"), "12");
             // pcall catches the errors, so Run sees none. The functions are called by pcall and
             // not by name, which is why the messages say '?'. A missing argument is named "no
             // value", not nil.
             t.Run("ok, e = pcall(add, 'x', 1)  ok2, e2 = pcall(str, {})  ok3, e3 = pcall(str)");
             EXPECT_EQ(t.Global("e"), "bad argument #1 to '?' (number expected, got string)");
             EXPECT_EQ(t.Global("e2"), "bad argument #1 to '?' (string expected, got table)");
             EXPECT_EQ(t.Global("e3"), "bad argument #1 to '?' (string expected, got no value)");
             // Positions 1 to 4 become a table, a boolean, "3.5" and 7. Only strings and numbers
             // have text; the other two give null.
             rt.NewTable();
             rt.PushBoolean(true);
             rt.PushString("3.5");
             EXPECT_EQ(rt.ToString(1), nullptr);
             EXPECT_EQ(rt.ToString(2), nullptr);
             EXPECT_EQ(rt.ToNumber(3), 3.5);
             rt.PushNumber(7);
             // Because the slot itself changes, calling ToString on a number key during a Next
             // walk would upset the walk.
             EXPECT_STREQ(rt.ToString(4), "7");
             EXPECT_EQ(rt.TypeAt(4), LuaType_String);  // converted in place, as Lua does
         }},
        {"TypeError and RaiseError name the class and the script location",
         [](LuaHostTest& t, StandInLuaRuntime&, RecordingLuaCallback&) {
             t.Register("usePanel", NativeTypeError);
             t.Register("raise", NativeRaise);
             t.Run("ok, e = pcall(usePanel, 5)\nfunction f() raise() end\nok2, e2 = pcall(f)");
             EXPECT_EQ(t.Global("e"), "bad argument #1 to '?' (Panel expected, got number)");
             EXPECT_EQ(t.Global("e2"), "[string \"test\"]:2: Tried to use a NULL Panel!");
         }},
        {"ReportErrorFormatted and PrintErrorFormatted only report",
         [](LuaHostTest& t, StandInLuaRuntime&, RecordingLuaCallback& cb) {
             t.Register("report", NativeReport);
             EXPECT_TRUE(t.rt->RunCode("test", "", "\nlocal r = report()\ngoOn = tostring(r)", true, true, true, true));
             EXPECT_EQ(t.Global("goOn"), "true");
             ASSERT_EQ(cb.errors.size(), 1u);
             EXPECT_EQ(cb.errors[0].message, "[string \"test\"]:2: refused this");
             // Only the main chunk is on the recorded stack; the native function has no entry.
             ASSERT_EQ(cb.errors[0].stack.size(), 1u);
             EXPECT_EQ(cb.errors[0].stack[0].line, 2);
             // Printed error text is kept apart from reported errors and carries no script
             // location.
             ASSERT_EQ(cb.errorPrints.size(), 1u);
             EXPECT_EQ(cb.errorPrints[0], "printed 7");
         }},
        {"FlagsArgAt saturates numbers and gives 0 otherwise; TypeAt past the arguments is nil",
         [](LuaHostTest& t, StandInLuaRuntime&, RecordingLuaCallback&) {
             t.Register("top", NativeTop);
             // 1e20 is cut to the largest int, the string '12' gives 0 without conversion, 0/0 is
             // not a number and gives 0, and -7.9 is cut towards zero to -7.
             t.Run("a, b = top(1e20, 2)  c, d = top('12')  e, f = top(0/0)  g, h = top(-7.9)");
             // This is the top of the last of the four calls, which had one argument.
             EXPECT_EQ(g_lastTop, 1);
             EXPECT_EQ(t.Global("a"), "0");
             EXPECT_EQ(t.Global("b"), "2147483647");
             EXPECT_EQ(t.Global("d"), "0");
             EXPECT_EQ(t.Global("f"), "0");
             EXPECT_EQ(t.Global("h"), "-7");
         }},
        {"objects: temporaries belong to the runtime, created handles to the caller",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback& cb) {
             // The open state may hold handles already, so the later counts are relative to this
             // one.
             int handlesBefore = cb.liveObjects;
             // The new table is reached through the handle alone and takes no stack slot.
             ILuaObject* table = rt.NewTableObject();
             EXPECT_EQ(rt.GetTop(), 0);
             ASSERT_TRUE(table->IsTable());
             rt.PushString("v");
             // The value on top is popped into the table, so no clean-up follows.
             rt.SetTableMember(table, "k");
             EXPECT_EQ(rt.GetTop(), 0);
             rt.PushNumber(9);
             rt.SetTableIndex(table, 3);
             ILuaObject* value = rt.NewObject();
             value->AssignString("w");
             rt.SetTableMemberObject(table, "o", value);
             rt.SetTableIndexObject(table, 4, nullptr);
             rt.PushString("key");
             rt.PushNumber(11);
             // Key and value are named by position and stay on the stack, unlike with
             // SetTableMember, so the caller pops both.
             rt.SetTableMemberFromStack(table, -2, -1);
             EXPECT_EQ(rt.GetTop(), 2);
             rt.Pop(2);
             EXPECT_STREQ(table->GetMemberString("k", ""), "v");
             EXPECT_STREQ(table->GetMemberString("o", ""), "w");
             EXPECT_EQ(table->GetMemberInt("key", 0), 11);
             table->Push();
             rt.PushNumber(3);
             rt.GetTable(-2);
             EXPECT_EQ(rt.ToNumber(-1), 9);
             rt.Pop(2);
             ILuaObject* own = rt.CreateObject();
             // The two temporaries are table and value. The handle from CreateObject is not
             // counted among them.
             EXPECT_EQ(rt.TemporaryCount(), 2u);
             // Cycle ends the life of both temporaries, so table and value must not be used after
             // it. Only own is left, one handle above the start count.
             rt.Cycle();
             EXPECT_EQ(rt.TemporaryCount(), 0u);
             EXPECT_EQ(cb.liveObjects, handlesBefore + 1);
             rt.DestroyObject(own);
             EXPECT_EQ(cb.liveObjects, handlesBefore);
         }},
        {"Next walks a table",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             // The plain 3 lands at index 1, so the walk meets both string keys and a number key:
             // three pairs with the sum 6.
             t.Run("walk = {a = 1, b = 2, 3}");
             rt.GlobalTable()->Push();
             rt.GetField(-1, "walk");
             double sum = 0;
             int pairs = 0;
             // A nil key starts the walk.
             rt.PushNil();
             // The table is at -2, under the key. Each step swaps the key for the next key and its
             // value; at the end the key is popped and nothing is pushed, which leaves the two
             // tables.
             while (rt.Next(-2))
             {
                 sum += rt.ToNumber(-1);
                 ++pairs;
                 // Only the value goes, because Next needs the key to find the following pair.
                 rt.Pop(1);
             }
             EXPECT_EQ(pairs, 3);
             EXPECT_EQ(sum, 6);
             EXPECT_EQ(rt.GetTop(), 2);
         }},
        {"the interned pool holds its names",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             rt.PushInternedString(LuaInterned::PerformLayout);
             EXPECT_STREQ(rt.ToString(-1), "PerformLayout");
             // This text differs from the enumerator's name, so the names alone do not tell what
             // is pushed.
             rt.PushInternedString(LuaInterned::PoolSelfTest);
             EXPECT_STREQ(rt.ToString(-1), "InternedPoolSelfTest");
         }},
        {"RunCode returns success and keeps the error on the stack only when asked",
         [](LuaHostTest&, StandInLuaRuntime& rt, RecordingLuaCallback& cb) {
             // The last argument is false, so both results stay on the stack for the caller to
             // pop.
             EXPECT_TRUE(rt.RunCode("chunk", "", "return 1, 2", true, true, true, false));
             EXPECT_EQ(rt.GetTop(), 2);
             rt.Pop(2);
             // The runtime error is not reported but left on top as the only value, even though
             // results are to be discarded.
             EXPECT_FALSE(rt.RunCode("chunk", "", "error('kept')", true, false, false, true));
             ASSERT_EQ(rt.GetTop(), 1);
             EXPECT_STREQ(rt.ToString(-1), "[string \"chunk\"]:1: kept");
             rt.Pop();
             EXPECT_FALSE(rt.RunCode("chunk", "", "this is not lua", true, true, true, true));
             EXPECT_EQ(rt.GetTop(), 0);
             // A syntax error follows the same rule as a runtime error: with these flags its
             // message stays on the stack and the callback is not told.
             EXPECT_FALSE(rt.RunCode("chunk", "", "this is not lua", true, false, false, true));
             ASSERT_EQ(rt.GetTop(), 1);
             EXPECT_NE(std::string(rt.ToString(-1) ? rt.ToString(-1) : "").find("[string \"chunk\"]:1:"), std::string::npos);
             rt.Pop();
             // Three of the runs failed, but only one had reporting on.
             EXPECT_EQ(cb.errors.size(), 1u);
             EXPECT_TRUE(rt.RunCode("chunk", "", "never = 1", false, true, true, true));
             EXPECT_EQ(rt.GetTop(), 0);
         }},
        {"RunScriptFile reads through the script path id, relative to the current script",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback& cb) {
             // a.lua exists only under includes/, while b.lua exists in both places with different
             // results, so the returned text shows which file was taken.
             t.WriteScript("includes/a.lua", "return 'inner', 2");
             t.WriteScript("b.lua", "return 'root'");
             t.WriteScript("includes/b.lua", "return 'beside'");
             // Only the folder of the current script matters: includes/init.lua was never written,
             // yet a.lua is found beside it.
             EXPECT_TRUE(rt.RunScriptFile("a.lua", true, true, "includes/init.lua", false));
             EXPECT_EQ(rt.GetTop(), 2);
             EXPECT_STREQ(rt.ToString(1), "inner");
             rt.Pop(2);
             // The folder of the current script comes before the script root.
             EXPECT_TRUE(rt.RunScriptFile("b.lua", true, true, "includes/x.lua", false));
             EXPECT_STREQ(rt.ToString(-1), "beside");
             rt.Pop();
             // "!UNKNOWN" supplies no folder, so the name is taken from the root.
             EXPECT_TRUE(rt.RunScriptFile("b.lua", true, true, "!UNKNOWN", false));
             EXPECT_STREQ(rt.ToString(-1), "root");
             rt.Pop();
             // The last argument discards the two results that the first call of this file left on
             // the stack.
             EXPECT_TRUE(rt.RunScriptFile("includes/a.lua", true, true, "!UNKNOWN", true));
             EXPECT_EQ(rt.GetTop(), 0);
             EXPECT_TRUE(cb.errors.empty());
             // From includes/ this would be the b.lua in the root, which exists. It is still
             // refused, with the same message as a file that is not there.
             EXPECT_FALSE(rt.RunScriptFile("../b.lua", true, true, "includes/a.lua", false));
             EXPECT_FALSE(rt.RunScriptFile("/etc/passwd", true, true, "", false));
             EXPECT_FALSE(rt.RunScriptFile("missing.lua", true, false, "", false));
             EXPECT_EQ(rt.GetTop(), 0);
             // The third failure had reporting off, so only the first two are recorded.
             ASSERT_EQ(cb.errors.size(), 2u);
             EXPECT_EQ(cb.errors[0].message, "Couldn't include file '../b.lua' (File not found)");
         }},
        {"script location queries answer for the calling script",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback&) {
             // The native function is a plain function pointer and cannot capture, but it can
             // reach static locals.
             static std::string path, location;
             static bool stackOk = false;
             t.Register("where", [](lua_State* L) -> int {
                 ILuaRuntime* rt = Bind(L);
                 path = rt->CurrentScriptPath();
                 const char* here = rt->CurrentCodeLocation();
                 // A null location must not be assigned to a std::string, so it is turned into
                 // text first.
                 location = here ? here : "(null)";
                 LuaDebugRecord record;
                 stackOk = rt->GetStack(1, &record) && rt->GetInfo("Slnu", &record) && record.currentLine == 2 &&
                           strcmp(record.shortSource, "lua/where.lua") == 0 && !rt->GetStack(5, &record);
                 return 0;
             });
             t.WriteScript("lua/where.lua", "\nwhere()\n");
             EXPECT_TRUE(rt.RunScriptFile("lua/where.lua", true, true, "", true));
             EXPECT_EQ(path, "lua/where.lua");
             EXPECT_EQ(location, "lua/where.lua:2");
             EXPECT_TRUE(stackOk);
             // With no script running the two queries differ: the location is null, while the path
             // is an empty string.
             EXPECT_EQ(rt.CurrentCodeLocation(), nullptr);
             EXPECT_STREQ(rt.CurrentScriptPath(), "");
             LuaDebugRecord fresh, missing;
             // GetInfo refuses a record that no GetStack has filled, and also one whose GetStack
             // failed.
             EXPECT_FALSE(rt.GetInfo("Sl", &fresh));
             EXPECT_FALSE(rt.GetStack(0, &missing));
             EXPECT_FALSE(rt.GetInfo("Slnu", &missing));
         }},
        {"print and the formatted printers reach the callback",
         [](LuaHostTest& t, StandInLuaRuntime& rt, RecordingLuaCallback& cb) {
             t.Run("print('a', 1, nil, true)");
             rt.PrintFormatted("%s=%d\n", "x", 3);
             rt.PrintColouredFormatted(Color(1, 2, 3), "%s", "col");
             // print puts tabs between its values and a newline after them; the formatted printers
             // add nothing. Coloured text appears here too and is recorded a second time with its
             // colour.
             EXPECT_EQ(cb.output, "a\t1\tnil\ttrue\nx=3\ncol");
             ASSERT_EQ(cb.colouredOutput.size(), 1u);
             EXPECT_EQ(cb.colouredOutput[0].second, Color(1, 2, 3));
         }},
    };
}
} // namespace

// An ASSERT that fails inside a check returns from that lambda only, so the remaining cases still
// run.
TEST_F(LuaHostTest, CallersRelyOn)
{
    for (const Case& c : Cases())
    {
        // Adds the case name to each failure message, since all the cases share one test.
        SCOPED_TRACE(c.name);
        // SetUp has already opened a state, which this closes. Globals, metatables and stack
        // values left by one case therefore cannot reach the next.
        Open();
        c.check(*this, *rt, *callback);
    }
}
