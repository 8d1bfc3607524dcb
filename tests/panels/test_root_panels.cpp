// The root panels: the overlay that drives each frame and measures its time,
// the menu base panel and the loading panel with the panel it adopts.
#include "PanelFixture.h"

#include "lua/ILuaRuntime.h"
#include "luahost/StandInLuaObject.h"
#include "luahost/StandInLuaRuntime.h"
#include "standin/Tier0Control.h"
#include "tier1/KeyValues.h"

namespace
{
LuaRuntimeLookupFn s_RuntimeLookup = nullptr;

// clientlog(text): "client.<text>" in the stand-ins' call log.
int ClientLog(lua_State* L)
{
    // A Lua C function is handed only the lua_State, so the runtime has to come from the lookup,
    // which must be set before any script calls clientlog.
    ILuaRuntime* runtime = s_RuntimeLookup(L);
    runtime->BindState(L);
    StandIn::LogCall("client." + std::string(runtime->CheckString(1)));
    return 0;
}

// The destructor runs on each way out of the test, also after a failed ASSERT, so a fixed clock
// can't leak into the tests that follow.
struct ClockScope
{
    ~ClockScope() { StandIn::ClearClockOverride(); }
};
} // namespace

class RootPanelTest : public PanelTest
{
protected:
    std::vector<vgui::VPANEL> Named(const std::string& name) { return host->engine.vgui.FindByName(name); }
    // Names come in child order, so comparing the result checks the order of the children as well
    // as their number.
    std::vector<std::string> ChildNames(vgui::VPANEL panel)
    {
        std::vector<std::string> names;
        for (int i = 0; i < host->engine.panels.GetChildCount(panel); ++i)
            names.push_back(host->engine.panels.GetName(host->engine.panels.GetChild(panel, i)));
        return names;
    }
    // Joins both dimensions into one text such as 1280x720, so a single comparison covers them and
    // a failure shows both.
    std::string Size(vgui::VPANEL panel)
    {
        int wide, tall;
        host->engine.panels.GetSize(panel, wide, tall);
        return std::to_string(wide) + "x" + std::to_string(tall);
    }
    // Restarts the menu with this as the last menu script.
    void Restart(const std::string& menuScript)
    {
        // The file must be in place before StartLua for the script to take part in the load. The
        // recorder follows the start, so that the hooks of the new start are the ones recorded.
        WriteGameFile("lua/includes/menu.lua", menuScript);
        host->StartLua();
        InstallRecorder();
    }
};

TEST_F(RootPanelTest, TheThreePanelsSitWhereTheGameUIAndTheScreenWantThem)
{
    vgui::VPANEL menu = Node("MenuBasePanel");
    vgui::VPANEL overlay = Node("OverlayPopupPanel");
    vgui::VPANEL loading = Node("LoadingScreenBasePanel");
    auto& panels = host->engine.panels;
    EXPECT_EQ(panels.GetParent(menu), host->engine.engineVGui.GetRootPanel(PANEL_GAMEUIDLL));
    EXPECT_EQ(panels.GetParent(overlay), host->engine.vgui.RootPanel());
    EXPECT_TRUE(panels.IsPopup(overlay));
    // The overlay is a popup as large as the screen. If it took mouse or keyboard input, it would
    // stand between the user and the menu below it.
    EXPECT_FALSE(panels.IsMouseInputEnabled(overlay));
    EXPECT_FALSE(panels.IsKeyBoardInputEnabled(overlay));
    EXPECT_TRUE(panels.IsMouseInputEnabled(menu));
    EXPECT_TRUE(panels.IsPopup(loading));
    EXPECT_FALSE(panels.IsVisible(loading));
    for (vgui::VPANEL panel : {menu, overlay, loading})
        EXPECT_EQ(Size(panel), "1280x720");
    // FindCall is held against 0 and not against true or false, because 0 is itself a position in
    // the log: the very first entry.
    EXPECT_GE(StandIn::FindCall("scheme.LoadSchemeFromFileEx(" +
                                std::to_string(host->engine.engineVGui.GetRootPanel(PANEL_CLIENTDLL)) +
                                ",resource/ClientScheme.res,ClientScheme)"),
              0);
    EXPECT_GE(StandIn::FindCall("gameui.SetMainMenuOverride(" + std::to_string(menu) + ")"), 0);
    EXPECT_GE(StandIn::FindCall("gameui.SetLoadingBackgroundDialog(" + std::to_string(loading) + ")"), 0);
    // Script panels go under the menu base panel unless given a parent.
    Lua("p = vgui.Create('Panel', nil, 'scripted')");
    EXPECT_EQ(panels.GetParent(Node("scripted")), menu);

    // A new screen size reaches all three, and the menu base panel has the
    // script fonts made again, once.
    Lua("surface.CreateFont('RootTestFont', { font = 'Verdana', size = 20 })");
    // The font was created before this point, so its own glyph set call is dropped and the single
    // one counted below comes from the change of size.
    ClearLog();
    host->engine.surface.SetScreenSize(1600, 900);
    host->Frame();
    std::vector<std::string> glyphSets = Log("surface.SetFontGlyphSet(");
    ASSERT_EQ(glyphSets.size(), 1u);
    EXPECT_NE(glyphSets[0].find("Verdana"), std::string::npos);
    for (vgui::VPANEL panel : {menu, overlay, loading})
        EXPECT_EQ(Size(panel), "1600x900") << host->engine.panels.GetName(panel);
}

TEST_F(RootPanelTest, EachFrameThinksThroughTheOverlayThenPaintsWithTheOverlayHooksLast)
{
    // A second state of the game's client realm with its own hook.Run.
    ILuaRuntime* client = host->luaService.CreateLuaState(LuaRealm_Client, false);
    RecordingLuaCallback callback;
    callback.Attach(client);
    ASSERT_TRUE(client->InitState(&callback, false));
    // Filled in before the frame runs, since the client's hook.Run calls clientlog from inside
    // that frame.
    s_RuntimeLookup = host->luaService.GetRuntimeLookup();
    client->GlobalTable()->SetMemberFunction("clientlog", ClientLog);
    ASSERT_TRUE(client->RunCode("client", "client", "hook = { Run = function(name) clientlog(name) end }", true, true,
                                true, true));
    Lua("p = vgui.Create('Panel', nil, 'painted') function p:Paint() calllog('paint') end p:Prepare()");
    ClearLog();
    host->Frame();
    std::vector<std::string> order;
    // With a start position of 0, rfind can match only at the front of the entry, so this is a
    // prefix test. Other engine calls of the frame are left out and the kept ones stay in order.
    for (const std::string& entry : Log())
        if (entry.rfind("lua.", 0) == 0 || entry.rfind("client.", 0) == 0 || entry.rfind("render.", 0) == 0 ||
            entry.rfind("menuhost.", 0) == 0)
            order.push_back(entry);
    // The clear passes 0 for colour and 1 for depth and stencil, so what the panels painted stays
    // on screen beneath the overlay hooks. Of the two DrawOverlay hooks, the client's runs before
    // the menu's.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "lua.hook.Call(Think)",
                         "menuhost.RunFrame()",
                         "lua.paint",
                         "render.ClearBuffers(0,1,1)",
                         "client.DrawOverlay",
                         "lua.hook.Call(DrawOverlay)",
                         "lua.hook.Call(CaptureVideo)",
                     }));

    // A client hook that is not a function, and a menu without hook.Run:
    // both are skipped, the frame goes on.
    ASSERT_TRUE(client->RunCode("client", "client", "hook = { Run = 5 }", true, true, true, true));
    // The DrawOverlay entry is logged as hook.Call, yet it disappears once Run is gone: the
    // overlay reaches the recorder by way of hook.Run.
    Lua("hook.Run = nil");
    ClearLog();
    host->Frames(2);
    EXPECT_TRUE(Log("client.").empty());
    EXPECT_TRUE(Log("lua.hook.Call(DrawOverlay)").empty());
    // One RunFrame for each of the two frames shows that neither of the skipped hooks cut a frame
    // short.
    EXPECT_EQ(Log("menuhost.RunFrame()").size(), 2u);
    // The state was given a pointer to the local callback, so it is closed while that object is
    // still in scope.
    host->luaService.CloseLuaState(client);
}

TEST_F(RootPanelTest, FrameTimeIsTheTimeBetweenOverlayPaintsClampedToATenth)
{
    ClockScope clock;
    struct Step
    {
        double clock;
        const char* frameTime;
    };
    // The rows depend on their order: each expected value is the clock less that of the row above,
    // held between 0 and 0.1. The late rows need a clock kept in double. Near 259200 neighbouring
    // floats lie 1/64 apart, so a sixtieth of a second would come out as 0.0156 and not 0.0167.
    const Step steps[] = {
        {1000.0, "0.1000"},            // the first paint after load
        {1000.05, "0.0500"},
        {1000.35, "0.1000"},           // 0.3 later
        {999.0, "0.0000"},             // the clock went back
        {259200.0, "0.1000"},          // three days on
        {259200.0 + 1.0 / 60, "0.0167"},  // still exact at 60 frames a second
        {259200.0 + 1.0 / 60, "0.0000"},  // no time passed
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.clock);
        // The override has to be in place before the frame, because the frame time is taken while
        // the overlay paints.
        StandIn::SetClockOverride(step.clock);
        host->Frame();
        EXPECT_EQ(Eval("string.format('%.4f', FrameTime())"), step.frameTime);
    }
}

TEST_F(RootPanelTest, TheLoadingPanelAdoptsOnlyAPanelTheScriptsMade)
{
    struct Case
    {
        const char* name;
        const char* script;
        std::vector<std::string> children;
        const char* globalAfter;  // type(GetLoadPanel) once the loading panel is built
    };
    // The last column shows how far each attempt got. Once GetLoadPanel has returned a panel
    // object the global is cleared, even if that panel is dead or is refused. If the function
    // raised, or returned nothing or a number, the global stays a function.
    const Case cases[] = {
        {"absent", "", {}, "nil"},
        {"raises", "function GetLoadPanel() error('no panel') end", {}, "function"},
        {"returns nothing", "function GetLoadPanel() end", {}, "function"},
        {"returns a number", "function GetLoadPanel() return 4 end", {}, "function"},
        {"returns a live script panel",
         "local p = vgui.Create('Panel', nil, 'loadme') function GetLoadPanel() return p end", {"loadme"}, "nil"},
        {"returns a panel already removed",
         "local p = vgui.Create('Panel', nil, 'gone') p:Remove() function GetLoadPanel() return p end", {}, "nil"},
        {"returns the overlay panel", "function GetLoadPanel() return GetOverlayPanel() end", {}, "nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart(c.script);
        std::vector<vgui::VPANEL> loading = Named("LoadingScreenBasePanel");
        // The check guards the index below. It also shows that a restart leaves one loading panel
        // straight away, with no frame needed to clear out the one before it.
        ASSERT_EQ(loading.size(), 1u);
        EXPECT_EQ(ChildNames(loading[0]), c.children);
        EXPECT_EQ(Eval("type(GetLoadPanel)"), c.globalAfter);
        // The overlay still drives the frame from the top of the tree.
        host->Frame();
        EXPECT_EQ(Log("menuhost.RunFrame()").size(), 1u);
        // This matters most for the last case: adopting the overlay would have moved it under the
        // loading panel and away from the root.
        EXPECT_EQ(host->engine.panels.GetParent(Node("OverlayPopupPanel")), host->engine.vgui.RootPanel());
        // Emptied at the end of each round, so that the single RunFrame counted in the next round
        // belongs to that round alone.
        ClearLog();
    }
}

TEST_F(RootPanelTest, ActivatingTheLoadingPanelActivatesThePanelItAdopted)
{
    Restart("local p = vgui.Create('Panel', nil, 'loadme') "
            "function p:OnActivated() calllog('activated') end function p:OnDeactivated() calllog('deactivated') end "
            "function GetLoadPanel() return p end");
    vgui::VPANEL loading = Node("LoadingScreenBasePanel");
    ClearLog();
    KeyValues activate("activate");
    // The message goes to the loading panel, while OnActivated is defined on its child. An entry
    // in the script log therefore proves that the message was passed on.
    host->engine.panels.SendMessage(loading, &activate, 0);
    host->Frame();
    KeyValues deactivate("deactivate");
    host->engine.panels.SendMessage(loading, &deactivate, 0);
    host->Frame();
    // The posted messages arrive at the start of the next frame.
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"activated", "hook.Call(Think)", "hook.Call(DrawOverlay)",
                                                      "hook.Call(CaptureVideo)", "deactivated", "hook.Call(Think)",
                                                      "hook.Call(DrawOverlay)", "hook.Call(CaptureVideo)"}));
    // Shown by the game UI, it paints a grey screen.
    host->engine.panels.SetVisible(loading, true);
    // Drops what earlier frames drew, so that the grey rectangle can come only from the frame in
    // which the panel is visible.
    host->engine.surface.draws.clear();
    host->Frame();
    bool grey = false;
    // A right edge of 1280 is the full width of the test screen, so a smaller grey rectangle drawn
    // by some other panel doesn't count.
    for (const StandIn::DrawRecord& draw : host->engine.surface.draws)
        grey = grey || (draw.call == "DrawFilledRect" && draw.colour == Color(80, 80, 80, 255) && draw.x1 == 1280);
    EXPECT_TRUE(grey);
}

TEST_F(RootPanelTest, ASecondStartReplacesTheMenuAtOnceAndTheOldOverlayPaintsNoMore)
{
    vgui::VPANEL oldMenu = Node("MenuBasePanel");
    vgui::VPANEL oldOverlay = Node("OverlayPopupPanel");
    // The handle is taken while the panel still exists. Later it resolves to 0 if the panel is
    // gone, which the bare VPANEL number could not tell.
    vgui::HPanel oldOverlayHandle = host->engine.vgui.PanelToHandle(oldOverlay);
    Lua("child = vgui.Create('Panel', nil, 'child')");
    ClearLog();
    host->StartLua();
    InstallRecorder();
    vgui::VPANEL menu = Node("MenuBasePanel");
    // Looked up before any frame has run, so the old menu and its child must go during StartLua
    // itself.
    EXPECT_EQ(Named("child").size(), 0u) << "the old menu went with its children";
    EXPECT_GE(StandIn::FindCall("gameui.SetMainMenuOverride(" + std::to_string(menu) + ")"), 0);
    EXPECT_EQ(host->engine.panels.GetParent(menu), host->engine.engineVGui.GetRootPanel(PANEL_GAMEUIDLL));
    EXPECT_EQ(ChildNames(host->engine.engineVGui.GetRootPanel(PANEL_GAMEUIDLL)),
              (std::vector<std::string>{"MenuBasePanel"}));
    (void)oldMenu;
    // The old overlay is out of the tree and goes at the next frame.
    EXPECT_EQ(Named("OverlayPopupPanel").size(), 2u);
    ClearLog();
    host->Frame();
    // The frame just run is what deletes the old overlay. Until then both overlays could be found
    // by name.
    EXPECT_EQ(host->engine.vgui.HandleToPanel(oldOverlayHandle), 0u);
    EXPECT_EQ(Named("OverlayPopupPanel").size(), 1u);
    // Two overlays existed when this frame began. A single clear and a single Think show that only
    // the new one did the work of the frame.
    EXPECT_EQ(Log("render.ClearBuffers").size(), 1u);
    EXPECT_EQ(Log("lua.hook.Call(Think)").size(), 1u);
}
