#include "foyer/LuaMenuCallback.h"

CLuaMenuCallback g_LuaMenuCallback;

ILuaObject* CLuaMenuCallback::CreateLuaObject() { return nullptr; }
void CLuaMenuCallback::DestroyLuaObject(ILuaObject*) {}
void CLuaMenuCallback::ErrorPrint(const char*, bool) {}
void CLuaMenuCallback::Msg(const char*) {}
void CLuaMenuCallback::MsgColour(const char*, const Color&) {}
void CLuaMenuCallback::LuaError(const LuaErrorReport*) {}
void CLuaMenuCallback::Notify(const char*) {}

void ReportLuaErrorHook(const LuaErrorReport*, const char*, uint64_t) {}
void CaptureLuaStack(LuaErrorReport*, ILuaRuntime*) {}
