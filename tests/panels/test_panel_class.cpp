// The script class Panel: the dead-handle rule over every method, member
// access, the hierarchy, geometry and docking methods, with their refusals.
#include "PanelFixture.h"

#include "standin/PanelWorld.h"
#include "standin/Tier0Control.h"

namespace
{
// same(what, got, want) collects mismatches; fails() lists them.
const char* kChecks = R"LUA(
mismatches = {}
function same(what, got, want)
  if got ~= want then mismatches[#mismatches + 1] = what .. ": got " .. tostring(got) .. ", want " .. tostring(want) end
end
function raises(what, text, f, ...)
  local ok, err = pcall(f, ...)
  if ok or not tostring(err):find(text, 1, true) then
    mismatches[#mismatches + 1] = what .. ": " .. (ok and "did not raise" or tostring(err))
  end
end
function fails() return table.concat(mismatches, "\n") end
)LUA";

// The names of the core group of the class.
const char* kCoreNames = R"LUA(
coreNames = {"__gc", "__tostring", "__index", "__eq", "__newindex", "GetPos", "GetSize", "SetPos", "SetSize",
  "GetWide", "GetTall", "GetBounds", "SetMinimumSize", "LocalToScreen", "ScreenToLocal", "CursorPos", "GetZPos",
  "SetZPos", "MoveToFront", "MoveToBack", "ChildrenSize", "SizeToChildren", "SetName", "GetName", "GetClassName",
  "IsVisible", "SetVisible", "IsEnabled", "SetEnabled", "SetAutoDelete", "SetParent", "GetParent", "HasParent",
  "GetChildren", "HasChildren", "GetChild", "ChildCount", "Find", "Remove", "IsValid", "Valid",
  "IsMarkedForDeletion", "GetTable", "Prepare", "InvalidateLayout", "Dock", "GetDock", "DockMargin",
  "GetDockMargin", "DockPadding", "GetDockPadding", "LoadControlsFromString", "LoadControlsFromFile", "AddText"}
)LUA";
} // namespace

// Loads the check helpers for each test. The script chunks collect mismatches instead of stopping
// at the first, and the C++ side then expects fails() to be empty, so one run shows everything
// that differs.
class PanelClassTest : public PanelTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it starts the menu whose Lua state the
        // helpers are loaded into.
        PanelTest::SetUp();
        Lua(kChecks);
    }
};

// A handle is dead once its panel has been deleted. The metatable itself is walked, so a method
// added to the class later is held to the rule without being listed here; a new exception has to
// be added to the exempt names.
TEST_F(PanelClassTest, OnADeadHandleOnlyThirteenNamesKeepWorkingAndEveryOtherRaises)
{
    Lua(kCoreNames);
    Lua("dead = vgui.Create('Panel', nil, 'dead') other = vgui.Create('Panel', nil, 'other') "
        "dead:Remove() other:Remove()");
    // Remove only marks the panels; this frame deletes them and makes the handles dead.
    PanelFrame();
    // The deprecation messages are looked for at the end, so the console must hold nothing but the
    // output of the chunk below.
    StandIn::ClearConsole();
    // The check on the number of methods guards the loop: if the walk found too few functions, it
    // would otherwise pass without having tested anything. Counting results with select tells a
    // call that returns nothing from one that returns nil. Finalizing a handle twice must leave it
    // usable as a dead one.
    Lua(R"LUA(
local mt = debug.getmetatable(dead)
for _, name in ipairs(coreNames) do same("has " .. name, type(mt[name]), "function") end
local exempt = {}
for _, name in ipairs{"__gc", "__tostring", "__index", "__eq", "IsVisible", "IsEnabled", "IsValid", "Valid",
    "Remove", "GetTable", "LoadControlsFromString", "LoadControlsFromFile", "AddText"} do exempt[name] = true end
-- Every other method of the class, whatever Part it comes from, raises.
local checked = 0
for name, f in pairs(mt) do
  if type(f) == "function" and not exempt[name] then
    raises(name, "Tried to use a NULL Panel!", f, dead, 1, 2, 3, 4)
    checked = checked + 1
  end
end
same("methods checked at least", checked >= #coreNames - 13, true)
same("__tostring", tostring(dead), "Panel [NULL]")
same("__index finds methods", dead.IsValid, mt.IsValid)
same("__index x", select("#", mt.__index(dead, "x")), 0)
same("__index member", dead.Whatever, nil)
same("__eq of two dead handles", dead == other, true)
same("IsVisible", dead:IsVisible(), false)
same("IsEnabled", dead:IsEnabled(), true)
same("IsValid", dead:IsValid(), false)
same("Valid", dead:Valid(), false)
same("Remove", select("#", dead:Remove()), 0)
same("GetTable", select("#", dead:GetTable()), 0)
same("AddText", select("#", dead:AddText("x")), 0)
same("LoadControlsFromString", select("#", dead:LoadControlsFromString("x")), 0)
same("LoadControlsFromFile", select("#", dead:LoadControlsFromFile("x")), 0)
mt.__gc(dead) mt.__gc(dead)
same("after __gc", tostring(dead), "Panel [NULL]")
raises("another type", "Panel expected", mt.SetPos, {}, 1, 1)
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
    // The deprecated loaders report to the console even on a dead handle, where they neither raise
    // nor return a value.
    std::string console = ConsoleText();
    EXPECT_NE(console.find("Panel:LoadControlsFromString is deprecated. Do not use it."), std::string::npos) << console;
    EXPECT_NE(console.find("Panel:LoadControlsFromFile is deprecated. Do not use it."), std::string::npos) << console;
}

// The order matters in both directions: a stored member hides a method of the same name until it
// is set to nil, and the position letters are reached last.
TEST_F(PanelClassTest, MembersReadTheTableThenTheMethodsThenThePosition)
{
    // Writing x or y moves the panel and stores nothing in its table, so a later read cannot
    // return a stale value. Fractions are cut towards zero: 10.9 gives 10 and -7.2 gives -7. While
    // p.SetPos holds 5 the method can be reached only through the metatable, which is why
    // mt.SetPos is called there.
    Lua(R"LUA(
p = vgui.Create("Panel", nil, "p") p:SetPos(3, 4)
local mt = debug.getmetatable(p)
for _, c in ipairs{{"x", 3}, {"X", 3}, {"y", 4}, {"Y", 4}, {"xy", nil}, {"", nil}} do same("read " .. c[1], p[c[1]], c[2]) end
same("Panel member", rawequal(p.Panel, p), true)
same("table's Panel member", rawequal(p:GetTable().Panel, p), true)
p.x = 10.9
same("x after 10.9", (p:GetPos()), 10)
same("x is not stored", rawget(p:GetTable(), "x"), nil)
p.Y = -7.2
same("y after -7.2", select(2, p:GetPos()), -7)
p.x = "12"
same("x from a numeric string", (p:GetPos()), 12)
p.SetPos = 5
same("a member hides a method", p.SetPos, 5)
mt.SetPos(p, 1, 2)
same("the method itself still works", (p:GetPos()), 1)
p.SetPos = nil
same("the method again", p.SetPos, mt.SetPos)
p.Marker = "m" p[1] = "one"
same("stored member", p:GetTable().Marker, "m")
same("number key", p[1], "one")
same("a number key reads no position", p[2], nil)
raises("a key of another type", "bad argument", function() return p[true] end)
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
}

// The panel runs its Think from a cached function, not from a fresh table lookup. An assignment
// through the panel updates that cache; rawset goes round the assignment handler and leaves it as
// it was.
TEST_F(PanelClassTest, StoringAFunctionThroughThePanelRefreshesTheCacheARawWriteWaitsForPrepare)
{
    Lua("p = vgui.Create('Panel', nil, 'p') p.Think = function() rec('first') end");
    // A script panel thinks only while it is in the panel tree under the root.
    Attach("p");
    PanelFrame();
    // The next frame still records "first", because the cache has not seen this write.
    Lua("rawset(p:GetTable(), 'Think', function() rec('second') end)");
    PanelFrame();
    // Prepare reads the table again, so the third frame records "second".
    Lua("p:Prepare()");
    PanelFrame();
    // Assigning nil refreshes the cache as well, so the fourth frame adds no event.
    Lua("p.Think = nil");
    PanelFrame();
    EXPECT_EQ(Eval("dump()"), "first | first | second");
}

// Two kinds of argument handling meet here: SetPos takes a value that is no number as 0, while
// Dock, DockMargin and DockPadding raise. NaN becomes 0 in both.
TEST_F(PanelClassTest, NumberArgumentsAreTruncatedAndSaturatedNeverUndefined)
{
    // The dock type is kept in one byte after the number has been saturated. 258 becomes 2 and -1
    // becomes 255; 2^40 also gives 255, whereas its own low byte would be 0. Positions and margins
    // stop at 2^28 - 1, but the z position goes up to 2^31 - 1. The margin setter checks all four
    // numbers before it stores one, so a bad last argument leaves the old margin whole.
    Lua(R"LUA(
p = vgui.Create("Panel", nil, "p")
local limit = 2^28 - 1
for _, c in ipairs{{"10", 0, 10, 0}, {2.9, -2.9, 2, -2}, {0/0, 1/0, 0, limit}, {-1/0, 2^40, -limit, limit},
    {nil, {}, 0, 0}, {true, "x", 0, 0}} do
  p:SetPos(c[1], c[2])
  local x, y = p:GetPos()
  same("SetPos " .. tostring(c[1]) .. "," .. tostring(c[2]), x .. "," .. y, c[3] .. "," .. c[4])
end
for _, c in ipairs{{2.7, 2}, {258, 2}, {-1, 255}, {0/0, 0}, {2^40, 255}, {"4", 4}, {5, 5}} do
  p:Dock(c[1])
  same("Dock " .. tostring(c[1]), p:GetDock(), c[2])
end
raises("Dock needs a number", "number expected", p.Dock, p, "left")
raises("Dock needs an argument", "number expected", p.Dock, p)
p:DockMargin(1.9, -2.9, 0/0, 1/0)
same("DockMargin", table.concat({p:GetDockMargin()}, ","), "1,-2,0," .. limit)
raises("DockMargin checks every number", "number expected", p.DockMargin, p, 9, 9, 9, "x")
same("a refused DockMargin stores nothing", table.concat({p:GetDockMargin()}, ","), "1,-2,0," .. limit)
p:DockPadding(4, 3, 2, 1)
same("DockPadding", table.concat({p:GetDockPadding()}, ","), "4,3,2,1")
raises("DockPadding checks every number", "number expected", p.DockPadding, p, 1, 2, 3)
p:SetZPos(2^40) same("SetZPos saturates", p:GetZPos(), 2^31 - 1)
p:SetZPos(-3.5) same("SetZPos truncates", p:GetZPos(), -3)
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
}

// Indices run over all children from 0, including those scripts did not make; such a child keeps
// its place but yields no result.
TEST_F(PanelClassTest, GetChildCountsFromTheEndAndSkipsPanelsScriptsDidNotMake)
{
    Lua("host = vgui.Create('Panel', nil, 'host')");
    auto* foreign = new StandIn::ForeignPanel(host->engine.vgui, "foreign");
    // The foreign panel is parented before the script children exist, so it takes index 0 and c1
    // to c3 take 1 to 3.
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), Node("host")));
    // With four children, -1 is c3 and -3 is c1; -4 lands on the foreign panel and -5 is out of
    // range, so both give nothing. -0.5 is truncated to 0 and finds the foreign panel too.
    // GetChildren closes the gap instead and numbers its three panels from 1, while ChildCount
    // still says 4.
    Lua(R"LUA(
c1 = vgui.Create("Panel", host, "c1") c2 = vgui.Create("Panel", host, "c2") c3 = vgui.Create("Panel", host, "c3")
local function name(...) if select("#", ...) == 0 then return "none" end return (...):GetName() end
for _, c in ipairs{{0, "none"}, {1, "c1"}, {3, "c3"}, {4, "none"}, {-1, "c3"}, {-3, "c1"}, {-4, "none"},
    {-5, "none"}, {1.9, "c1"}, {"2", "c2"}, {-0.5, "none"}, {0/0, "none"}, {2^40, "none"}, {-2^40, "none"}} do
  same("GetChild(" .. tostring(c[1]) .. ")", name(host:GetChild(c[1])), c[2])
end
raises("GetChild needs a number", "number expected", host.GetChild, host)
same("ChildCount counts every child", host:ChildCount(), 4)
same("HasChildren", host:HasChildren(), true)
same("a leaf has none", c1:HasChildren(), false)
local children = host:GetChildren()
same("GetChildren skips without holes", #children .. ":" .. children[1]:GetName() .. children[3]:GetName(), "3:c1c3")
same("GetChildren starts at 1", children[0], nil)
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
    // The test made this panel with new, so it deletes it itself, while the engine objects it was
    // built on still exist.
    delete foreign;
}

// A refused parent leaves the panel where it was. A dead handle is different: it detaches the
// panel.
TEST_F(PanelClassTest, SetParentTakesOnlyValidParentsAndNeverMakesACycle)
{
    Lua(R"LUA(
a = vgui.Create("Panel", nil, "a") b = vgui.Create("Panel", nil, "b")
c = vgui.Create("Panel", a, "c") d = vgui.Create("Panel", c, "d")
engine = vgui.Create("Panel", nil, "engine") marked = vgui.Create("Panel", nil, "marked")
gone = vgui.Create("Panel", nil, "gone") gone:Remove()
mover = vgui.Create("Panel", b, "mover")
)LUA");
    // This frame turns gone into a dead handle. The panel called marked is removed after it, with
    // no frame in between, so it stays in the state between Remove and deletion.
    PanelFrame();
    MarkEngineMade("engine");
    // The rows build on each other: mover enters the second row under a, so "same" means a there.
    // Panel d lies below c, which lies below a, so putting a under either would close a loop. The
    // row that moves d to b is also what the HasParent checks afterwards rely on.
    Lua(R"LUA(
local function parent(p) local up = p:GetParent() return up and up:GetName() or "none" end
marked:Remove()
-- "same": the parent it had before.
for _, c in ipairs{
    {"to a script panel", mover, a, "a"},
    {"to an engine-made panel", mover, engine, "same"},
    {"to a panel marked for deletion", mover, marked, "same"},
    {"to a dead handle: detached", mover, gone, "none"},
    {"back again", mover, b, "b"},
    {"to itself", a, a, "same"},
    {"to its child", a, c, "same"},
    {"to a deeper descendant", a, d, "same"},
    {"a descendant to its ancestor's sibling", d, b, "b"},
    {"an engine-made panel is not moved", engine, b, "same"},
    {"a marked panel is not moved", marked, b, "same"},
  } do
  local before = parent(c[2])
  c[2]:SetParent(c[3])
  same(c[1], parent(c[2]), c[4] == "same" and before or c[4])
end
same("HasParent: ancestor", d:HasParent(b), true)
same("HasParent: not an ancestor", b:HasParent(d), false)
same("HasParent: itself", b:HasParent(b), false)
raises("HasParent of a dead handle", "Tried to use a NULL Panel!", b.HasParent, b, gone)
raises("HasParent of another type", "Panel expected", b.HasParent, b, 5)
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
}

// Direct children are compared before any subtree is entered, so a near match wins over a deeper
// one that comes earlier in the order.
TEST_F(PanelClassTest, FindPrefersADirectChildThenGoesDepthFirstThroughEveryChild)
{
    // The deep target sits under the first child, and a plain depth-first walk would meet it
    // before the near one. The tags tell the two apart, since they share a name.
    Lua(R"LUA(
root = vgui.Create("Panel", nil, "root")
first = vgui.Create("Panel", root, "first")
deep = vgui.Create("Panel", first, "target") deep.tag = "deep"
near = vgui.Create("Panel", root, "target") near.tag = "near"
unnamed = vgui.Create("Panel", root, "") unnamed:SetName(nil)
engine = vgui.Create("Panel", root, "engine")
)LUA");
    auto* foreign = new StandIn::ForeignPanel(host->engine.vgui, "foreign");
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), Node("root")));
    Lua("inner = vgui.Create('Panel', nil, 'inner')");
    // The link goes through the engine interface because the foreign panel has no script handle to
    // pass to SetParent.
    ASSERT_TRUE(host->engine.panels.SetParent(Node("inner"), foreign->GetVPanel()));
    // The panel keeps its name and place and loses only its script origin, so the failed lookup
    // below can come from nothing else.
    MarkEngineMade("engine");
    Lua(R"LUA(
same("a direct child first", root:Find("target").tag, "near")
same("from the nearer panel", first:Find("target").tag, "deep")
same("through another module's panel", root:Find("inner") == inner, true)
same("case-sensitive", select("#", root:Find("TARGET")), 0)
same("an unnamed child never matches", select("#", root:Find("")), 0)
same("a panel scripts did not make never matches", select("#", root:Find("engine")), 0)
same("nothing", select("#", root:Find("missing")), 0)
raises("Find needs a string", "string expected", root.Find, root, {})
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
    // Takes the foreign panel out of the tree before it is deleted, so root does not keep it as a
    // child.
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), 0));
    delete foreign;
}

// The search has to go as deep as the tree can get, which is why the depth is measured instead of
// assumed.
TEST_F(PanelClassTest, FindReachesTheDeepestPanelTheTreeAllows)
{
    // The panel system stops the tree a few hundred levels down; panels
    // refused beyond that keep no parent.
    Lua(R"LUA(
top = vgui.Create("Panel", nil, "top")
local p = top
for i = 1, 1000 do p = vgui.Create("Panel", p, "n" .. i) end
deepest, depth = top, 0
while deepest:GetChildren()[1] do deepest = deepest:GetChildren()[1] depth = depth + 1 end
)LUA");
    // The bound is a lower one, so the test does not depend on the exact level at which the panel
    // system refuses a parent.
    EXPECT_GE(std::stoi(Eval("depth")), 500);
    EXPECT_EQ(Eval("tostring(top:Find(deepest:GetName()) == deepest)"), "true");
    // A name that is not there forces the search through the entire chain, and it must end with no
    // result at all.
    EXPECT_EQ(Eval("select('#', top:Find('absent'))"), "0");
}

// The size reaches from the panel's own origin to the farthest right and bottom edges of its
// children, plus the right and bottom padding; the left and top padding are not added.
TEST_F(PanelClassTest, ChildrenSizeCountsVisibleLiveChildrenAndAddsTheFarPadding)
{
    // Panel a ends at 10 + 30 = 40 across and 20 + 5 = 25 down, b at 15 and 50. The maxima 40 and
    // 50 plus the padding 3 and 4 give 43 and 54. The removed child at 900 has seen no frame and
    // still exists, so this also shows that a mark for deletion is enough to leave it out.
    Lua(R"LUA(
p = vgui.Create("Panel", nil, "p") p:SetSize(300, 300) p:DockPadding(1, 2, 3, 4)
same("no children", table.concat({p:ChildrenSize()}, ","), "3,4")
hidden = vgui.Create("Panel", p) hidden:SetPos(500, 500) hidden:SetVisible(false)
same("a hidden child does not count", table.concat({p:ChildrenSize()}, ","), "3,4")
a = vgui.Create("Panel", p) a:SetPos(10, 20) a:SetSize(30, 5)
b = vgui.Create("Panel", p) b:SetPos(5, 40) b:SetSize(10, 10)
gone = vgui.Create("Panel", p) gone:SetPos(900, 900) gone:Remove()
same("the far edges", table.concat({p:ChildrenSize()}, ","), "43,54")
p:SizeToChildren(true, false)
same("SizeToChildren wide only", table.concat({p:GetSize()}, ","), "43,300")
p:SizeToChildren(false, true)
same("SizeToChildren tall only", table.concat({p:GetSize()}, ","), "43,54")
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
}

TEST_F(PanelClassTest, GeometryNamesAndStateGoToTheEngineAndBack)
{
    Lua("holder = vgui.Create('Panel', nil, 'holder') holder:SetPos(100, 50) holder:SetSize(400, 400)"
        "p = vgui.Create('Panel', holder, 'p')");
    // Under the root the holder's position is its screen position, which the coordinates below
    // build on.
    Attach("holder");
    // The cursor is placed before the script runs, because CursorPos is read there: p starts at
    // 120,60 on the screen, so 130,70 is 10,10 inside it.
    Driver().InternalCursorMoved(130, 70);
    // LocalToScreen adds up the chain: 100 + 20 + 1 = 121 and 50 + 10 + 2 = 62. The limit of 511
    // applies to the whole text of tostring, not to the name alone. Front means last in the list
    // of children and back means first, so p moves from place 3 to place 1.
    Lua(R"LUA(
p:SetPos(20, 10) p:SetSize(60, 30)
same("GetBounds", table.concat({p:GetBounds()}, ","), "20,10,60,30")
same("GetWide GetTall", p:GetWide() .. "," .. p:GetTall(), "60,30")
same("LocalToScreen", table.concat({p:LocalToScreen(1, 2)}, ","), "121,62")
same("ScreenToLocal", table.concat({p:ScreenToLocal(121, 62)}, ","), "1,2")
same("CursorPos", table.concat({p:CursorPos()}, ","), "10,10")
same("tostring", tostring(p), "Panel: [name:p][class:Panel][20,10,60,30]")
p:SetName(nil) same("SetName(nil) clears", p:GetName(), "")
p:SetName(5) same("a number's text", p:GetName(), "5")
p:SetName({}) same("a table clears", p:GetName(), "")
p:SetName(string.rep("n", 600))
same("a long name is cut at 511", #tostring(p), 511)
same("GetClassName", p:GetClassName(), "Panel")
p:SetVisible(false) same("SetVisible", p:IsVisible(), false)
p:SetVisible(1) same("SetVisible truthy", p:IsVisible(), true)
p:SetEnabled(false) same("SetEnabled", p:IsEnabled(), false)
p:SetEnabled(true) same("SetEnabled again", p:IsEnabled(), true)
q = vgui.Create("Panel", holder, "q") r = vgui.Create("Panel", holder, "r")
p:MoveToFront()
same("MoveToFront", holder:GetChildren()[3] == p, true)
p:MoveToBack()
same("MoveToBack", holder:GetChildren()[1] == p, true)
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
    // SetMinimumSize reaches the panel system.
    Lua("q:SetMinimumSize(7.9, 8)");
    int wide = 0, tall = 0;
    // The minimum is read from the panel system itself, which proves that the script call got
    // through; 7.9 arrives as 7.
    host->engine.panels.GetMinimumSize(Node("q"), wide, tall);
    EXPECT_EQ(wide, 7);
    EXPECT_EQ(tall, 8);
}

// A child goes with its parent unless its auto-delete flag was cleared; then it survives without a
// parent.
TEST_F(PanelClassTest, SetAutoDeleteDecidesWhetherAChildGoesWithItsParent)
{
    Lua("parent = vgui.Create('Panel', nil, 'parent') kept = vgui.Create('Panel', parent, 'kept') "
        "dropped = vgui.Create('Panel', parent, 'dropped') kept:SetAutoDelete(false) parent:Remove()");
    PanelFrame();
    EXPECT_EQ(Eval("tostring(kept:IsValid()) .. tostring(dropped:IsValid())"), "truefalse");
    // GetParent returns no value here, so the survivor is detached and does not point to the
    // deleted panel.
    EXPECT_EQ(Eval("select('#', kept:GetParent())"), "0");
}

// Remove inside a callback only marks the panel, so the callback can finish and go on using self.
// IsValid turns false at once, while the deletion waits for a frame.
TEST_F(PanelClassTest, APanelRemovedInsideItsOwnThinkAndPaintGoesSafelyAtTheNextFrame)
{
    // The painter is marked during its own Paint, and the child still paints after that, but the
    // painter's PaintOver is skipped. No size is set, so 64 and 24 are the size a new panel starts
    // with.
    Lua(R"LUA(
thinker = vgui.Create("Panel", nil, "thinker")
thinker.Think = function(self) self:Remove() rec("think", self:IsValid(), self:IsMarkedForDeletion()) end
painter = vgui.Create("Panel", nil, "painter")
child = vgui.Create("Panel", painter, "child")
child.Paint = function() rec("child paint") end
painter.Paint = function(self, w, h) self:Remove() rec("paint", w, h, self:IsMarkedForDeletion()) end
painter.PaintOver = function() rec("paint over") end
)LUA");
    Attach("thinker");
    Attach("painter");
    // Painting comes before the frame, so the paint events precede the think event in the list.
    host->engine.surface.PaintFrame();
    PanelFrame();
    EXPECT_EQ(Eval("dump()"), "paint,64,24,true | child paint | think,false,true");
    // Marked panels are gone at the next frame; nothing of theirs runs again.
    PanelFrame();
    // A second paint after the deletion would add events if a callback of the removed panels could
    // still be reached.
    host->engine.surface.PaintFrame();
    EXPECT_EQ(Eval("dump()"), "paint,64,24,true | child paint | think,false,true");
    EXPECT_EQ(Eval("tostring(thinker:IsValid()) .. tostring(painter:IsValid()) .. tostring(child:IsValid())"),
              "falsefalsefalse");
}

TEST_F(PanelClassTest, RemoveLeavesPanelsScriptsDidNotMakeAlone)
{
    Lua("engine = vgui.Create('Panel', nil, 'engine')");
    MarkEngineMade("engine");
    Lua("engine:Remove()");
    // Gives a mark for deletion, had one been set, the chance to take effect before the checks.
    PanelFrame();
    EXPECT_EQ(Eval("tostring(engine:IsValid())"), "true");
    // The handle could still look valid by itself, so the panel is looked up in the panel system
    // as well.
    EXPECT_EQ(host->engine.vgui.FindByName("engine").size(), 1u);
}
