// The stand-in panel system: handles, the tree, geometry notices, clip
// rectangles, messages, deferred deletion, the frame order and the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "standin/Engine.h"
#include "tier1/KeyValues.h"

namespace
{
// Drives the panel system with recording clients and checks which callbacks it makes and in what
// order. Each Recorder allocates its own panel node and writes the calls it notes to one journal,
// reached through this pointer, which the fixture sets before a test and clears after it. A test
// typically builds a tree with Make, clears the journal to drop the set-up notices, acts on the
// engine and compares the entries with an exact list. Recorders call back into the engine when
// destroyed, so they have to be gone before it is.
std::vector<std::string>* g_pJournal = nullptr;

// A client that writes what the panel system asks of it into one journal.
class Recorder final : public vgui::IClientPanel
{
public:
    Recorder(StandIn::VGui& vgui, const char* name) : m_VGui(vgui), m_Name(name)
    {
        // Done in the body, when m_Name is already built, so the panel system can ask for the name
        // from here on.
        m_VPanel = vgui.AllocPanel(this, "TEST");
    }
    // Gives the node back through m_VGui, whether the test deletes the recorder or the panel
    // system does through DeletePanel.
    ~Recorder() { m_VGui.FreePanel(m_VPanel); }

    vgui::VPANEL GetVPanel() override { return m_VPanel; }
    vgui::Panel* GetPanel() override { return nullptr; }
    const char* GetModuleName() override { return "TEST"; }
    const char* GetName() override { return m_Name.c_str(); }
    const char* GetClassName() override { return "Recorder"; }
    void Think() override
    {
        // Noted before the hook runs, so the entry stands ahead of anything the hook causes.
        Note("think");
        if (onThink)
            onThink();
    }
    void PerformApplySchemeSettings() override { Note("scheme"); }
    void PaintTraverse(bool, bool) override { Note("paint"); }
    void OnChildAdded(vgui::VPANEL) override { Note("child added"); }
    void OnSizeChanged(int wide, int tall) override { Note("size " + std::to_string(wide) + "x" + std::to_string(tall)); }
    void OnMessage(const KeyValues* params, vgui::VPANEL) override
    {
        // Builds one line from the message name and whichever of the listed keys are present, in
        // this fixed order and not the message's own. A "CursorMoved" with xpos 5 and ypos 5
        // becomes "CursorMoved xpos=5 ypos=5".
        std::string text = params->GetName();
        for (const char* key : {"code", "delta", "xpos", "ypos", "value"})
            if (params->FindKey(key))
                text += std::string(" ") + key + "=" + std::to_string(params->GetInt(key));
        Note(text);
    }
    bool IsWithin(int x, int y) override
    {
        int x0, y0, x1, y1;
        StandIn::PanelQueries(m_VGui).GetClipRect(m_VPanel, x0, y0, x1, y1);
        // The right and bottom edges are outside: a panel 50 wide at x 0 holds 49 but not 50. A
        // clip rectangle whose right edge lies left of its left edge holds no point.
        return x >= x0 && x < x1 && y >= y0 && y < y1;
    }
    bool RequestFocusPrev(vgui::VPANEL) override { return false; }
    bool RequestFocusNext(vgui::VPANEL) override { return false; }
    void InternalFocusChanged(bool) override {}
    void DeletePanel() override
    {
        // Has to come before the delete, because m_Name goes with the object. Deleting itself
        // requires that the recorder was made with new.
        Note("deleted");
        delete this;
    }
    bool IsAutoDeleteSet() override { return false; }

    std::function<void()> onThink;

private:
    void Note(const std::string& what)
    {
        if (g_pJournal)
            g_pJournal->push_back(m_Name + ": " + what);
    }

    StandIn::VGui& m_VGui;
    vgui::VPANEL m_VPanel = 0;
    std::string m_Name;
};

class PanelSystem : public ::testing::Test
{
protected:
    void SetUp() override { g_pJournal = &journal; }
    // Panels go first, while the engine and the journal still exist, since their deletion notes
    // entries. The pointer is cleared afterwards because the journal dies with the fixture.
    void TearDown() override
    {
        engine.vgui.DeleteRemainingPanels();
        g_pJournal = nullptr;
    }

    // Without a parent the panel hangs under the root. A Recorder parent notes "child added" here,
    // which is one reason tests clear the journal after building their tree. What a test does not
    // delete itself is left to TearDown.
    Recorder* Make(const char* name, Recorder* parent = nullptr)
    {
        auto* panel = new Recorder(engine.vgui, name);
        engine.panels.SetParent(panel->GetVPanel(), parent ? parent->GetVPanel() : engine.vgui.RootPanel());
        return panel;
    }

    TempDir dir;
    StandIn::Engine engine{dir.Path()};
    std::vector<std::string> journal;
};
} // namespace

TEST_F(PanelSystem, HandlesClearThemselvesWhenTheNodeGoes)
{
    Recorder* a = Make("a");
    vgui::HPanel handle = engine.vgui.PanelToHandle(a->GetVPanel());
    EXPECT_EQ(engine.vgui.HandleToPanel(handle), a->GetVPanel());
    delete a;
    EXPECT_EQ(engine.vgui.HandleToPanel(handle), 0u);
    // The slot is used again, but the old handle still names nothing.
    Recorder* b = Make("b");
    EXPECT_EQ(engine.vgui.HandleToPanel(handle), 0u);
    EXPECT_NE(engine.vgui.PanelToHandle(b->GetVPanel()), handle);
    // Null and the invalid handle map to each other in both directions.
    EXPECT_EQ(engine.vgui.PanelToHandle(0), vgui::INVALID_PANEL);
    EXPECT_EQ(engine.vgui.HandleToPanel(vgui::INVALID_PANEL), 0u);
}

TEST_F(PanelSystem, SetParentRefusesCyclesAndTellsTheNewParent)
{
    Recorder* a = Make("a");
    Recorder* b = Make("b", a);
    Recorder* c = Make("c", b);
    // The tree is root, a, b, c from the top down, so putting a under c would close a loop. The
    // next two calls try the same with a panel as its own parent and with the root below its own
    // child.
    EXPECT_FALSE(engine.panels.SetParent(a->GetVPanel(), c->GetVPanel()));
    EXPECT_FALSE(engine.panels.SetParent(a->GetVPanel(), a->GetVPanel()));
    EXPECT_FALSE(engine.panels.SetParent(engine.vgui.RootPanel(), a->GetVPanel()));
    // The refused calls have left a where it was.
    EXPECT_EQ(engine.panels.GetParent(a->GetVPanel()), engine.vgui.RootPanel());
    EXPECT_TRUE(engine.panels.HasParent(c->GetVPanel(), a->GetVPanel()));
    journal.clear();
    // c moves from b up to a. The old parent b gets no notice, and a gets one although c was
    // already below it.
    EXPECT_TRUE(engine.panels.SetParent(c->GetVPanel(), a->GetVPanel()));
    EXPECT_EQ(journal, (std::vector<std::string>{"a: child added"}));
    // A freed child leaves its parent's list.
    delete c;
    EXPECT_EQ(engine.panels.GetChildCount(a->GetVPanel()), 1);
}

TEST_F(PanelSystem, SizeChangesAreReportedAtOnceAndOnlyWhenTheSizeChanges)
{
    Recorder* a = Make("a");
    journal.clear();
    engine.panels.SetSize(a->GetVPanel(), 30, 40);
    engine.panels.SetSize(a->GetVPanel(), 30, 40);
    // Setting a minimum reports nothing by itself; it acts on the next SetSize. There 20x20
    // becomes 50x20: the width is raised to 50, while the height of 20 is already above the
    // minimum of 10.
    engine.panels.SetMinimumSize(a->GetVPanel(), 50, 10);
    engine.panels.SetSize(a->GetVPanel(), 20, 20);
    EXPECT_EQ(journal, (std::vector<std::string>{"a: size 30x40", "a: size 50x20"}));
}

TEST_F(PanelSystem, ChildrenAreKeptInZOrder)
{
    Recorder* parent = Make("parent");
    Recorder* a = Make("a", parent);
    Recorder* b = Make("b", parent);
    Recorder* c = Make("c", parent);
    // Joins the child names from index 0 upwards, which runs from the back to the front.
    auto order = [&] {
        std::string names;
        for (int i = 0; i < engine.panels.GetChildCount(parent->GetVPanel()); ++i)
            names += engine.panels.GetName(engine.panels.GetChild(parent->GetVPanel(), i));
        return names;
    };
    // With equal z positions the children stay in the order they were added.
    EXPECT_EQ(order(), "abc");
    engine.panels.SetZPos(a->GetVPanel(), 5);
    EXPECT_EQ(order(), "bca");
    // Moving to the front works among panels of equal z: b passes c but stays behind a, whose z is
    // 5.
    engine.panels.MoveToFront(b->GetVPanel());
    EXPECT_EQ(order(), "cba");
    engine.panels.MoveToBack(b->GetVPanel());
    EXPECT_EQ(order(), "bca");
    // A negative z puts c behind b, which still has the default position.
    engine.panels.SetZPos(c->GetVPanel(), -1);
    EXPECT_EQ(order(), "cba");
}

TEST_F(PanelSystem, ClipRectanglesAreCutByTheAncestorsAndTheScreen)
{
    Recorder* outer = Make("outer");
    engine.panels.SetPos(outer->GetVPanel(), 100, 100);
    engine.panels.SetSize(outer->GetVPanel(), 50, 50);
    Recorder* inner = Make("inner", outer);
    // On the screen inner starts at 100+40=140 and 100-10=90, and with its size of 30x30 ends at
    // 170 and 120. The parent spans 100 to 150 both ways, so the first case leaves 140,100 to
    // 150,120.
    engine.panels.SetPos(inner->GetVPanel(), 40, -10);
    engine.panels.SetSize(inner->GetVPanel(), 30, 30);
    struct Case
    {
        const char* what;
        std::function<void()> setup;
        int expected[4];
    };
    // The set-ups build on one another, so the order of the rows matters: inner is still a popup
    // in the third. There it starts at 1300,700, and the screen cuts its far corner to 1280,720,
    // so the right edge ends up left of the left one and nothing is visible. The override is
    // returned as given, without any cutting.
    const Case cases[] = {
        {"cut by the parent", [] {}, {140, 100, 150, 120}},
        {"a popup only by the screen", [&] { engine.panels.SetPopup(inner->GetVPanel(), true); }, {140, 90, 170, 120}},
        {"the screen", [&] { engine.panels.SetPos(inner->GetVPanel(), 1200, 600); }, {1300, 700, 1280, 720}},
        {"an override", [&] { engine.panels.SetClipRectOverride(inner->GetVPanel(), true, 1, 2, 3, 4); }, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.setup();
        int r[4];
        engine.panels.GetClipRect(inner->GetVPanel(), r[0], r[1], r[2], r[3]);
        EXPECT_EQ(std::vector<int>(r, r + 4), std::vector<int>(c.expected, c.expected + 4));
    }
}

TEST_F(PanelSystem, AFrameRunsItsStepsInTheirFixedOrder)
{
    Recorder* a = Make("a");
    Recorder* b = Make("b", a);
    // Hidden, b still gets its message, its scheme and its think, but no paint.
    engine.panels.SetVisible(b->GetVPanel(), false);
    Recorder* doomed = Make("doomed");
    // A fixed clock makes the delays exact: the message posted with 0.5 seconds falls due at
    // 1000+500=1500.
    engine.system.fixedMillis = 1000;
    engine.vgui.PostMessage(b->GetVPanel(), new KeyValues("Second", "value", 2), 0, 0.0f);
    engine.vgui.PostMessage(a->GetVPanel(), new KeyValues("Later", "value", 3), 0, 0.5f);
    engine.vgui.PostMessage(doomed->GetVPanel(), new KeyValues("First", "value", 1), 0, 0.0f);
    // Marking does not delete at once. Messages run before deletions in the frame, so doomed still
    // receives the one posted above.
    engine.vgui.MarkPanelForDeletion(doomed->GetVPanel());
    journal.clear();
    engine.vgui.RunFrame();
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "b: Second value=2", "doomed: First value=1",  // messages in post order
                           "doomed: deleted",                            // deletions
                           "a: scheme", "b: scheme",                     // schemes in tree order
                           "a: think", "b: think",                       // think, hidden panels too
                           "a: paint",                                   // paint from the top of the tree
                       }));
    journal.clear();
    // One millisecond short of the due time. The scheme step runs in this frame as well, so
    // without a due message it supplies the first entry.
    engine.system.fixedMillis = 1499;
    engine.vgui.RunFrame();
    EXPECT_EQ(journal.front(), "a: scheme") << "not due yet";
    journal.clear();
    engine.system.fixedMillis = 1500;
    engine.vgui.RunFrame();
    EXPECT_EQ(journal.front(), "a: Later value=3");
}

TEST_F(PanelSystem, TheThinkWalkSurvivesPanelsChangingTheTree)
{
    Recorder* a = Make("a");
    Recorder* b = Make("b");
    Recorder* c = Make("c");
    // a frees b and moves c under itself; a new panel is made.
    a->onThink = [&] {
        // a thinks first, so b is freed before its own turn. The hook would delete b again in a
        // second frame, so this test runs just one.
        delete b;
        engine.panels.SetParent(c->GetVPanel(), a->GetVPanel());
        Make("new");
    };
    journal.clear();
    engine.vgui.RunFrame();
    std::vector<std::string> thinks;
    for (const std::string& entry : journal)
        if (entry.find("think") != std::string::npos)
            thinks.push_back(entry);
    // b is gone, c thinks once although it moved during the walk, and the new panel does not think
    // in the walk that saw it made.
    EXPECT_EQ(thinks, (std::vector<std::string>{"a: think", "c: think"}));
}

TEST_F(PanelSystem, TheDriverSendsInputToTheTopmostPanelUnderTheCursor)
{
    Recorder* back = Make("back");
    engine.panels.SetSize(back->GetVPanel(), 100, 100);
    // Made after back, so it lies on top where the two overlap.
    Recorder* front = Make("front");
    engine.panels.SetSize(front->GetVPanel(), 50, 50);
    Recorder* deaf = Make("deaf", front);
    engine.panels.SetSize(deaf->GetVPanel(), 10, 10);
    // deaf covers the point 5,5 above front, but with its mouse input off the hit falls through to
    // front.
    engine.panels.SetMouseInputEnabled(deaf->GetVPanel(), false);
    journal.clear();
    engine.inputInternal.InternalCursorMoved(5, 5);
    engine.inputInternal.InternalMousePressed(107);
    // 70,70 is outside front's 50x50 and inside back's 100x100, so front is told of the exit
    // before back is told of the entry.
    engine.inputInternal.InternalCursorMoved(70, 70);
    engine.inputInternal.InternalMouseWheeled(-2);
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "front: CursorEntered", "front: CursorMoved xpos=5 ypos=5", "front: MousePressed code=107",
                           "front: CursorExited", "back: CursorEntered", "back: CursorMoved xpos=70 ypos=70",
                           "back: MouseWheeled delta=-2",
                       }));
    // The button counts as down until it is released, while the pressed edge lasts until the end
    // of the frame.
    EXPECT_TRUE(engine.panelInput.IsMouseDown(107));
    EXPECT_TRUE(engine.panelInput.WasMousePressed(107));
    engine.vgui.RunFrame();
    EXPECT_FALSE(engine.panelInput.WasMousePressed(107)) << "edges end with the frame";
    // The capture panel takes the mouse wherever the cursor is; keys go to the focus.
    engine.panelInput.SetMouseCapture(front->GetVPanel());
    // The cursor still lies over back, which also takes the focus here, so a release that reaches
    // front can only have come through the capture.
    engine.panelInput.RequestFocus(back->GetVPanel());
    journal.clear();
    engine.inputInternal.InternalMouseReleased(107);
    engine.inputInternal.InternalKeyCodePressed(30);
    EXPECT_EQ(journal, (std::vector<std::string>{"front: MouseReleased code=107", "back: KeyCodePressed code=30"}));
    // A freed focus panel takes nothing more.
    delete back;
    EXPECT_FALSE(engine.inputInternal.InternalKeyCodePressed(30));
}

TEST_F(PanelSystem, TheEngineRootsArePanelsOfTheTree)
{
    vgui::VPANEL root = engine.engineVGui.GetRootPanel(PANEL_ROOT);
    vgui::VPANEL gameUI = engine.engineVGui.GetRootPanel(PANEL_GAMEUIDLL);
    EXPECT_EQ(root, engine.surface.GetEmbeddedPanel());
    EXPECT_EQ(engine.panels.GetParent(gameUI), root);
    // Built by hand because Make accepts a Recorder as parent, and the engine's root is known here
    // just by its node.
    auto* menu = new Recorder(engine.vgui, "menu");
    ASSERT_TRUE(engine.panels.SetParent(menu->GetVPanel(), gameUI));
    journal.clear();
    engine.surface.SetScreenSize(1600, 900);
    engine.vgui.RunFrame();
    EXPECT_EQ(journal.front(), "menu: OnScreenSizeChanged") << "panels under the engine's roots are told";
    EXPECT_NE(std::find(journal.begin(), journal.end(), "menu: think"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "menu: paint"), journal.end()) << "painted in its place";
    // Input reaches the panels under an engine root; the root itself is never hit.
    EXPECT_EQ(engine.inputInternal.PanelAt(10, 10), menu->GetVPanel());
    // The point is inside the 1600x900 root but outside the menu, so no panel is found.
    EXPECT_EQ(engine.inputInternal.PanelAt(500, 500), 0u);
    int wide, tall;
    // The engine's own panel has followed the new screen size.
    engine.panels.GetSize(gameUI, wide, tall);
    EXPECT_EQ(wide, 1600);
    EXPECT_EQ(tall, 900);
}

TEST_F(PanelSystem, LocalisationTokensHaveStableIndices)
{
    // The leading # is not part of the stored name, and lookups ignore both it and the case, while
    // the name read back keeps the spelling it was added with.
    engine.localize.AddString("#Menu_Title", L"Title", nullptr);
    engine.localize.AddString("Menu_Quit", L"Quit", nullptr);
    vgui::StringIndex_t title = engine.localize.FindIndex("menu_title");
    ASSERT_NE(title, vgui::INVALID_LOCALIZE_STRING_INDEX);
    EXPECT_EQ(engine.localize.FindIndex("#MENU_TITLE"), title);
    EXPECT_STREQ(engine.localize.GetNameByIndex(title), "Menu_Title");
    // Differs from the first name in case alone, so it replaces that entry's text and adds no
    // second one.
    engine.localize.AddString("MENU_TITLE", L"New title", nullptr);
    EXPECT_EQ(engine.localize.FindIndex("Menu_Title"), title) << "replacing keeps the index";
    EXPECT_STREQ(engine.localize.GetValueByIndex(title), L"New title");
    EXPECT_EQ(engine.localize.FindIndex("Missing"), vgui::INVALID_LOCALIZE_STRING_INDEX);
    EXPECT_EQ(engine.localize.GetValueByIndex(vgui::INVALID_LOCALIZE_STRING_INDEX), nullptr);
    // An index beyond the two entries gives null, as the invalid index does for the value.
    EXPECT_EQ(engine.localize.GetNameByIndex(99), nullptr);
}
