// Script classes: one static registrar per script-visible class.
//
// Every native object that scripts hold is a TypedUserData block whose
// metatable is its class's. The class objects are reached through accessors
// (LuaPanelClass() and its siblings below), which build them on first use, so
// a method registered from any source file never meets an unbuilt class; the
// accessors also keep the classes in their fixed construction order.
//
// A method is one line next to its implementation:
//
//     static int PanelSetPos(ILuaRuntime* lua)
//     {
//         Panel* panel = ...;  // preamble, see CLuaClass::GetChecked
//         ...
//         return 0;
//     }
//     LUA_METHOD(Panel, SetPos, PanelSetPos);
//     LUA_METHOD_ALIAS(Panel, SetPosition, SetPos);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lua/ILuaRuntime.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"

class CLuaClass
{
public:
    typedef void (*InitCallback)();

    CLuaClass(const char* className, int classTypeId, InitCallback callback = nullptr, const char* baseClassName = nullptr);
    CLuaClass(const CLuaClass&) = delete;
    CLuaClass& operator=(const CLuaClass&) = delete;
    ~CLuaClass();

    // Links the metatable to its base class's (nothing without a base name).
    virtual void LinkBaseClass();

    void Add(LuaMethodEntry* entry);
    // Builds (or reuses) the class metatable in the new state and fills it.
    void Init(ILuaRuntime* lua);

    // The native object at position, or null for a block that is dead or was
    // made for another type. A value without the class type RAISES the type
    // error naming the class.
    void* Get(ILuaRuntime* lua, int position);
    bool Is(ILuaRuntime* lua, int position);
    // A new class value for the object (fatal when the metatable is missing).
    void Push(ILuaRuntime* lua, void* object);

    // Method preamble of reference classes: the object at position, or RAISES
    // "Tried to use a NULL <name>!" for a value of the wrong type or a dead one.
    // Finalisers (__gc) must never raise: they use Get and accept null.
    void* GetChecked(ILuaRuntime* lua, int position = 1);
    template <class T>
    T* GetChecked(ILuaRuntime* lua, int position = 1) { return static_cast<T*>(GetChecked(lua, position)); }
    template <class T>
    T* GetAs(ILuaRuntime* lua, int position) { return static_cast<T*>(Get(lua, position)); }
    // RAISES "Tried to use a NULL <name>!".
    [[noreturn]] void RaiseNull(ILuaRuntime* lua);

    const char* name;
    const char* baseName;
    int32_t typeId;
    std::vector<LuaMethodEntry*>* methods;
    CLuaObject metatable;
    InitCallback initCallback;

private:
    std::string nullText;
};

// Every class in construction order; never freed.
extern std::vector<CLuaClass*>* g_pLuaClasses;

// Builds every class metatable in the new state, then links base classes.
void InitLuaClasses(ILuaRuntime* lua);

// The module's classes, built in this order (one source file each under lualibs/).
CLuaClass& LuaPanelClass();         // "Panel", 22
CLuaClass& LuaVectorClass();        // "Vector", 10
CLuaClass& LuaAngleClass();         // "Angle", 11
CLuaClass& LuaConVarClass();        // "ConVar", 27
CLuaClass& LuaIVideoWriterClass();  // "IVideoWriter", 33
CLuaClass& LuaFileClass();          // "File", 34
CLuaClass& LuaIMaterialClass();     // "IMaterial", 21
CLuaClass& LuaITextureClass();      // "ITexture", 25

// Adds a method entry to its class while the module loads.
struct CLuaMethodRegistration
{
    CLuaMethodRegistration(CLuaClass& luaClass, LuaMethodEntry* entry) { luaClass.Add(entry); }
};

// Class:ScriptName = Impl (the call is counted in the entry).
#define LUA_METHOD(className, scriptName, impl)                                                   \
    static LuaMethodEntry s_LuaMethod_##className##_##scriptName{                                 \
        #scriptName, "", &LuaNativeMethodOf<s_LuaMethod_##className##_##scriptName, impl>, 0};    \
    static const CLuaMethodRegistration s_LuaRegisterMethod_##className##_##scriptName(           \
        Lua##className##Class(), &s_LuaMethod_##className##_##scriptName)

// Class:AliasName runs the native function of Class:ScriptName (registered
// earlier in the same file) and so counts into that entry.
#define LUA_METHOD_ALIAS(className, aliasName, scriptName)                                        \
    static LuaMethodEntry s_LuaMethod_##className##_##aliasName{                                  \
        #aliasName, "", s_LuaMethod_##className##_##scriptName.function, 0};                      \
    static const CLuaMethodRegistration s_LuaRegisterMethod_##className##_##aliasName(            \
        Lua##className##Class(), &s_LuaMethod_##className##_##aliasName)
