// The menu base panel as the default parent of script panels, the overlay
// panel as a parent scripts may choose, and the lookups that compare with
// the base panel.
#include "PanelFixture.h"

#include "standin/PanelWorld.h"
#include "standin/Tier0Control.h"

namespace
{
// The tests pin down where script panels end up when they name no usable parent, and how the base
// and overlay panels differ from panels that scripts create. A script chunk creates or moves
// panels, parentOf reduces the resulting parent to a short word, and same collects the differences
// that fails() returns to the C++ side. The base panel is recognised by comparison with
// vgui.GetWorldPanel and the overlay with GetOverlayPanel, so those two lookups carry most of the
// checks.
const char* kChecks = R"LUA(
mismatches = {}
function same(what, got, want)
  if got ~= want then mismatches[#mismatches + 1] = what .. ": got " .. tostring(got) .. ", want " .. tostring(want) end
end
function fails() return table.concat(mismatches, "\n") end
function parentOf(p) local up = p:GetParent() if not up then return "none" end
  if up == vgui.GetWorldPanel() then return "base" elseif up == GetOverlayPanel() then return "overlay" end
  return up:GetName() end
)LUA";
} // namespace

class PanelDefaultsTest : public PanelTest
{
protected:
    // The helpers are loaded after the base set-up, since they need the running Lua state it
    // provides.
    void SetUp() override
    {
        PanelTest::SetUp();
        Lua(kChecks);
    }
};

TEST_F(PanelDefaultsTest, ScriptPanelsGoUnderTheMenuBasePanelUnlessTheyAskForAValidParent)
{
    // The last check is that a message is absent, so output from the start of the menu must not be
    // in the console any more.
    StandIn::ClearConsole();
    // The creation calls are wrapped in functions, so each panel is made when its row is checked.
    // In the second table the parents alternate, so each row has to move the panel: it goes from
    // holder to the overlay, to the base, back to holder and to the base again. A number as parent
    // raises no error and counts as no parent.
    Lua(R"LUA(
base = vgui.GetWorldPanel()
same("the world panel is the menu base panel", base:GetName(), "MenuBasePanel")
holder = vgui.Create("Panel", nil, "holder")
for _, c in ipairs{
    {"no parent argument", function() return vgui.Create("Panel") end, "base"},
    {"nil", function() return vgui.Create("Panel", nil, "n") end, "base"},
    {"a number", function() return vgui.Create("Panel", 5) end, "base"},
    {"the world panel", function() return vgui.Create("Panel", base) end, "base"},
    {"the overlay panel", function() return vgui.Create("Panel", GetOverlayPanel()) end, "overlay"},
    {"a script panel", function() return vgui.Create("Panel", holder) end, "holder"},
  } do
  same("Create with " .. c[1], parentOf(c[2]()), c[3])
end
mover = vgui.Create("Panel", holder, "mover")
for _, c in ipairs{
    {"the overlay panel", GetOverlayPanel(), "overlay"},
    {"nil", nil, "base"},
    {"a script panel", holder, "holder"},
    {"a number", 5, "base"},
  } do
  mover:SetParent(c[2])
  same("SetParent to " .. c[1], parentOf(mover), c[3])
end
mover:SetParent(holder) mover:SetParent()
same("SetParent without an argument", parentOf(mover), "base")
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
    EXPECT_EQ(ConsoleText().find("Trying to create VGUI too early!"), std::string::npos);
}

TEST_F(PanelDefaultsTest, TheRootPanelsCannotBeRemovedOrMovedByScripts)
{
    // The calls themselves must not raise, because Lua fails the test on an error; they are
    // ignored quietly.
    Lua("base = vgui.GetWorldPanel() overlay = GetOverlayPanel() holder = vgui.Create('Panel', nil, 'holder') "
        "base:Remove() overlay:Remove() base:SetParent(holder) overlay:SetParent(holder)");
    // Removal takes effect at a frame, so the panels are checked after two of them and not
    // straight after the calls.
    PanelFrame(2);
    EXPECT_EQ(Eval("tostring(base:IsValid()) .. tostring(overlay:IsValid())"), "truetrue");
    EXPECT_EQ(Eval("tostring(base:IsMarkedForDeletion())"), "false");
    EXPECT_EQ(Eval("tostring(base:GetParent() ~= holder and overlay:GetParent() ~= holder)"), "true");
    // The lookup must still give the same panel, which rules out that the base was deleted and
    // replaced by a new one.
    EXPECT_EQ(Eval("tostring(vgui.GetWorldPanel() == base)"), "true");
}

TEST_F(PanelDefaultsTest, GetAllListsEveryScriptPanelOnceAndNoRootPanel)
{
    // Names are counted, not just noted, so a panel listed twice would show as 2. The overlay's
    // child is included to prove that the list covers that branch too, though the overlay itself
    // stays out. The order check keeps just a and a1, so other panels in the list do not disturb
    // it.
    Lua(R"LUA(
a = vgui.Create("Panel", nil, "a") a1 = vgui.Create("Panel", a, "a1") b = vgui.Create("Panel", nil, "b")
o = vgui.Create("Panel", GetOverlayPanel(), "o")
local seen, count = {}, 0
for _, p in ipairs(vgui.GetAll()) do seen[p:GetName()] = (seen[p:GetName()] or 0) + 1 count = count + 1 end
same("a", seen.a, 1) same("a1", seen.a1, 1) same("b", seen.b, 1) same("o", seen.o, 1)
same("no root panel", seen.MenuBasePanel, nil) same("no overlay panel", seen.OverlayPopupPanel, nil)
local order = {}
for _, p in ipairs(vgui.GetAll()) do if p == a or p == a1 then order[#order + 1] = p:GetName() end end
same("parents before children", table.concat(order, ","), "a,a1")
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
}

TEST_F(PanelDefaultsTest, IsHoveringWorldIsTrueOnlyOverTheBasePanelItself)
{
    // The cover spans 0 to 100 both ways, so 50,50 is over it and 600,400 is over the bare base
    // panel.
    Lua("cover = vgui.Create('Panel', nil, 'cover') cover:SetPos(0, 0) cover:SetSize(100, 100)");
    PanelFrame();
    Driver().InternalCursorMoved(50, 50);
    EXPECT_EQ(Eval("tostring(vgui.IsHoveringWorld())"), "false") << "over a script panel";
    // Shows that the false above comes from the cover being hovered, and not from the cursor being
    // over nothing.
    EXPECT_EQ(Eval("tostring(vgui.GetHoveredPanel() == cover)"), "true");
    Driver().InternalCursorMoved(600, 400);
    EXPECT_EQ(Eval("tostring(vgui.GetHoveredPanel() == vgui.GetWorldPanel())"), "true");
    EXPECT_EQ(Eval("tostring(vgui.IsHoveringWorld())"), "true") << "over the base panel itself";
    // The cursor has not moved since the last check, so its visibility alone turns the answer to
    // false.
    host->engine.surface.cursorVisible = false;
    EXPECT_EQ(Eval("tostring(vgui.IsHoveringWorld())"), "false") << "the cursor is hidden";
    host->engine.surface.cursorVisible = true;
}
