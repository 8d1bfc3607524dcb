// The enum registry: every new menu state gets the numeric enum globals
// (script type ids, button codes, console flags, effect flags, blend factors
// and operations, bounds and box sides, dock styles), MENU_DLL and TEXFILTER.
#pragma once

#include <cstddef>

#include "lua/LuaUser.h"

struct LuaEnumEntry
{
    const char* name;
    double value;
};

class CLuaEnums : public CLuaUser
{
public:
    CLuaEnums();
    ~CLuaEnums() override;

    // Sets the numbers in table order on the global table (asked for afresh
    // for each name), then MENU_DLL and TEXFILTER.
    void PushToState(ILuaRuntime* lua) override;

    // The numeric globals in the order they are set.
    static const LuaEnumEntry* Entries(size_t* count);
};

// The single registry; it joins the published registries when the module loads.
CLuaEnums& GetLuaEnums();
