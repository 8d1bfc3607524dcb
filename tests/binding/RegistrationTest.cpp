// Registries and the native function shape, in a directly driven menu state.
#include <algorithm>

#include "BareMenuState.h"
#include "foyer/Globals.h"
#include "lua/LuaClass.h"
#include "lua/LuaUser.h"

namespace
{
// The depth is read before the push, so the result is the number of arguments the caller passed
// and does not include the result itself. The returned 1 tells Lua that one value on top of the
// stack is the result.
int BindingTestTop(ILuaRuntime* lua)
{
    lua->PushNumber(lua->GetTop());
    return 1;
}

int BindingTestFirst(ILuaRuntime* lua)
{
    lua->PushString("first");
    return 1;
}

int BindingTestSecond(ILuaRuntime* lua)
{
    lua->PushString("second");
    return 1;
}

int BindingTestAnswer(ILuaRuntime* lua)
{
    lua->PushNumber(42);
    return 1;
}

// In a colon call the object is the first argument, so probe:Count(1, 2) sees a depth of 3.
int BindingProbeCount(ILuaRuntime* lua)
{
    lua->PushNumber(lua->GetTop());
    return 1;
}

// Counts duplicates too, which the SetActive test needs. A list that does not exist yet counts as
// zero.
size_t Occurrences(CLuaUser* user)
{
    return g_pLuaUsers ? static_cast<size_t>(std::count(g_pLuaUsers->begin(), g_pLuaUsers->end(), user)) : 0;
}
}

LUA_LIBRARY(bindingtest);
LUA_FUNCTION(bindingtest, Top, BindingTestTop);
LUA_FUNCTION_ALIAS(bindingtest, ArgCount, Top);

LUA_GLOBAL_FUNCTION(BindingTestAnswer, BindingTestAnswer);

// A class of the tests only, with a method and an alias of it.
CLuaClass& LuaBindingProbeClass()
{
    // The local static is built on the first call, so code running during static initialisation
    // can use the class whatever the order of the files.
    static CLuaClass s_Class("BindingProbe", 60);
    return s_Class;
}
LUA_METHOD(BindingProbe, Count, BindingProbeCount);
LUA_METHOD_ALIAS(BindingProbe, CountAgain, Count);

using RegistrationTest = BareMenuState;

TEST_F(RegistrationTest, LibraryReplacesAnExistingGlobalWithOnlyItsFunctions)
{
    ASSERT_TRUE(Exec("bindingfresh = { old = true, Fn = 1 }"));
    // Entries are handed over by address, so the entry is declared before the library and outlives
    // it.
    LuaFunctionEntry entry{"Fn", 0, &LuaNativeFunctionOf<BindingTestFirst>};
    CLuaLibrary library("bindingfresh");
    library.Add(&entry);
    PushLuaUsers(lua);
    EXPECT_EQ(Eval("local n = 0 for _ in pairs(bindingfresh) do n = n + 1 end return n"), "1");
    EXPECT_EQ(Eval("return bindingfresh.Fn()"), "first");
    EXPECT_EQ(Eval("return bindingfresh.old"), "nil");
}

TEST_F(RegistrationTest, LaterEntryOfTheSameNameWins)
{
    LuaFunctionEntry first{"Same", 0, &LuaNativeFunctionOf<BindingTestFirst>};
    LuaFunctionEntry second{"Same", 0, &LuaNativeFunctionOf<BindingTestSecond>};
    CLuaLibrary library("bindingdup");
    library.Add(&first);
    library.Add(&second);
    PushLuaUsers(lua);
    EXPECT_EQ(Eval("return bindingdup.Same()"), "second");
}

TEST_F(RegistrationTest, LibraryDestroyedBeforePublishingIsNotPublished)
{
    LuaFunctionEntry entry{"Fn", 0, &LuaNativeFunctionOf<BindingTestFirst>};
    {
        // The inner scope ends the library's life before PushLuaUsers runs. Adding one entry was
        // enough to put it in the list, and its destruction must take it out again, or publishing
        // would reach a dead object.
        CLuaLibrary library("bindinggone");
        library.Add(&entry);
        EXPECT_EQ(Occurrences(&library), 1u);
    }
    PushLuaUsers(lua);
    EXPECT_EQ(Eval("return bindinggone"), "nil");
}

TEST_F(RegistrationTest, EmptyLibraryIsNeverActive)
{
    CLuaLibrary library("bindingempty");
    EXPECT_FALSE(library.IsActive());
    EXPECT_EQ(Occurrences(&library), 0u);
    PushLuaUsers(lua);
    EXPECT_EQ(Eval("return bindingempty"), "nil");
}

TEST_F(RegistrationTest, SetActiveKeepsOneEntryAndFalseRemovesEveryCopy)
{
    // The derived type exists to clear the inherited flag without touching the list, which the
    // public calls cannot do.
    struct TestUser : CLuaUser
    {
        void ForgetActive() { active = false; }
    } user;

    user.SetActive(true);
    user.SetActive(true);
    EXPECT_EQ(Occurrences(&user), 1u);
    EXPECT_TRUE(user.IsActive());

    // A second append of the same object (the flag was cleared behind the list's back).
    user.ForgetActive();
    // SetActive goes by the flag and does not search the list, so with the flag cleared it appends
    // a second copy. Switching off must then remove both.
    user.SetActive(true);
    EXPECT_EQ(Occurrences(&user), 2u);

    user.SetActive(false);
    EXPECT_EQ(Occurrences(&user), 0u);
    EXPECT_FALSE(user.IsActive());
}

TEST_F(RegistrationTest, GlobalLibraryPublishesPlainGlobals)
{
    EXPECT_EQ(Eval("return BindingTestAnswer()"), "42");
    EXPECT_EQ(Eval("return type(Error)"), "function");
    EXPECT_EQ(Eval("return GLOBAL"), "nil");
    EXPECT_STREQ(GetLuaGlobalLibrary()->name, "GLOBAL");
    EXPECT_EQ(GetLuaGlobalLibrary(), g_pLuaGlobalLibrary);
}

TEST_F(RegistrationTest, NativeFunctionBindsTheCallingThread)
{
    // Inside a coroutine the stack is the coroutine's: three arguments there.
    EXPECT_EQ(Eval("return coroutine.wrap(function() return bindingtest.Top(1, 2, 3) end)()"), "3");
    EXPECT_EQ(Eval("return bindingtest.Top()"), "0");
    EXPECT_EQ(Eval("return bindingtest.ArgCount('a', 'b')"), "2");
}

TEST_F(RegistrationTest, MethodCallsAreCountedAndSharedByAnAlias)
{
    static int probeObject = 0;
    // The counter is static and outlives a single test, so the check is relative to its value
    // here.
    int32_t before = s_LuaMethod_BindingProbe_Count.calls;
    LuaBindingProbeClass().Push(lua, &probeObject);
    SetGlobalFromTop("probe");
    // Three calls to Count and one through the alias add 4 to Count's counter, while the alias's
    // own stays at 0.
    EXPECT_EQ(Eval("probe:Count() probe:Count() probe:CountAgain() return probe:Count(1, 2)"), "3");
    EXPECT_EQ(s_LuaMethod_BindingProbe_Count.calls, before + 4);
    EXPECT_EQ(s_LuaMethod_BindingProbe_CountAgain.calls, 0);
    EXPECT_EQ(s_LuaMethod_BindingProbe_CountAgain.function, s_LuaMethod_BindingProbe_Count.function);
}

TEST_F(RegistrationTest, MethodCounterWrapsAround)
{
    static int probeObject = 0;
    s_LuaMethod_BindingProbe_Count.calls = INT32_MAX;
    LuaBindingProbeClass().Push(lua, &probeObject);
    SetGlobalFromTop("probe");
    ASSERT_TRUE(Exec("probe:Count()"));
    EXPECT_EQ(s_LuaMethod_BindingProbe_Count.calls, INT32_MIN);
    // Puts the shared counter back to a plain value for whatever test runs next.
    s_LuaMethod_BindingProbe_Count.calls = 0;
}
