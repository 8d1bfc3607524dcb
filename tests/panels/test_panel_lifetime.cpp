// Panel lifetime: removal from inside events, dead handles, script values
// across a restart, trees changed under the walks, other modules' panels.
#include "PanelFixture.h"

#include "standin/PanelWorld.h"
#include "standin/Tier0Control.h"

TEST_F(PanelTest, APanelRemovedInsideItsOwnEventGoesAtTheNextFrameWithOneRemovalEvent)
{
    Lua("p = vgui.Create('Panel', nil, 'p') p:SetSize(50, 50) "
        "p.OnMousePressed = function(self) self:Remove() rec('pressed', self:IsValid(), self:IsMarkedForDeletion()) end "
        "p.OnMouseReleased = function() rec('released') end "
        "p.Think = function() rec('think') end "
        "p.OnRemoving = function(self) rec('removing', self:IsValid()) end");
    Attach("p");
    Driver().InternalCursorMoved(10, 10);
    Driver().InternalMousePressed(107);
    // Marked: no further events, not even the cached think.
    Driver().InternalMouseReleased(107);
    EXPECT_EQ(Eval("dump()"), "pressed,false,true");
    size_t nodes = host->engine.vgui.NodeCount();
    PanelFrame();
    EXPECT_EQ(Eval("dump()"), "pressed,false,true | removing,true");
    EXPECT_EQ(host->engine.vgui.NodeCount(), nodes - 1);
    EXPECT_EQ(host->engine.vgui.FindByName("p").size(), 0u);
    // The value is a dead handle now.
    EXPECT_EQ(Eval("tostring(p:IsValid())"), "false");
    EXPECT_EQ(Eval("tostring(p)"), "Panel [NULL]");
    EXPECT_NE(Eval("select(2, pcall(p.SetPos, p, 1, 1))").find("Tried to use a NULL Panel!"), std::string::npos);
    EXPECT_EQ(Eval("tostring(p:IsVisible())"), "false");
    Lua("p = nil collectgarbage() collectgarbage()");
    PanelFrame();
}

TEST_F(PanelTest, PushingAPanelTwiceGivesTheSameValue)
{
    Lua("a = vgui.Create('Panel') b = vgui.Create('Panel', a)");
    EXPECT_EQ(Eval("tostring(rawequal(b:GetParent(), a))"), "true");
    EXPECT_EQ(Eval("tostring(rawequal(a.Panel, a))"), "true") << "the script table's Panel member is the value";
    EXPECT_EQ(Eval("tostring(a:GetChildren()[1] == b)"), "true");
}

TEST_F(PanelTest, ATreeRemovedAndRebuiltFromInsideItsEventsStaysSound)
{
    // Thinks that create, re-parent and remove panels while the frame walks
    // the tree; removal events that remove more.
    Lua(R"(
root = vgui.Create("Panel", nil, "root")
local made = 0
for i = 1, 5 do
  local c = vgui.Create("Panel", root)
  c.Think = function(self)
    made = made + 1
    local n = vgui.Create("Panel", root)
    n.Think = function(s) s:Remove() end
    if i % 2 == 0 then self:Remove() end
    if i == 3 then self:SetParent(root:GetChildren()[1]) end
  end
  c.OnRemoving = function(self)
    rec("removing")
    for _, other in ipairs(root:GetChildren()) do other:Remove() end
  end
end
root.OnRemoving = function(self)
  for _, c in ipairs(self:GetChildren()) do c:SetParent(self) c:Remove() end
  vgui.Create("Panel", self)
end
thinks = function() return made end
)");
    Attach("root");
    PanelFrame(4);
    Lua("root:Remove()");
    PanelFrame(2);
    EXPECT_EQ(Eval("tostring(root:IsValid())"), "false");
    EXPECT_GE(std::stoi(Eval("thinks()")), 5);
}

TEST_F(PanelTest, TheScriptsCannotMakeAParentCycle)
{
    Lua("a = vgui.Create('Panel', nil, 'a') b = vgui.Create('Panel', a, 'b') c = vgui.Create('Panel', b, 'c') "
        "a:SetParent(c) a:SetParent(a)");
    EXPECT_EQ(Eval("a:GetParent():GetName()"), "MenuBasePanel");
    EXPECT_EQ(Eval("tostring(c:GetParent() == b)"), "true");
    // The panel system refuses it from any side.
    EXPECT_FALSE(host->engine.panels.SetParent(Node("a"), Node("c")));
}

TEST_F(PanelTest, AValueFromTheLastStateIsReplacedByAFreshOneInTheNext)
{
    Lua("keep = vgui.Create('Panel', nil, 'keep') keep.Marker = 'first'");
    Attach("keep");
    uint32_t generation = LuaGeneration();
    host->StartLua();
    ASSERT_GT(LuaGeneration(), generation);
    InstallRecorder();
    // A panel of the new state whose parent is the old panel reaches it.
    Lua("fresh = vgui.Create('Panel', nil, 'fresh')");
    ASSERT_TRUE(host->engine.panels.SetParent(Node("fresh"), Node("keep")));
    StandIn::ClearConsole();
    Lua("old = fresh:GetParent() same = fresh:GetParent()");
    EXPECT_EQ(Eval("old:GetName()"), "keep");
    EXPECT_EQ(Eval("tostring(old.Marker)"), "nil") << "nothing of the first state is pushed";
    EXPECT_EQ(Eval("tostring(rawequal(old, same))"), "true");
    std::string console = ConsoleText();
    const std::string message = "Panel object is fucked - might be using an older Lua interface.. why wasn't it cleared??";
    size_t first = console.find(message);
    EXPECT_NE(first, std::string::npos) << console;
    EXPECT_EQ(console.find(message, first + 1), std::string::npos) << "printed once";
    // The old panel works in the new state: events reach its new table.
    Lua("old.Think = function() rec('old thinks') end");
    PanelFrame();
    EXPECT_EQ(Eval("dump()"), "old thinks");
}

TEST_F(PanelTest, PanelsOfAnotherModuleAreSkipped)
{
    Lua("host = vgui.Create('Panel', nil, 'host') a = vgui.Create('Panel', host, 'a')");
    Attach("host");
    auto* foreign = new StandIn::ForeignPanel(host->engine.vgui, "foreign");
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), Node("host")));
    Lua("b = vgui.Create('Panel', host, 'b') "
        "host.OnChildAdded = function(self, c) rec('added', tostring(c)) end");
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), 0));
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), Node("host")));
    EXPECT_EQ(Eval("dump()"), "added,nil") << "a child of another module reaches the script as nil";
    EXPECT_EQ(Eval("host:ChildCount()"), "3");
    EXPECT_EQ(Eval("#host:GetChildren()"), "2");
    EXPECT_EQ(Eval("tostring(host:GetChildren()[2] == b)"), "true");
    PanelFrame();
    EXPECT_EQ(foreign->thinks, 1);
    // Deleting the parent detaches the foreign child instead of deleting it.
    Lua("host:Remove()");
    PanelFrame();
    EXPECT_EQ(host->engine.panels.GetParent(foreign->GetVPanel()), 0u);
    delete foreign;
}

TEST_F(PanelTest, RemovalEventsRunParentFirstWhileTheParentIsStillReachable)
{
    Lua("a = vgui.Create('Panel', nil, 'a') b = vgui.Create('Panel', a, 'b') c = vgui.Create('Panel', b, 'c') "
        "for _, p in ipairs{a, b, c} do p.OnRemoving = function(self) "
        "  local parent = self:GetParent() rec(self:GetName(), self:IsValid(), parent and parent:GetName() or '-') end end "
        "a:Remove()");
    PanelFrame();
    // Children go while their parent is torn down, and can still reach it.
    EXPECT_EQ(Eval("dump()"), "a,true,MenuBasePanel | b,true,a | c,true,b");
    EXPECT_EQ(Eval("tostring(b:IsValid()) .. tostring(c:IsValid())"), "falsefalse");
}

TEST_F(PanelTest, AChainOfNestedPanelsStopsAtTheDepthTheWalksCanTake)
{
    // Scripts nest panels as deep as they like; the panel system stops
    // taking them far below the depth that would run the native stack out.
    Lua("top = vgui.Create('Panel', nil, 'top')");
    Attach("top");
    Lua(R"(
local last = top
refused = 0
for i = 1, 800 do
  local p = vgui.Create("Panel", last)
  p.Think = function() end
  p.Paint = function() end
  if p:GetParent() then last = p else refused = refused + 1 p:Remove() end
end
deepest = last
depth = 0
local p = deepest
while p:GetParent() do depth = depth + 1 p = p:GetParent() end
)");
    int depth = std::stoi(Eval("depth"));
    EXPECT_GT(depth, 100);
    EXPECT_LT(depth, 800);
    EXPECT_EQ(std::stoi(Eval("refused")), 800 - depth);
    PanelFrame();
    host->engine.surface.PaintFrame();
    Driver().InternalCursorMoved(1, 1);
    Lua("top:Remove()");
    PanelFrame(2);
    EXPECT_EQ(Eval("tostring(deepest:IsValid())"), "false");
}
