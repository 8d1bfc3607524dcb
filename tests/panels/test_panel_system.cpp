// The name table the module and the runtime agree on.
#include <gtest/gtest.h>

#include <set>

#include "lua/LuaInternedStrings.h"

// Checks the interned names with indices 256 to 305: which indices are used, that no two share a
// name, and what two lookups by index return.
TEST(PanelEventNames, ThirtyFourEventsWithTheLayoutNameFixed)
{
    std::set<int> indices;
    std::set<std::string> names;
    for (const LuaInterned::Entry& entry : LuaInterned::kEntries)
    {
        if (entry.index < 256 || entry.index > 305)
            continue;
        indices.insert(entry.index);
        names.insert(entry.name);
    }
    // The range has 50 indices. Less 14 (257 to 270), 287 and 304, that leaves 34, so the gaps
    // below account for every unused one.
    EXPECT_EQ(indices.size(), 34u);
    EXPECT_EQ(names.size(), 34u) << "every event has a name of its own";
    EXPECT_EQ(indices.count(287), 0u);
    EXPECT_EQ(indices.count(304), 0u);
    for (int index = 257; index <= 270; ++index)
        EXPECT_EQ(indices.count(index), 0u) << index;
    EXPECT_STREQ(LuaInterned::NameOf(303), "PerformLayout");
    EXPECT_STREQ(LuaInterned::NameOf(296), "OnMousePressed");
}
