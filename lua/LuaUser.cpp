/*
 * Gathers function registries while the module loads and replays them into a script state on
 * request. Adding an entry activates its library, which joins a shared list created on first use.
 * PushLuaUsers later walks that list in activation order and lets each registry write its own
 * functions, so a name published twice ends with the later one.
 */
#include "lua/LuaUser.h"

#include "lua/LuaObject.h"

std::list<CLuaUser*>* g_pLuaUsers = nullptr;
CLuaGlobalLibrary* g_pLuaGlobalLibrary = nullptr;

CLuaUser::~CLuaUser()
{
    if (g_pLuaUsers)
        g_pLuaUsers->remove(this);
}

bool CLuaUser::IsActive()
{
    return active;
}

void CLuaUser::PushToState(ILuaRuntime*)
{
}

void CLuaUser::SetActive(bool value)
{
    if (value == active)
        return;
    // The list pointer starts as a constant null, so registrations running during another source
    // file's static initialisation can create the list here in time.
    if (!g_pLuaUsers)
        g_pLuaUsers = new std::list<CLuaUser*>();
    if (value)
        g_pLuaUsers->push_back(this);
    else
        g_pLuaUsers->remove(this);
    active = value;
}

CLuaLibrary::CLuaLibrary(const char* libraryName) : name(libraryName)
{
}

CLuaLibrary::~CLuaLibrary() = default;

void CLuaLibrary::Add(LuaFunctionEntry* entry)
{
    entries.push_back(entry);
    SetActive(true);
}

void CLuaLibrary::PushToState(ILuaRuntime*)
{
    // A fresh table replaces whatever the global of that name held.
    CLuaTable table(name, 0);
    for (LuaFunctionEntry* entry : entries)
        table.SetMemberFunction(entry->name, entry->function);
}

CLuaGlobalLibrary::CLuaGlobalLibrary() : CLuaLibrary("GLOBAL")
{
}

void CLuaGlobalLibrary::PushToState(ILuaRuntime* lua)
{
    ILuaObject* globals = lua->GlobalTable();
    if (!globals)
        return;
    for (LuaFunctionEntry* entry : entries)
        globals->SetMemberFunction(entry->name, entry->function);
}

CLuaGlobalLibrary* GetLuaGlobalLibrary()
{
    if (!g_pLuaGlobalLibrary)
        g_pLuaGlobalLibrary = new CLuaGlobalLibrary();
    return g_pLuaGlobalLibrary;
}

void PushLuaUsers(ILuaRuntime* lua)
{
    if (!g_pLuaUsers)
        return;
    for (CLuaUser* user : *g_pLuaUsers)
        user->PushToState(lua);
}
