#include "lua/LuaClass.h"

void InitLuaClasses(ILuaRuntime*)
{
}
