// Panel script events through the input driver and the frame pump.
#include "PanelFixture.h"

#include <functional>

#include "standin/Tier0Control.h"

namespace
{
// A parent at (100, 100) 200x200 on the root, with a child at (10, 10) 50x50.
const char* kTree = R"(
parent = vgui.Create("Panel", nil, "parent")
parent:SetPos(100, 100) parent:SetSize(200, 200)
child = vgui.Create("Panel", parent, "child")
child:SetPos(10, 10) child:SetSize(50, 50)
)";

// Methods that record their name, whether self is the panel, and arguments.
const char* kRecorders = R"(
for _, name in ipairs{"OnCursorEntered", "OnCursorExited", "OnCursorMoved", "OnMousePressed",
    "OnMouseReleased", "OnMouseWheeled", "OnKeyPressed", "OnKeyReleased", "OnFocusChanged",
    "OnSizeChanged", "PerformLayout", "OnSchemeApplied", "OnScreenSizeChanged"} do
  child[name] = function(self, ...) rec(name, self == child, ...) end
end
)";
} // namespace

// Builds a fresh parent and child before each test and attaches the parent by name. Tests raise
// input through Driver() or run frames with PanelFrame(), while script methods on the panels call
// rec to note what reached them. dump() then returns those notes in order, joined by " | ", with
// commas between the values of one note. The child's corner is at (110, 110) on the screen, so a
// cursor at (115, 115) is over the child and one at (5, 5) is outside both panels.
class PanelEventTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        Lua(kTree);
        // Attach finds the panel by its name, the third argument of vgui.Create, so the script
        // that creates it has to run first.
        Attach("parent");
    }
};

TEST_F(PanelEventTest, EachEventReachesItsScriptMethodWithItsArguments)
{
    // The recorders go in before the first frame; installed later, they would miss the scheme and
    // the first layout.
    Lua(kRecorders);
    // The first frame applies the scheme, then lays the panel out.
    PanelFrame();
    EXPECT_EQ(Eval("dump()"), "OnSchemeApplied,true | PerformLayout,true,50,50");

    // The steps share one panel, cursor and focus, so their order matters: the key steps need the
    // focus step before them, and the layout step needs the size step.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* expected;
    };
    // Cursor arguments are local to the child: (115, 120) minus its corner (110, 110) gives 5,10.
    // Entering reports both the entry and a move, while a later move inside reports only the move.
    // SetSize reports the new size at once, but PerformLayout waits for the frame of the next
    // step.
    const Step steps[] = {
        {"enter", [&] { Driver().InternalCursorMoved(115, 120); }, "OnCursorEntered,true | OnCursorMoved,true,5,10"},
        {"move", [&] { Driver().InternalCursorMoved(116, 121); }, "OnCursorMoved,true,6,11"},
        {"press", [&] { Driver().InternalMousePressed(107); }, "OnMousePressed,true,107"},
        {"release", [&] { Driver().InternalMouseReleased(108); }, "OnMouseReleased,true,108"},
        {"wheel", [&] { Driver().InternalMouseWheeled(-1); }, "OnMouseWheeled,true,-1"},
        {"focus", [&] { Lua("child:RequestFocus()"); }, "OnFocusChanged,true,true"},
        {"key down", [&] { Driver().InternalKeyCodePressed(30); }, "OnKeyPressed,true,30"},
        {"key up", [&] { Driver().InternalKeyCodeReleased(30); }, "OnKeyReleased,true,30"},
        {"focus lost", [&] { Lua("parent:RequestFocus()"); }, "OnFocusChanged,true,false"},
        {"size", [&] { Lua("child:SetSize(60, 40)"); }, "OnSizeChanged,true,60,40"},
        {"layout", [&] { PanelFrame(); }, "PerformLayout,true,60,40"},
        {"exit", [&] { Driver().InternalCursorMoved(5, 5); }, "OnCursorExited,true"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Emptying the record first means an event that leaks in from an earlier step can't
        // satisfy this one.
        Lua("events = {}");
        step.act();
        EXPECT_EQ(Eval("dump()"), step.expected);
    }
}

// Crosses three events with six kinds of child method. Only an answer that reads as true keeps the
// event from the parent; a false or nil answer, an error and a missing method all pass it up.
TEST_F(PanelEventTest, ATrueResultStopsWhatItStops)
{
    // Rows: the child's method and how to raise it; whether the parent hears
    // of it tells whether the event was passed up.
    struct Row
    {
        const char* method;
        std::function<void()> raise;
    };
    // The two setup calls choose the receiver for every row: focus brings the key events to the
    // child, and the cursor over it brings the wheel.
    Lua("child:RequestFocus()");
    Driver().InternalCursorMoved(115, 115);
    const Row rows[] = {
        {"OnMouseWheeled", [&] { Driver().InternalMouseWheeled(2); }},
        {"OnKeyPressed", [&] { Driver().InternalKeyCodePressed(40); }},
        {"OnKeyReleased", [&] { Driver().InternalKeyCodeReleased(40); }},
    };
    const struct
    {
        const char* answer;   // what the child's method does
        bool passedUp;
    } columns[] = {
        {"return true", false},
        {"return false", true},
        {"return nil", true},
        {"return 1", false},   // read as a boolean: true
        {"error('broken')", true},
        {nullptr, true},   // no method at all
    };
    for (const Row& row : rows)
    {
        for (const auto& column : columns)
        {
            SCOPED_TRACE(std::string(row.method) + " / " + (column.answer ? column.answer : "missing"));
            std::string method = row.method;
            // Each column overwrites the method left by the one before, and the last column clears
            // it with nil. Since rec('child') runs ahead of the answer, even the method that
            // raises an error leaves a note.
            if (column.answer)
                Lua("child." + method + " = function() rec('child') " + column.answer + " end");
            else
                Lua("child." + method + " = nil");
            // The parent's note holds "parent,true" only if self is the parent, so the search
            // below checks the receiver as well as the passing up.
            Lua("parent." + method + " = function(self, value) rec('parent', self == parent, value) end");
            Lua("events = {}");
            row.raise();
            std::string seen = Eval("dump()");
            // The first check tells whether the event went up, the second whether the child's own
            // method ran; the second fails if an event skips the child altogether.
            EXPECT_EQ(seen.find("parent,true") != std::string::npos, column.passedUp) << seen;
            EXPECT_EQ(seen.find("child") != std::string::npos, column.answer != nullptr) << seen;
        }
    }
}

TEST_F(PanelEventTest, AMousePressThatReturnsTrueOnAPlainPanelStillRaisesTheHookAndCaptures)
{
    Lua("child:SetWorldClicker(true) child.OnMousePressed = function() rec('pressed') return true end "
        "hook.Add('VGUIMousePressed', 'test', function(panel, code) rec('hook', panel == child, code) end)");
    Driver().InternalCursorMoved(115, 115);
    Driver().InternalMousePressed(107);
    // The hook's note comes first, so the hook has run before the panel's own method can answer
    // true.
    EXPECT_EQ(Eval("dump()"), "hook,true,107 | pressed");
    // The world clicker holds the mouse until the release.
    EXPECT_EQ(host->engine.panelInput.GetMouseCapture(), Node("child"));
    Driver().InternalMouseReleased(107);
    // A capture of 0 means no panel holds the mouse.
    EXPECT_EQ(host->engine.panelInput.GetMouseCapture(), 0u);
}

// A boolean from OnHitTest replaces the rectangle test, so true can even claim a point outside the
// panel. Other results fall back to the rectangle; unlike the event methods above, the number 1 is
// not read as true here.
TEST_F(PanelEventTest, HitTestDecidesWhereTheCursorIsOnlyWithABooleanAnswer)
{
    // A 10x10 panel at (100, 100) on the screen.
    Lua("hit = vgui.Create('Panel', nil, 'hit') hit:SetPos(100, 100) hit:SetSize(10, 10)");
    Attach("hit");
    vgui::VPANEL node = Node("hit");
    // The panel covers x from 100 to 109, so (100, 100) is its first pixel and (110, 105) is just
    // past its right edge. A plain rectangle test therefore gives true and false, which is what
    // the fallback rows expect.
    const struct
    {
        const char* method;
        bool at100_100;
        bool at110_105;
    } rows[] = {
        {"return true", true, true},
        {"return false", false, false},
        {"return 1", true, false},
        {"return nil", true, false},
        {"", true, false},
        {"error('no hit')", true, false},
        {nullptr, true, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.method ? row.method : "missing");
        if (row.method)
            Lua(std::string("hit.OnHitTest = function(self, x, y) rec(x, y) ") + row.method + " end");
        else
            Lua("hit.OnHitTest = nil");
        // Cleared for each row, so the error text looked for below can only come from these two
        // hit tests.
        StandIn::ClearConsole();
        EXPECT_EQ(Driver().PanelAt(100, 100) == node, row.at100_100);
        EXPECT_EQ(Driver().PanelAt(110, 105) == node, row.at110_105);
        // rfind with position 0 can match only at the start of the string, which makes it a prefix
        // test.
        if (row.method && std::string(row.method).rfind("error", 0) == 0)
        {
            EXPECT_NE(ConsoleText().find("no hit"), std::string::npos) << "the error is shown";
        }
    }
    // The method gets screen coordinates.
    Lua("events = {} hit.OnHitTest = function(self, x, y) rec(x, y) return true end");
    Driver().PanelAt(104, 107);
    // Local coordinates would have given 4,7.
    EXPECT_EQ(Eval("events[1]"), "104,107");
}

TEST_F(PanelEventTest, HoveredFollowsTheCursorAndIsClearedEvenWithInputDisabled)
{
    Driver().InternalCursorMoved(115, 115);
    EXPECT_EQ(Eval("tostring(child.Hovered)"), "true");
    // Mouse input is switched off while the cursor is still over the child, so the leave that
    // follows happens on a disabled panel.
    Lua("child:SetMouseInputEnabled(false) child.OnCursorExited = function() rec('exited') end");
    Driver().InternalCursorMoved(5, 5);
    // The Hovered field is updated apart from the event: it turns false although OnCursorExited is
    // not called.
    EXPECT_EQ(Eval("tostring(child.Hovered)"), "false");
    EXPECT_EQ(Eval("dump()"), "") << "the entry checks stop the event itself";
}

TEST_F(PanelEventTest, AScreenFillingPanelIsResizedBeforeItsScriptHearsOfTheNewScreen)
{
    // GetSize returns two values and stands last in the rec call, so both width and height are
    // noted at the moment the event arrives.
    Lua("full = vgui.Create('Panel', nil, 'full') full:SetPos(0, 0) full:SetSize(1280, 720) "
        "full.OnScreenSizeChanged = function(self, ow, oh, nw, nh) rec(ow, oh, nw, nh, self:GetSize()) end "
        "parent.OnScreenSizeChanged = function(self, ...) rec('parent', self:GetSize()) end");
    Attach("full");
    host->engine.surface.SetScreenSize(1600, 900);
    PanelFrame();
    EXPECT_EQ(Eval("events[1]"), "parent,200,200");
    // Old size, new size, then the panel's own size, which is already 1600,900 when the method
    // runs. The 200x200 parent does not fill the screen and keeps its size.
    EXPECT_EQ(Eval("events[2]"), "1280,720,1600,900,1600,900");
    EXPECT_EQ(Eval("select(2, full:GetSize())"), "900");
}

TEST_F(PanelEventTest, ThinkRunsAnimationThinkForHiddenPanelsAndBothBeforeTheLayout)
{
    Lua("child.AnimationThink = function() rec('anim') end child.Think = function() rec('think') end "
        "child.PerformLayout = function() rec('layout') end");
    PanelFrame();
    EXPECT_EQ(Eval("dump()"), "anim | think | layout");
    // The layout is invalidated on purpose: with a clean layout, a missing "layout" note would
    // prove nothing about hidden panels.
    Lua("events = {} child:SetVisible(false) child:InvalidateLayout()");
    PanelFrame();
    EXPECT_EQ(Eval("dump()"), "anim");
}

TEST_F(PanelEventTest, CachedFunctionsFollowTheScriptTable)
{
    // Each step starts from the state the last one left. Frames run the cached function, not the
    // table's current value: after false is stored, 'b' still runs. rawset bypasses __newindex, so
    // the cache doesn't learn of the write, and the Prepare step picks up the function stored by
    // the step before it.
    const struct
    {
        const char* change;
        const char* thinks;   // who ran in the next frame
    } steps[] = {
        {"child.Think = function() rec('a') end", "a"},
        {"child.Think = function() rec('b') end", "b"},
        // Storing a non-function leaves the cache as it was.
        {"child.Think = false", "b"},
        {"child.Think = nil", ""},
        // A raw write into the table takes effect only at Prepare.
        {"rawset(child:GetTable(), 'Think', function() rec('raw') end)", ""},
        {"child:Prepare()", "raw"},
        // Any function stored through the class refreshes every cached name.
        {"rawset(child:GetTable(), 'Think', function() rec('raw2') end) child.Other = function() end", "raw2"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        Lua(step.change);
        Lua("events = {}");
        PanelFrame();
        EXPECT_EQ(Eval("dump()"), step.thinks);
    }
}

TEST_F(PanelEventTest, ChildAddedAndRemovedReachTheParentsCachedFunctions)
{
    // The second SetParent moves the panel to a grandchild position, which the parent hears of as
    // a removal and not as another addition.
    Lua("other = vgui.Create('Panel', nil, 'other') "
        "parent.OnChildAdded = function(self, c) rec('added', self == parent, c == other) end "
        "parent.OnChildRemoved = function(self, c) rec('removed', self == parent, c == other) end "
        "other:SetParent(parent) other:SetParent(child)");
    EXPECT_EQ(Eval("dump()"), "added,true,true | removed,true,true");
}

TEST_F(PanelEventTest, PaintRunsTheCachedFunctionsAroundTheChildren)
{
    // The child's Paint is stored raw so that it stays out of the cache for the first paint.
    Lua("parent.Paint = function(self, w, h) rec('paint parent', w, h) end "
        "parent.PaintOver = function(self, w, h) rec('over parent', w, h) end "
        "rawset(child:GetTable(), 'Paint', function() rec('paint child') end)");
    host->engine.surface.PaintFrame();
    EXPECT_EQ(Eval("dump()"), "paint parent,200,200 | over parent,200,200") << "a raw write is not painted";
    Lua("events = {} child:Prepare()");
    host->engine.surface.PaintFrame();
    EXPECT_EQ(Eval("dump()"), "paint parent,200,200 | paint child | over parent,200,200");
    // The paint functions run with the panel as the drawing target.
    Lua("events = {} child.Paint = function() surfaceTarget = true end");
    // Old records are dropped so that the search sees only the frame painted with the new
    // function.
    host->engine.surface.draws.clear();
    host->engine.surface.PaintFrame();
    bool childTarget = false;
    for (const auto& record : host->engine.surface.draws)
        childTarget = childTarget || (record.call == "PushMakeCurrent" && record.target == Node("child"));
    EXPECT_TRUE(childTarget);
}

TEST_F(PanelEventTest, EventMethodsAreFoundThroughTheScriptTablesOwnMetatable)
{
    // The metatable goes on the inner table from GetTable, not on the panel value. Event methods
    // are looked up with __index honoured, so this one works without Prepare, unlike the raw Think
    // and Paint writes above.
    Lua("setmetatable(child:GetTable(), {__index = {OnMousePressed = function(self, code) rec('inherited', self == child, code) end}})");
    Driver().InternalCursorMoved(115, 115);
    Driver().InternalMousePressed(108);
    EXPECT_EQ(Eval("dump()"), "inherited,true,108");
}
