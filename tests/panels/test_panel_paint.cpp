// The paint traversal, the draw-on-top pass, painting at a position, docking
// in the tree and the layout pass, seen through the recording surface. The
// module's panel flags that no script method sets yet are set on the panel.
#include "PanelFixture.h"

#include <cmath>

#include "standin/Tier0Control.h"
#include "vgui_controls/Panel.h"

// Paints script panels through whole host frames and checks what the surface recorded. Make
// creates and attaches the panels, runs a frame, gives the named ones a background and empties the
// call log. PaintOnce then drops the old draw records and runs one frame, after which Records,
// Filled and FillOf read the draws, and ScriptLog or Log read the calls. P reaches the native
// panel for settings made outside the scripts.
class PanelPaintTest : public PanelTest
{
protected:
    // The module's panel behind a named node.
    vgui::Panel* P(const std::string& name)
    {
        vgui::Panel* panel = host->engine.panels.GetPanel(Node(name), "FOYER");
        // A null panel is reported but still returned, as a fatal assertion can't be used in a
        // function that returns a value. Callers that dereference it at once would crash.
        EXPECT_NE(panel, nullptr) << name;
        return panel;
    }
    // Script panels, the attached ones on the root, and a background for the
    // filled ones (so the library's paint draws it) once the scheme is applied.
    void Make(const std::string& code, std::initializer_list<const char*> attached,
              std::initializer_list<const char*> filled)
    {
        Lua(code);
        for (const char* name : attached)
            Attach(name);
        // The colours have to wait for this frame, since applying the scheme can replace a
        // background set before it.
        host->Frame();
        for (const char* name : filled)
            P(name)->SetBgColor(Color(10, 20, 30, 255));
        // Drops the hook calls logged by the setup frame, which would upset the exact lists the
        // tests compare.
        ClearLog();
    }
    // Names the base panels the host itself owns, so that Records lists only panels made by the
    // test.
    static bool IsRoot(const std::string& name)
    {
        return name == "MenuBasePanel" || name == "OverlayPopupPanel" || name == "LoadingScreenBasePanel";
    }
    std::string NameOf(vgui::VPANEL panel) { return host->engine.panels.GetName(panel); }
    // "<call>:<panel>" of the surface records of these kinds.
    std::vector<std::string> Records(std::initializer_list<const char*> kinds)
    {
        // Records keep their drawing order whatever the order of the kinds asked for, so the
        // result can be compared as a sequence.
        std::vector<std::string> out;
        for (const StandIn::DrawRecord& record : host->engine.surface.draws)
            for (const char* kind : kinds)
                if (record.call == kind && !IsRoot(NameOf(record.target)))
                    out.push_back(record.call + ":" + NameOf(record.target));
        return out;
    }
    // The panels filled, in order.
    std::vector<std::string> Filled()
    {
        // Base panels are not filtered out here, so a fill by one of them would show in the list.
        std::vector<std::string> out;
        for (const StandIn::DrawRecord& record : host->engine.surface.draws)
            if (record.call == "DrawFilledRect" && record.target)
                out.push_back(NameOf(record.target));
        return out;
    }
    // Returns the first fill of the panel, or null if it drew none. The pointer goes into the list
    // of draws, so it must not be kept across PaintOnce, which clears that list.
    const StandIn::DrawRecord* FillOf(const std::string& name)
    {
        for (const StandIn::DrawRecord& record : host->engine.surface.draws)
            if (record.call == "DrawFilledRect" && record.target && NameOf(record.target) == name)
                return &record;
        return nullptr;
    }
    void PaintOnce()
    {
        host->engine.surface.draws.clear();
        host->Frame();
    }
};

TEST_F(PanelPaintTest, AlphaMultipliesDownTheTree)
{
    Make("a = vgui.Create('Panel', nil, 'a') a:SetSize(100, 100) "
         "b = vgui.Create('Panel', a, 'b') b:SetSize(50, 50)",
         {"a"}, {"a", "b"});
    struct Row
    {
        const char* name;
        float parent, child;
        float parentDraws, childDraws;
    };
    // 0.5 * 255 is 127.5, which is cut to 127, so a multiplier of one half draws at 127/255 and
    // not at exactly 0.5. The 3.0 row would give 765 and is held at 255; the child below it then
    // draws at 127/255.
    const float half = 127.0f / 255.0f;
    const float setAlpha128 = 128.0f / 255.0f;
    const Row rows[] = {
        {"opaque", 1.0f, 1.0f, 1.0f, 1.0f},
        {"0.5 inside 0.5: 127/255 twice", 0.5f, 0.5f, half, half * half},
        {"SetAlpha(128) inside SetAlpha(128)", 128 * 0.003921569f, 128 * 0.003921569f, setAlpha128,
         setAlpha128 * setAlpha128},
        {"a transparent parent hides its subtree", 0.0f, 1.0f, 0.0f, 0.0f},
        {"a product above 255 is clamped", 3.0f, 0.5f, 1.0f, half},
        {"and one below 0", -1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both multipliers are set for every row, so nothing carries over from the row before.
        P("a")->AlphaMultiplier = row.parent;
        P("b")->AlphaMultiplier = row.child;
        PaintOnce();
        // Even at alpha 0 the fills are recorded, so a transparent subtree is still walked and
        // these checks hold for every row.
        ASSERT_NE(FillOf("a"), nullptr);
        ASSERT_NE(FillOf("b"), nullptr);
        EXPECT_NEAR(FillOf("a")->alpha, row.parentDraws, 1e-6);
        EXPECT_NEAR(FillOf("b")->alpha, row.childDraws, 1e-6);
        // Each panel puts its parent's alpha back when it is done.
        for (const StandIn::DrawRecord& record : host->engine.surface.draws)
            if (record.call == "FinishPanelPaint" && NameOf(record.target) == "a")
                EXPECT_EQ(record.alpha, 1.0f);
    }
}

TEST_F(PanelPaintTest, DrawOnTopPanelsArePaintedOnlyByTheirPassAfterTheTree)
{
    // top is a child of a, so plain tree order would be a, top, b. The list a, b, top expected
    // below shows it held back until the tree is done.
    Make("a = vgui.Create('Panel', nil, 'a') top = vgui.Create('Panel', a, 'top') "
         "b = vgui.Create('Panel', nil, 'b') b:SetPos(200, 0)",
         {"a", "b"}, {"a", "top", "b"});
    P("top")->SetDrawOnTop(true);
    ClearLog();
    PaintOnce();
    EXPECT_EQ(Filled(), (std::vector<std::string>{"a", "b", "top"}));
    // The overlay clears depth and stencil, then the pass once more for its panel.
    EXPECT_EQ(Log("render.ClearBuffers(0,1,1)").size(), 2u);
    // Only the separate pass paints through PaintPanelTree, so a single record means top was
    // painted once and by that pass.
    EXPECT_EQ(Records({"PaintPanelTree"}), (std::vector<std::string>{"PaintPanelTree:top"}));
    // Painting it on demand does not draw it either.
    host->engine.surface.draws.clear();
    P("top")->PaintAt(0, 0);
    EXPECT_TRUE(Filled().empty());
    // Set back and painted manually, the tree does not paint it.
    P("top")->SetDrawOnTop(false);
    // Draw-on-top is taken off first, so only the manual flag can be what keeps top out of the
    // tree.
    P("top")->SetPaintedManually(true);
    PaintOnce();
    EXPECT_EQ(Filled(), (std::vector<std::string>{"a", "b"}));
    // A hidden draw-on-top panel is skipped by the pass.
    P("top")->SetPaintedManually(false);
    // With the manual flag cleared and draw-on-top set again, hiding is the only reason left for
    // the pass to skip it.
    P("top")->SetDrawOnTop(true);
    Lua("top:SetVisible(false)");
    PaintOnce();
    EXPECT_EQ(Filled(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PanelPaintTest, APaintFunctionThatRaisesStopsNeitherTheTreeNorTheFrame)
{
    // a comes before b in the paint order, so b's log line shows that the error did not end the
    // walk. No size is set, so b reports the default 64x24.
    Make("a = vgui.Create('Panel', nil, 'a') function a:Paint() error('broken paint') end "
         "b = vgui.Create('Panel', nil, 'b') function b:Paint(w, h) calllog('b ' .. w .. 'x' .. h) end",
         {"a", "b"}, {"a"});
    StandIn::ClearConsole();
    // Two frames, because one could not show whether a failing function is called again.
    PaintOnce();
    PaintOnce();
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{
                               "hook.Call(Think)", "b 64x24", "hook.Call(DrawOverlay)", "hook.Call(CaptureVideo)",
                               "hook.Call(Think)", "b 64x24", "hook.Call(DrawOverlay)", "hook.Call(CaptureVideo)",
                           }));
    // The error counts as a false answer: the library still paints a.
    EXPECT_EQ(Filled(), (std::vector<std::string>{"a"}));
    std::string console = ConsoleText();
    // The second search starts just past the first match, so it succeeds only if the message was
    // printed twice.
    size_t first = console.find("broken paint");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(console.find("broken paint", first + 1), std::string::npos) << "reported each frame";
}

TEST_F(PanelPaintTest, ATrueFromPaintSkipsOnlyTheLibrarysOwnPaint)
{
    // Both panels get a background, but only a answers true, so a missing fill for a can't be put
    // down to a missing colour.
    Make("a = vgui.Create('Panel', nil, 'a') a:SetSize(100, 100) function a:Paint() return true end "
         "function a:PaintOver(w, h) calllog('over ' .. w) end "
         "c = vgui.Create('Panel', a, 'c')",
         {"a"}, {"a", "c"});
    PaintOnce();
    // Paint, the child, then PaintOver with a as the target again.
    EXPECT_EQ(Records({"PushMakeCurrent", "DrawFilledRect", "FinishPanelPaint"}),
              (std::vector<std::string>{"PushMakeCurrent:a", "PushMakeCurrent:c", "DrawFilledRect:c",
                                        "FinishPanelPaint:c", "PushMakeCurrent:a", "FinishPanelPaint:a"}));
    // Three hooks of the frame plus PaintOver, whose line falls right after the Think hook.
    EXPECT_EQ(ScriptLog().size(), 4u);
    EXPECT_EQ(ScriptLog()[1], "over 100");

    // With "vgui_luapaint" 0 no script paints, and the library paints a.
    host->engine.console.ExecuteCommand("vgui_luapaint 0");
    ClearLog();
    PaintOnce();
    // a is filled now because its Paint no longer runs and so can't answer true; PaintOver is
    // silent too.
    EXPECT_EQ(Filled(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"hook.Call(Think)", "hook.Call(DrawOverlay)",
                                                      "hook.Call(CaptureVideo)"}));
}

TEST_F(PanelPaintTest, NoClippingSwitchesClippingOffAroundThePaintEvenWithoutAFunction)
{
    // No background and no Paint function, so nothing but the clipping calls is expected between
    // the push and the pop.
    Make("a = vgui.Create('Panel', nil, 'a')", {"a"}, {});
    P("a")->NoClipping = true;
    PaintOnce();
    std::vector<std::string> calls;
    // DisableClipping records are taken whatever their target is, the others only when they belong
    // to a. The first value tells on from off and is read for that call alone.
    for (const StandIn::DrawRecord& record : host->engine.surface.draws)
        if (record.call == "DisableClipping" || (record.target && NameOf(record.target) == "a"))
            calls.push_back(record.call +
                            (record.call == "DisableClipping" ? (record.values.at(0) ? " on" : " off") : ""));
    EXPECT_EQ(calls, (std::vector<std::string>{"PushMakeCurrent", "DisableClipping on", "DisableClipping off",
                                               "PopMakeCurrent", "FinishPanelPaint"}));
    // Clipping left off here would spill over into the panels painted afterwards.
    EXPECT_FALSE(host->engine.matSystemSurface.clippingDisabled);
}

TEST_F(PanelPaintTest, AnEmptyClipRectanglePaintsNothingOfTheSubtree)
{
    // At x 5000 the panel lies wholly past the right edge of the screen, which leaves it no
    // visible area. The child sits inside it and goes with it.
    Make("a = vgui.Create('Panel', nil, 'a') a:SetPos(5000, 0) function a:Paint() calllog('a') end "
         "c = vgui.Create('Panel', a, 'c') function c:Paint() calllog('c') end",
         {"a"}, {"a", "c"});
    PaintOnce();
    EXPECT_TRUE(Records({"PushMakeCurrent", "DrawFilledRect", "FinishPanelPaint"}).empty());
    EXPECT_EQ(ScriptLog().size(), 3u);  // the frame's hooks only
}

TEST_F(PanelPaintTest, PaintingAtAPositionPutsThePanelBackAsItWas)
{
    // y is the middle one of three children, so its place in the order can be checked afterwards,
    // and its position and hidden state differ from the defaults.
    Make("q = vgui.Create('Panel', nil, 'q') q:SetSize(300, 300) "
         "x = vgui.Create('Panel', q, 'x') y = vgui.Create('Panel', q, 'y') z = vgui.Create('Panel', q, 'z') "
         "y:SetPos(7, 8) y:SetVisible(false) "
         "function q:OnChildAdded(c) calllog('added') end function q:OnChildRemoved(c) calllog('removed') end",
         {"q"}, {"y"});
    P("y")->SetPaintedManually(true);
    host->engine.surface.draws.clear();
    ClearLog();
    P("y")->PaintAt(50, 60);
    // Painted where asked (manually painted and hidden as it is).
    ASSERT_NE(FillOf("y"), nullptr);
    // 64 is the default width. The fill is in the panel's own coordinates: the right edge on the
    // screen would be 50 + 64 = 114.
    EXPECT_EQ(FillOf("y")->x1, 64);
    auto& panels = host->engine.panels;
    EXPECT_EQ(panels.GetParent(Node("y")), Node("q"));
    int px, py;
    panels.GetPos(Node("y"), px, py);
    EXPECT_EQ(px, 7);
    EXPECT_EQ(py, 8);
    EXPECT_FALSE(panels.IsVisible(Node("y")));
    // The later children of the parent are numbered by their place.
    EXPECT_EQ(panels.GetZPos(Node("x")), 0);
    EXPECT_EQ(panels.GetZPos(Node("y")), 1);
    EXPECT_EQ(panels.GetZPos(Node("z")), 2);
    EXPECT_EQ(panels.GetChild(Node("q"), 1), Node("y"));
    EXPECT_TRUE(ScriptLog().empty()) << "no child notices while painting manually";
}

// Padding and margins add up along the left edge, and the filling child takes what is left over.
TEST_F(PanelPaintTest, DockedChildrenAreLaidOutOnceAndThenLeftAlone)
{
    Lua("d = vgui.Create('Panel', nil, 'dock') d:SetSize(200, 100) "
        "l1 = vgui.Create('Panel', d, 'l1') l1:SetSize(20, 1) "
        "l2 = vgui.Create('Panel', d, 'l2') l2:SetSize(30, 1) "
        "f = vgui.Create('Panel', d, 'f') "
        "function d:PerformLayout(w, h) calllog('layout ' .. w .. 'x' .. h) end");
    Attach("dock");
    for (int i = 0; i < 4; ++i)
        P("dock")->DockPadding[i] = 5;
    for (const char* name : {"l1", "l2"})
    {
        // Margin 0 is the left side and margin 2 the right, as the positions below show. The
        // height of 1 given in the script is replaced by the docked height.
        P(name)->DockType = vgui::LEFT;
        P(name)->DockMargin[0] = 2;
        P(name)->DockMargin[2] = 3;
    }
    P("f")->DockType = vgui::FILL;
    host->Frames(3);
    auto rect = [&](const char* name) {
        int x, y, w, h;
        host->engine.panels.GetPos(Node(name), x, y);
        host->engine.panels.GetSize(Node(name), w, h);
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "x" + std::to_string(h);
    };
    // Padding leaves x from 5 to 195 and a height of 100 - 10 = 90. l1 starts at 5 + 2 = 7 and
    // uses up 7 + 20 + 3 = 30; l2 starts at 30 + 2 = 32 and uses up 32 + 30 + 3 = 65; f takes 65
    // to 195, which is 130 wide.
    EXPECT_EQ(rect("l1"), "7,5,20x90");
    EXPECT_EQ(rect("l2"), "32,5,30x90");
    EXPECT_EQ(rect("f"), "65,5,130x90");
    // Nothing changed: laying the parent out again marks no child.
    ClearLog();
    // With true the layout runs inside this call, so the flags and the log can be checked without
    // a frame.
    Lua("d:InvalidateLayout(true)");
    for (const char* name : {"l1", "l2", "f"})
        EXPECT_FALSE(P(name)->DockDirty) << name;
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"layout 200x100"}));
    host->Frames(2);
    // One layout from the call above plus three hooks in each of two frames gives 7; a repeated
    // layout would add to it.
    EXPECT_EQ(ScriptLog().size(), 1u + 2 * 3) << "no layouts in the frames after";
}

TEST_F(PanelPaintTest, ALayoutThatAsksForItselfStopsAtTheDepthLimitEachFrame)
{
    // The method asks for an immediate layout of its own panel, so each call nests inside the one
    // before and only the limit ends it.
    Lua("n = 0 p = vgui.Create('Panel', nil, 'p') "
        "function p:PerformLayout() n = n + 1 self:InvalidateLayout(true) end");
    Attach("p");
    StandIn::ClearConsole();
    host->Frame();
    // The first layout plus 20 nested ones.
    EXPECT_EQ(Eval("n"), "21");
    const std::string warning =
        "Warning: Tried to InvalidateLayout( true ) from PANEL:PerformLayout over 20 times in a row. Breaking the loop.";
    std::string console = ConsoleText();
    size_t first = console.find(warning);
    ASSERT_NE(first, std::string::npos) << console;
    EXPECT_EQ(console.find(warning, first + 1), std::string::npos) << "one report a frame";
    // The panel still needs its layout, so the next frame does the same.
    EXPECT_TRUE(P("p")->HasFlag(vgui::Panel::NEEDS_LAYOUT));
    host->Frame();
    // The count is not reset between frames, so 21 more calls make 42: the nesting starts again
    // from zero in each frame.
    EXPECT_EQ(Eval("n"), "42");
    // Both frames ran to the end of the host's own work, so breaking the loop costs no frame.
    EXPECT_EQ(Log("menuhost.RunFrame()").size(), 2u);
}
