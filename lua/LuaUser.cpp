#include "lua/LuaUser.h"

void PushLuaUsers(ILuaRuntime*)
{
}
