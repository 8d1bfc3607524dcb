// The pool of interned strings that the host's Lua service keeps in every
// state. The module names script methods by index (ILuaRuntime::
// PushInternedString); the runtime maps each index to its name. This table is
// the single place where both sides agree on the numbers: add an entry here
// before pushing a new index (the runtime refuses unknown indices).
#pragma once

namespace LuaInterned
{
// Indices the runtime knows. The panel script events use 256 to 305.
enum Index : int
{
    // A fixed entry used by the runtime's own tests of the pool.
    PoolSelfTest = 1,

    PerformLayout = 303,
};

struct Entry
{
    int index;
    const char* name;
};

inline constexpr Entry kEntries[] = {
    {PoolSelfTest, "InternedPoolSelfTest"},
    {PerformLayout, "PerformLayout"},
};

// Indices run from 0 to kMaxIndex.
inline constexpr int kMaxIndex = 511;

// The name of an index, or null when the pool has no such entry.
constexpr const char* NameOf(int index)
{
    for (const Entry& entry : kEntries)
        if (entry.index == index)
            return entry.name;
    return nullptr;
}
} // namespace LuaInterned
