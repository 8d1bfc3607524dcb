// The vgui library: the panel factory, the parent and name arguments of
// vgui.Create, the lookups, and SetClipboardText.
#include "PanelFixture.h"

#include <clocale>

#include "standin/PanelWorld.h"
#include "standin/Tier0Control.h"

namespace
{
// Runs script against the vgui library and checks the panels, results and console reports that
// come back. The Lua helpers below gather mismatches in a global table during a test, and the C++
// side reads them once at the end through fails(), so one run shows every row that went wrong.
// Removal takes two steps: Remove marks a panel, and the next PanelFrame deletes it, which is how
// the tests get both marked panels and dead handles. Panels of another module are taken out of the
// tree before they are deleted.
const char* kChecks = R"LUA(
mismatches = {}
function same(what, got, want)
  if got ~= want then mismatches[#mismatches + 1] = what .. ": got " .. tostring(got) .. ", want " .. tostring(want) end
end
function fails() return table.concat(mismatches, "\n") end
function parentName(p) local up = p:GetParent() return up and up:GetName() or "none" end
)LUA";

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

class VguiLibraryTest : public PanelTest
{
protected:
    void SetUp() override
    {
        // The fixture's own setup comes first, because the helpers need a running Lua state to be
        // loaded into.
        PanelTest::SetUp();
        Lua(kChecks);
    }

};

// The script packs the results with select("#", ...), which tells no result at all from a single
// nil. Matching ignores case but nothing else: a trailing space makes the name unknown. The class
// reported can differ from the name asked for, as with EditablePanel, which reports
// LuaEditablePanel, and DiViDeR, which makes a plain Panel.
TEST_F(VguiLibraryTest, CreateKnowsItsClassNamesInAnyCaseAndMakesNothingForOthers)
{
    StandIn::ClearConsole();
    // Rows: asked name, then class and engine name, or "none" with the report.
    Lua(R"LUA(
for _, c in ipairs{
    {"Panel", "Panel", "Panel"}, {"pAnEl", "Panel", "Panel"}, {"DiViDeR", "Panel", "Panel"},
    {"EditablePanel", "LuaEditablePanel", "EditablePanel"}, {"EDITABLEPANEL", "LuaEditablePanel", "EditablePanel"},
    {"fRaMe", "Frame", "Frame"},
    {"Nope", "none"}, {"", "none"}, {"Panel ", "none"}, {"vgui::Panel", "none"},
  } do
  local results = (function(...) return {n = select("#", ...), ...} end)(vgui.Create(c[1]))
  if c[2] == "none" then
    same(c[1] .. " gives no value", results.n, 0)
  else
    local p = results[1]
    same(c[1] .. " results", results.n, 1)
    same(c[1] .. " class", p:GetClassName(), c[2])
    same(c[1] .. " name", p:GetName(), c[3])
    same(c[1] .. " valid", p:IsValid(), true)
    -- Made by script: Remove takes it.
    p:Remove()
    same(c[1] .. " removable", p:IsMarkedForDeletion(), true)
  end
end
same("a frame opens as a popup", vgui.Create("Frame"):IsPopup(), true)
same("an editable panel does not", vgui.Create("EditablePanel"):IsPopup(), false)
)LUA");
    // An empty text means that no row differed. Otherwise the failure message lists each mismatch
    // on a line of its own.
    EXPECT_EQ(Eval("fails()"), "");
    std::string console = ConsoleText();
    // The closing bracket is part of the text searched for, so the empty name matches only an
    // empty pair of brackets, and "Panel " only with its trailing space.
    for (const char* name : {"Nope", "", "Panel ", "vgui::Panel"})
        EXPECT_EQ(Count(console, std::string("vgui.Create failed to create the VGUI component (") + name + ")"), 1u)
            << name << "\n" << console;
    // pcall returns false and then the message, and select(2, ...) picks the message. A missing
    // name raises, unlike an unknown one, which is only reported.
    EXPECT_NE(Eval("select(2, pcall(vgui.Create))").find("string expected"), std::string::npos);
}

TEST_F(VguiLibraryTest, ClassesThisBuildDoesNotCarryYetMakeNothingAndSaySo)
{
    StandIn::ClearConsole();
    // The mixed spellings matter: the report must repeat each name just as the script wrote it.
    const char* waiting[] = {"Label",    "urllabel",        "BUTTON", "TextEntry", "RichText", "TGAImage",
                             "AchievementIcon", "HTML", "chRoMiUm", "Awesomium"};
    for (const char* name : waiting)
    {
        EXPECT_EQ(Eval(std::string("select('#', vgui.Create('") + name + "'))"), "0") << name;
        // The console is not cleared between names, so the text grows with each round and the
        // count is taken for this name alone.
        EXPECT_EQ(Count(ConsoleText(), std::string("vgui.Create failed to create the VGUI component (") + name + ")"), 1u)
            << name;
    }
}

TEST_F(VguiLibraryTest, CreateTakesOnlyValidParentsAndReportsBadArgumentsWithoutStopping)
{
    Lua(R"LUA(
holder = vgui.Create("Panel", nil, "holder")
engine = vgui.Create("Panel", nil, "engine")
marked = vgui.Create("Panel", nil, "marked")
gone = vgui.Create("Panel", nil, "gone") gone:Remove()
)LUA");
    // This frame deletes the panel called gone and leaves its Lua handle dead. The panel called
    // marked is removed later with no frame after it, so it still exists when it is offered as a
    // parent.
    PanelFrame();
    MarkEngineMade("engine");
    StandIn::ClearConsole();
    Lua(R"LUA(
marked:Remove()
for _, c in ipairs{
    {"a script panel", holder, "holder"},
    {"a dead handle", gone, "none"},
    {"an engine-made panel", engine, "none"},
    {"a panel marked for deletion", marked, "none"},
  } do
  local p = vgui.Create("Panel", c[2], "made")
  same(c[1], parentName(p), c[3])
  same(c[1] .. " still made", p:IsValid(), true)
end
local p = vgui.Create("Panel", 5)
same("a number as parent still makes the panel", p:IsValid(), true)
for _, c in ipairs{{"named", "named"}, {nil, "Panel"}, {5, "Panel"}, {{}, "Panel"}} do
  same("name " .. tostring(c[1]), vgui.Create("Panel", holder, c[1]):GetName(), c[2])
end
)LUA");
    EXPECT_EQ(Eval("fails()"), "");
    std::string console = ConsoleText();
    // These errors are printed and not raised, so the script goes on to the next row and the panel
    // is made anyway. A number is not turned into a name: the panel is called Panel.
    EXPECT_EQ(Count(console, "bad argument #2 to 'Create' (Panel expected, got number)"), 1u) << console;
    EXPECT_EQ(Count(console, "bad argument #3 to 'Create' (string expected, got number)"), 1u) << console;
    EXPECT_EQ(Count(console, "bad argument #3 to 'Create' (string expected, got table)"), 1u) << console;
    // The total also covers the rows above. One number as parent and two bad names make three, so
    // dead, engine-made and marked parents are turned down without a report.
    EXPECT_EQ(Count(console, "bad argument"), 3u) << "nil is no bad argument\n" << console;
}

TEST_F(VguiLibraryTest, APanelLeftWithoutAParentLivesUntilScriptsOrTheShutdownRemoveIt)
{
    Lua("listed = vgui.Create('Panel', nil, 'listed') gone = vgui.Create('Panel', nil, 'gone') gone:Remove()");
    Attach("listed");
    // After this frame the handle gone is dead, so passing it as the parent below leaves the new
    // panel with none.
    PanelFrame();
    Lua("orphan = vgui.Create('Panel', gone, 'orphan')");
    PanelFrame(3);
    EXPECT_EQ(Eval("tostring(orphan:IsValid())"), "true");
    // No parent means no result at all, not a nil, which is why the results are counted.
    EXPECT_EQ(Eval("select('#', orphan:GetParent())"), "0");
    EXPECT_EQ(Eval("#vgui.GetAll() .. tostring(vgui.GetAll()[1] == listed)"), "1true")
        << "a panel without a parent is not listed";
    // Remove alone only marks the panel. The lookup by name comes up empty after the frame that
    // follows.
    Lua("orphan:Remove()");
    PanelFrame();
    EXPECT_EQ(host->engine.vgui.FindByName("orphan").size(), 0u);
}

TEST_F(VguiLibraryTest, GetAllListsScriptPanelsUnderTheRootParentsFirst)
{
    Lua(R"LUA(
a = vgui.Create("Panel", nil, "a")
a1 = vgui.Create("Panel", a, "a1")
a11 = vgui.Create("Panel", a1, "a11")
engine = vgui.Create("Panel", a, "engine")
under = vgui.Create("Panel", engine, "under")
a2 = vgui.Create("Panel", a, "a2")
b = vgui.Create("Panel", nil, "b")
gone = vgui.Create("Panel", nil, "gone") gone:Remove()
function names() local t = {} for i, p in ipairs(vgui.GetAll()) do t[i] = p:GetName() end return table.concat(t, ",") end
)LUA");
    // Marked engine-made after its child was created, since an engine-made panel is not accepted
    // as a parent by vgui.Create.
    MarkEngineMade("engine");
    PanelFrame();
    Lua("loose = vgui.Create('Panel', gone, 'loose')");
    Attach("a");
    Attach("b");
    auto* foreign = new StandIn::ForeignPanel(host->engine.vgui, "foreign");
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), Node("a1")));
    Lua("inside = vgui.Create('Panel', nil, 'inside')");
    // Puts a script panel below a foreign one, to show that the walk goes on through panels it
    // does not list.
    ASSERT_TRUE(host->engine.panels.SetParent(Node("inside"), foreign->GetVPanel()));
    // Each panel is followed by everything below it before its next sibling. Under a1 come a11 and
    // then inside, reached through foreign; under a follows under, reached through engine, and
    // then a2. The panels engine and foreign are passed over, and loose is missing because it has
    // no parent.
    EXPECT_EQ(Eval("names()"), "a,a1,a11,inside,under,a2,b");
    EXPECT_EQ(Eval("#vgui.GetAll() == select('#', unpack(vgui.GetAll()))"), "true");
    // Taken out of the tree before the delete, so that a1 is not left with a child that no longer
    // exists.
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), 0));
    delete foreign;
}

TEST_F(VguiLibraryTest, FocusAndHoverLookupsReturnNothingForNoPanelOrAForeignOne)
{
    Lua(R"LUA(
outer = vgui.Create("Panel", nil, "outer") outer:SetSize(200, 200)
inner = vgui.Create("Panel", outer, "inner") inner:SetPos(10, 10) inner:SetSize(50, 50)
gone = vgui.Create("Panel", nil, "gone") gone:Remove()
)LUA");
    Attach("outer");
    PanelFrame();
    EXPECT_EQ(Eval("select('#', vgui.GetKeyboardFocus())"), "0");
    EXPECT_EQ(Eval("select('#', vgui.GetHoveredPanel())"), "0");
    EXPECT_EQ(Eval("tostring(vgui.FocusedHasParent(outer))"), "false");
    Lua("inner:RequestFocus()");
    // Comparing with == checks that the lookup hands back the same panel to script, not merely one
    // with the same name.
    EXPECT_EQ(Eval("tostring(vgui.GetKeyboardFocus() == inner)"), "true");
    EXPECT_EQ(Eval("tostring(vgui.FocusedHasParent(outer))"), "true");
    EXPECT_EQ(Eval("tostring(vgui.FocusedHasParent(inner))"), "false") << "the focused panel is not its own parent";
    // The function has three kinds of answer: true or false for a live panel, no result for a dead
    // one, and an error for a value that is not a panel.
    EXPECT_EQ(Eval("select('#', vgui.FocusedHasParent(gone))"), "0");
    EXPECT_NE(Eval("select(2, pcall(vgui.FocusedHasParent, 5))").find("Panel expected"), std::string::npos);
    // The inner panel starts at 10,10 inside outer and is 50 units wide and high, so the point
    // 20,20 lies over both and the deeper one answers.
    Driver().InternalCursorMoved(20, 20);
    EXPECT_EQ(Eval("tostring(vgui.GetHoveredPanel() == inner)"), "true");
    // A panel of another module under the cursor and with the focus.
    auto* foreign = new StandIn::ForeignPanel(host->engine.vgui, "foreign");
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), host->engine.vgui.RootPanel()));
    // Placed far from outer, which is 200 by 200, so that no script panel is under the cursor when
    // it moves to 510,510.
    host->engine.panels.SetPos(foreign->GetVPanel(), 500, 500);
    host->engine.panelInput.RequestFocus(foreign->GetVPanel());
    Driver().InternalCursorMoved(510, 510);
    EXPECT_EQ(Eval("select('#', vgui.GetKeyboardFocus())"), "0");
    EXPECT_EQ(Eval("select('#', vgui.GetHoveredPanel())"), "0");
    // Here the answer is false and not nothing: a panel has the focus, but outer is not above it.
    EXPECT_EQ(Eval("tostring(vgui.FocusedHasParent(outer))"), "false");
    // The focus is given up before the delete, so the input side is not left pointing at a deleted
    // panel.
    host->engine.panelInput.RequestFocus(0);
    ASSERT_TRUE(host->engine.panels.SetParent(foreign->GetVPanel(), 0));
    delete foreign;
}

TEST_F(VguiLibraryTest, CursorVisibleFollowsTheSurface)
{
    host->engine.surface.cursorVisible = true;
    EXPECT_EQ(Eval("tostring(vgui.CursorVisible())"), "true");
    host->engine.surface.cursorVisible = false;
    EXPECT_EQ(Eval("tostring(vgui.CursorVisible())"), "false");
    EXPECT_EQ(Eval("tostring(vgui.IsHoveringWorld())"), "false");
}

TEST_F(VguiLibraryTest, SetClipboardTextReadsUtf8InAnyLocaleAndIgnoresTextsOfAMegabyte)
{
    auto& system = host->engine.system;
    struct Case
    {
        const char* script;
        std::wstring wide;
    };
    // The escapes are Lua's decimal ones: \195\169 are the bytes C3 A9, which make U+00E9. In bad
    // input each byte that can't be used becomes one U+FFFD, so the two bytes \192\175 give two
    // and the three bytes of the surrogate give three. Text ends at the first zero byte, and a
    // number is taken as its text.
    const Case cases[] = {
        {"'plain'", L"plain"},
        {"'h\\195\\169llo \\226\\152\\131 \\240\\157\\132\\158'", L"h\u00e9llo \u2603 \U0001D11E"},
        {"'a\\255b\\192\\175c'", L"a\uFFFDb\uFFFD\uFFFDc"},         // a stray byte, an overlong form
        {"'\\237\\160\\128'", L"\uFFFD\uFFFD\uFFFD"},                // a surrogate
        {"'cut \\226\\152'", L"cut \uFFFD\uFFFD"},                   // a sequence cut short
        {"'ab\\0cd'", L"ab"},
        {"''", L""},
        {"12", L"12"},
    };
    for (const char* locale : {"C", "C.UTF-8"})
    {
        // C library conversions from bytes to wide characters depend on the locale. Running the
        // same rows under two locales shows that the result does not.
        std::setlocale(LC_ALL, locale);
        for (const Case& c : cases)
        {
            // The marker shows that the clipboard was really written, which matters for the row
            // that expects an empty text.
            system.clipboardWide = L"unchanged";
            Lua(std::string("SetClipboardText(") + c.script + ")");
            EXPECT_TRUE(system.clipboardWide == c.wide) << locale << " " << c.script;
        }
    }
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_ALL, "C");
    int sets = system.clipboardSets;
    // The longest text that gets through. A megabyte is 1048576 bytes: this text and a terminating
    // zero take 1048575, while one more character reaches the full megabyte and is ignored.
    Lua("SetClipboardText(string.rep('x', 1048574))");
    EXPECT_EQ(system.clipboardSets, sets + 1);
    EXPECT_EQ(system.clipboardWide.size(), 1048574u);
    Lua("SetClipboardText(string.rep('y', 1048575)) SetClipboardText(string.rep('y', 3000000))");
    EXPECT_EQ(system.clipboardSets, sets + 1) << "a megabyte or more is ignored";
    EXPECT_NE(Eval("select(2, pcall(SetClipboardText, {}))").find("string expected"), std::string::npos);
}
