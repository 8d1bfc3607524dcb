// The generation gate of asynchronous work: a job stamps the menu-state
// generation when it is made and calls into scripts only while the stamp is
// current. A stale job still frees itself and its held values; its registry
// references belong to the closed state and are never pushed.
#pragma once

#include <cstdint>

#include "foyer/Globals.h"

class LuaGenerationStamp
{
public:
    LuaGenerationStamp() : m_nGeneration(g_LuaGeneration) {}

    // True while no menu state has been closed since the stamp was taken.
    bool IsCurrent() const { return m_nGeneration == g_LuaGeneration; }
    uint32_t Generation() const { return m_nGeneration; }

private:
    uint32_t m_nGeneration;
};
