// Script classes and typed userdata.
#include <algorithm>
#include <string>
#include <vector>

#include "BareMenuState.h"
#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaClass.h"

namespace
{
// Checks how script classes become metatables, how typed userdata is unwrapped or refused, and how
// methods are inherited. The small native functions are registered during static initialisation,
// so the metatables of the fixture's state already carry them when a test starts. Each returns a
// fixed text, which tells a script call which function it reached. The two Touch functions first
// unwrap their receiver, so their text also proves that the receiver was accepted.
int PanelBindingTouch(ILuaRuntime* lua)
{
    LuaPanelClass().GetChecked(lua, 1);
    lua->PushString("touched");
    return 1;
}

int FileBindingTouch(ILuaRuntime* lua)
{
    // Raises a script error for a receiver that is not a live File, so the push below is not
    // reached then.
    LuaFileClass().GetChecked(lua, 1);
    lua->PushString("touched");
    return 1;
}

int ProbeFirst(ILuaRuntime* lua)
{
    lua->PushString("first");
    return 1;
}

int ProbeSecond(ILuaRuntime* lua)
{
    lua->PushString("second");
    return 1;
}

int BaseOnly(ILuaRuntime* lua)
{
    lua->PushString("from base");
    return 1;
}

int DerivedOwn(ILuaRuntime* lua)
{
    lua->PushString("own");
    return 1;
}

// Does nothing; it gives the base class a __gc whose identity the derived metatable can be
// compared with.
int BaseCollect(ILuaRuntime*)
{
    return 0;
}
}

LUA_METHOD(Panel, BindingTouch, PanelBindingTouch);
LUA_METHOD(File, BindingTouch, FileBindingTouch);

// Two records of one name on one class: the later one wins.
CLuaClass& LuaBindingDupClass()
{
    // A function-local static is built on the first call, so the registrations below can use the
    // class whatever the order of static initialisation.
    static CLuaClass s_Class("BindingDup", 63);
    return s_Class;
}
static LuaMethodEntry s_DupFirst{"Which", "", &LuaNativeMethodOf<s_DupFirst, ProbeFirst>, 0};
static LuaMethodEntry s_DupSecond{"Which", "", &LuaNativeMethodOf<s_DupSecond, ProbeSecond>, 0};
// Statics of one source file are initialised in the order they are written, so ProbeFirst is added
// before ProbeSecond. Swapping the two lines would change the winner.
static const CLuaMethodRegistration s_DupFirstAdd(LuaBindingDupClass(), &s_DupFirst);
static const CLuaMethodRegistration s_DupSecondAdd(LuaBindingDupClass(), &s_DupSecond);

// A class with a base class.
CLuaClass& LuaBindingBaseClass()
{
    static CLuaClass s_Class("BindingBase", 61);
    return s_Class;
}
CLuaClass& LuaBindingDerivedClass()
{
    // Building a class appends it to g_pLuaClasses. This call puts the base ahead of the derived
    // class, which knows its base by name alone.
    LuaBindingBaseClass();
    static CLuaClass s_Class("BindingDerived", 62, nullptr, "BindingBase");
    return s_Class;
}
LUA_METHOD(BindingBase, BaseOnly, BaseOnly);
LUA_METHOD(BindingBase, __gc, BaseCollect);
LUA_METHOD(BindingDerived, Own, DerivedOwn);

class LuaClassTest : public BareMenuState
{
protected:
    void SetUp() override
    {
        BareMenuState::SetUp();
        ASSERT_TRUE(lua->PushTypeMetatable(LuaType_Panel));
        SetGlobalFromTop("PanelMeta");
        // try gives "ok" or the error text, so a test can check a raised error as an ordinary
        // result.
        ASSERT_TRUE(Exec("function try(f, ...) local ok, err = pcall(f, ...) return ok and 'ok' or err end"));
    }
};

TEST(LuaClassOrder, TheEightClassesAreBuiltInTheirFixedOrder)
{
    const std::vector<std::pair<std::string, int>> expected = {
        {"Panel", 22}, {"Vector", 10}, {"Angle", 11}, {"ConVar", 27},
        {"IVideoWriter", 33}, {"File", 34}, {"IMaterial", 21}, {"ITexture", 25},
    };
    ASSERT_NE(g_pLuaClasses, nullptr);
    std::vector<std::pair<std::string, int>> seen;
    // The list also holds this file's own classes. Filtering by name leaves the eight in their
    // relative order.
    for (CLuaClass* luaClass : *g_pLuaClasses)
        if (std::any_of(expected.begin(), expected.end(), [&](const auto& e) { return e.first == luaClass->name; }))
            seen.emplace_back(luaClass->name, luaClass->typeId);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(&LuaPanelClass(), &LuaPanelClass());
    EXPECT_EQ(LuaPanelClass().baseName, nullptr);
}

TEST_F(LuaClassTest, MethodOnAWrongReceiverRaisesTheTypeErrorNamingTheClass)
{
    // Only the address matters: it is a distinct non-null pointer to wrap.
    static int native = 0;
    lua->PushTypedUserdata(&native, LuaType_Vector);
    SetGlobalFromTop("vec");
    for (const char* receiver : {"{}", "5", "nil", "'text'", "vec", "PanelMeta"})
    {
        std::string message = Eval(std::string("return try(PanelMeta.BindingTouch, ") + receiver + ")");
        EXPECT_NE(message.find("Panel expected"), std::string::npos) << receiver << ": " << message;
        // A dead object has its own message containing NULL. Its absence shows that the receiver
        // was refused by type.
        EXPECT_EQ(message.find("NULL"), std::string::npos) << receiver << ": " << message;
    }
}

TEST_F(LuaClassTest, LiveObjectReadsBackAndDeadOrForeignBlocksReadAsNull)
{
    static int panel = 0;
    LuaPanelClass().Push(lua, &panel);
    EXPECT_EQ(LuaPanelClass().Get(lua, -1), &panel);
    EXPECT_TRUE(LuaPanelClass().Is(lua, -1));
    EXPECT_FALSE(LuaFileClass().Is(lua, -1));
    SetGlobalFromTop("panel");
    EXPECT_EQ(Eval("return try(panel.BindingTouch, panel)"), "ok");
    EXPECT_EQ(Eval("return panel:BindingTouch()"), "touched");

    // A block made for Vector, given the Panel metatable.
    static int vector = 0;
    lua->PushTypedUserdata(&vector, LuaType_Vector);
    SetGlobalFromTop("vec");
    ASSERT_TRUE(Exec("debug.setmetatable(vec, PanelMeta)"));
    EXPECT_NE(Eval("return try(vec.BindingTouch, vec)").find("Tried to use a NULL Panel!"), std::string::npos);

    // A block smaller than its header, given the Panel metatable.
    lua->NewUserdata(0);
    ASSERT_TRUE(lua->PushTypeMetatable(LuaType_Panel));
    lua->SetMetaTable(-2);
    // The block has no bytes at all, so Get has to look at its size before reading a header from
    // it.
    EXPECT_EQ(LuaPanelClass().Get(lua, -1), nullptr);
    SetGlobalFromTop("tiny");
    EXPECT_NE(Eval("return try(tiny.BindingTouch, tiny)").find("Tried to use a NULL Panel!"), std::string::npos);

    // A File whose native object was closed.
    static int file = 0;
    LuaFileClass().Push(lua, &file);
    // The handle refers to the same userdata as the script global, so clearing its pointer below
    // also makes the script's file dead.
    CLuaObject handle(-1, LuaType_File);
    SetGlobalFromTop("file");
    EXPECT_EQ(Eval("return file:BindingTouch()"), "touched");
    handle.SetUserData(nullptr);
    EXPECT_NE(Eval("return try(file.BindingTouch, file)").find("Tried to use a NULL File!"), std::string::npos);
}

TEST_F(LuaClassTest, MetatableIndexesItselfAndIsNewInEveryState)
{
    EXPECT_EQ(Eval("return PanelMeta.__index == PanelMeta and type(PanelMeta.BindingTouch)"), "function");
    // A mark on this state's metatable; it must be gone after the restart, when the class has to
    // point at a new table.
    ASSERT_TRUE(Exec("PanelMeta.marker = true"));
    EXPECT_TRUE(LuaPanelClass().metatable.IsTable());

    StartMenuState();
    ASSERT_TRUE(lua->PushTypeMetatable(LuaType_Panel));
    SetGlobalFromTop("PanelMeta");
    EXPECT_EQ(Eval("return PanelMeta.marker"), "nil");
    EXPECT_EQ(Eval("return PanelMeta.__index == PanelMeta"), "true");
    EXPECT_TRUE(LuaPanelClass().metatable.IsTable());
}

TEST_F(LuaClassTest, InitReusesAMetatableRegisteredBeforeIt)
{
    // The state is started by hand so that a metatable named Panel can be registered between
    // InitState and InitLuaClasses. Init must then add its methods to that table instead of
    // replacing it.
    CloseMenuState();
    lua = static_cast<StandInLuaRuntime*>(service->CreateLuaState(LuaRealm_Menu, false));
    g_pMenuLua = lua;
    lua->InitState(&g_LuaMenuCallback, false);
    {
        // The local handle is gone before the classes are initialised, so the registration itself
        // has to keep the table alive.
        CLuaTable early;
        early.SetMemberString("marker", "script");
        lua->RegisterMetaTable("Panel", &early);
    }
    PushLuaUsers(lua);
    InitLuaClasses(lua);
    ASSERT_TRUE(lua->PushTypeMetatable(LuaType_Panel));
    SetGlobalFromTop("PanelMeta");
    EXPECT_EQ(Eval("return PanelMeta.marker"), "script");
    EXPECT_EQ(Eval("return type(PanelMeta.BindingTouch)"), "function");
}

TEST_F(LuaClassTest, LaterMethodOfTheSameNameWins)
{
    static int native = 0;
    LuaBindingDupClass().Push(lua, &native);
    SetGlobalFromTop("dup");
    EXPECT_EQ(Eval("return dup:Which()"), "second");
}

TEST_F(LuaClassTest, DerivedClassFindsItsBaseMethods)
{
    static int native = 0;
    LuaBindingDerivedClass().Push(lua, &native);
    SetGlobalFromTop("derived");
    EXPECT_EQ(Eval("return derived:Own()"), "own");
    EXPECT_EQ(Eval("return derived:BaseOnly()"), "from base");
    EXPECT_EQ(Eval("return derived.Missing"), "nil");
    ASSERT_TRUE(lua->PushTypeMetatable(62));
    SetGlobalFromTop("DerivedMeta");
    ASSERT_TRUE(lua->PushTypeMetatable(61));
    SetGlobalFromTop("BaseMeta");
    // Lua looks up __gc in the metatable directly, without following __index, so the derived
    // metatable needs its own copy of the base's finaliser.
    EXPECT_EQ(Eval("return DerivedMeta.MetaBaseClass == BaseMeta and DerivedMeta.__gc == BaseMeta.__gc"), "true");
    EXPECT_EQ(Eval("return DerivedMeta.__newindex"), "nil");
}

TEST_F(LuaClassTest, FatalTextsOfABrokenClass)
{
    // A class whose metatable cannot be made (the id -1 never creates one).
    {
        CLuaClass broken("BindingNoTable", -1);
        EXPECT_FATAL(broken.Init(lua), "Error initializing class BindingNoTable\n");
        static int native = 0;
        EXPECT_FATAL(broken.Push(lua, &native), "CLuaClass::Push - Not Table!");
        // The constructor listed this local object; it must leave the list before it goes out of
        // scope, or the next state start would use a dangling pointer.
        g_pLuaClasses->erase(std::find(g_pLuaClasses->begin(), g_pLuaClasses->end(), &broken));
    }
    // A class never initialised in this state.
    CloseMenuState();
    StartMenuState();
    CLuaClass late("BindingLate", 64);
    // Built after the state started, so its Init never ran here. It was appended last, and
    // pop_back takes the local object off the list again.
    g_pLuaClasses->pop_back();
    static int native = 0;
    EXPECT_FATAL(late.Push(lua, &native), "CLuaClass::Push - Not Table!");
}
