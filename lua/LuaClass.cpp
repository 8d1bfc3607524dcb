#include "lua/LuaClass.h"

#include <cstdlib>

#include "tier0/dbg.h"

std::vector<CLuaClass*>* g_pLuaClasses = nullptr;

namespace
{
// Finds the key (position 2) in the metatable of the object (position 1) and,
// while it is nil there, in each MetaBaseClass in turn; pushes the first
// non-nil value found. Returns whether something was pushed.
bool PushFromClassChain(ILuaRuntime* lua)
{
    if (!lua->PushTypeMetatable(lua->TypeAt(1)))
        return false;
    // A bounded walk: a cycle of MetaBaseClass links ends the search.
    for (int depth = 0; depth < 64 && lua->TypeAt(-1) == LuaType_Table; ++depth)
    {
        lua->PushValue(2);
        lua->GetTable(-2);
        if (lua->TypeAt(-1) != LuaType_Nil)
        {
            lua->Remove(-2);
            return true;
        }
        lua->Pop();
        lua->GetField(-1, "MetaBaseClass");
        lua->Remove(-2);
    }
    lua->Pop();
    return false;
}

// __index of a class with a base class: methods of the class, then of its bases.
int DerivedClassIndex(ILuaRuntime* lua)
{
    return PushFromClassChain(lua) ? 1 : 0;
}
}

CLuaClass::CLuaClass(const char* className, int classTypeId, InitCallback callback, const char* baseClassName)
    : name(className),
      baseName(baseClassName),
      typeId(classTypeId),
      methods(nullptr),
      initCallback(callback),
      nullText(std::string("Tried to use a NULL ") + className + "!")
{
    if (!methods)
        methods = new std::vector<LuaMethodEntry*>();
    if (!g_pLuaClasses)
        g_pLuaClasses = new std::vector<CLuaClass*>();
    g_pLuaClasses->push_back(this);
}

CLuaClass::~CLuaClass()
{
    delete methods;
    methods = nullptr;
    metatable.Release();
}

void CLuaClass::Add(LuaMethodEntry* entry)
{
    if (!methods)
        methods = new std::vector<LuaMethodEntry*>();
    methods->push_back(entry);
}

void CLuaClass::Init(ILuaRuntime* lua)
{
    if (!lua->MetatableByName(name, typeId))
        Error("Error initializing class %s\n", name);
    // The previous state's handle is simply replaced (a closed state's
    // reference is forgotten, not given back).
    metatable.SetFromStack(-1);
    lua->Pop();
    if (!metatable.IsTable())
        Error("m_metatable isn't table");
    if (!baseName)
        metatable.SetMemberObject("__index", &metatable);
    for (LuaMethodEntry* entry : *methods)
        metatable.SetMemberFunction(entry->name, entry->function);
    if (initCallback)
        initCallback();
}

void CLuaClass::LinkBaseClass()
{
    if (!baseName)
        return;
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !lua->MetatableByName(baseName, LuaType_None))
        return;
    CLuaObject base(-1, LuaType_None);
    lua->Pop();
    metatable.SetMemberObject("MetaBaseClass", &base);
    metatable.SetMemberFunction("__index", &LuaNativeFunctionOf<DerivedClassIndex>);
    for (const char* key : {"__gc", "__newindex"})
    {
        if (metatable.MemberIsNil(key) && !base.MemberIsNil(key))
        {
            CLuaObject inherited;
            base.GetMember(key, &inherited);
            metatable.SetMemberObject(key, &inherited);
        }
    }
}

void* CLuaClass::Get(ILuaRuntime* lua, int position)
{
    if (!lua->IsTypeAt(position, typeId))
        lua->TypeError(name, position);
    TypedUserData* block = lua->ToUserdata(position);
    if (!block || !block->data || block->typeId != static_cast<uint8_t>(typeId))
        return nullptr;
    return block->data;
}

bool CLuaClass::Is(ILuaRuntime* lua, int position)
{
    return lua->IsTypeAt(position, typeId);
}

void CLuaClass::Push(ILuaRuntime* lua, void* object)
{
    if (!metatable.IsTable())
        Error("CLuaClass::Push - Not Table!");
    lua->PushTypedUserdata(object, typeId);
}

void* CLuaClass::GetChecked(ILuaRuntime* lua, int position)
{
    void* object = Get(lua, position);
    if (!object)
        RaiseNull(lua);
    return object;
}

void CLuaClass::RaiseNull(ILuaRuntime* lua)
{
    lua->RaiseError(nullText.c_str());
    std::abort();  // RaiseError never returns
}

void InitLuaClasses(ILuaRuntime* lua)
{
    if (!g_pLuaClasses)
        return;
    for (CLuaClass* luaClass : *g_pLuaClasses)
        luaClass->Init(lua);
    for (CLuaClass* luaClass : *g_pLuaClasses)
        luaClass->LinkBaseClass();
}
