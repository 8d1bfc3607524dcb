// The script editable panel: modality with the panel it takes over from, and
// the input a modal panel takes away from the rest.
#include "PanelFixture.h"

#include <functional>

#include "standin/PanelWorld.h"
#include "standin/Tier0Control.h"

// These tests follow the application-modal state through DoModal and Remove, and the mouse input
// that a modal panel keeps from panels outside it. Script code changes the state, and Modal reads
// it from the engine's input side, so the checks do not depend on what the script methods report.
// Removal comes in two stages: Remove hands the state on at once, and the next frame deletes the
// panel. DoModal has conditions of its own, so the tests first make their panels popups and keep
// the cursor visible.
class EditablePanelTest : public PanelTest
{
protected:
    // The name of the application-modal panel, "none" when there is none.
    std::string Modal()
    {
        vgui::VPANEL modal = host->engine.panelInput.GetAppModalSurface();
        return modal ? host->engine.panels.GetName(modal) : "none";
    }
};

TEST_F(EditablePanelTest, RemovingAModalPanelGivesTheModalStateBackToTheOneBeforeWhileItLives)
{
    // Each row: a step (Lua code, or a frame when empty) and the modal panel after it.
    struct Step
    {
        const char* code;
        const char* modal;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // The last case shows how the panel to return to is remembered. The second DoModal on e1 saves
    // the panel that is modal then, which is e1 itself, so e0 is forgotten. Remove gives the state
    // back to e1, which still exists until the frame, and after the frame nothing is modal
    // although e0 lives.
    const Case cases[] = {
        {"one after the other",
         {{"e1:DoModal()", "e1"}, {"e2:DoModal()", "e2"}, {"e2:Remove()", "e1"}, {"", "e1"}, {"e1:Remove()", "none"},
          {"", "none"}}},
        {"the one before was removed first",
         {{"e1:DoModal()", "e1"}, {"e2:DoModal()", "e2"}, {"e1:Remove()", "e2"}, {"", "e2"}, {"e2:Remove()", "none"},
          {"", "none"}}},
        {"a panel that is not modal leaves the state alone",
         {{"e1:DoModal()", "e1"}, {"e2:Remove()", "e1"}, {"", "e1"}}},
        {"made modal twice it saves itself",
         {{"e0:DoModal()", "e0"}, {"e1:DoModal()", "e1"}, {"e1:DoModal()", "e1"}, {"e1:Remove()", "e1"},
          {"", "none"}}},
    };
    for (const Case& c : cases)
    {
        // The globals are replaced by new panels in each case, and MakePopup is needed because
        // DoModal refuses a panel that is no popup.
        Lua("for _, n in ipairs{'e0', 'e1', 'e2'} do _G[n] = vgui.Create('EditablePanel', nil, n) _G[n]:MakePopup() end");
        for (const Step& step : c.steps)
        {
            if (step.code[0])
                Lua(step.code);
            else
                PanelFrame();
            EXPECT_EQ(Modal(), step.modal) << c.what << " after '" << step.code << "'";
        }
        // Some of these handles are already dead after the steps; Remove on a dead handle does
        // nothing, so the loop needs no check.
        Lua("for _, n in ipairs{'e0', 'e1', 'e2'} do _G[n]:Remove() end");
        PanelFrame();
        // Clears the state that a case may leave, so the next one starts with no modal panel.
        host->engine.panelInput.ReleaseAppModalSurface();
    }
}

TEST_F(EditablePanelTest, DoModalNeedsAVisibleCursorAPopupAndAnEditablePanel)
{
    // The plain panel is a popup from the start, so its refusal further down can come only from
    // its class and not from a missing popup.
    Lua("e = vgui.Create('EditablePanel', nil, 'e') plain = vgui.Create('Panel', nil, 'plain') plain:MakePopup()");
    StandIn::ClearConsole();
    Lua("e:DoModal()");
    EXPECT_EQ(Modal(), "none");
    EXPECT_EQ(Eval("tostring(e:IsModal())"), "false");
    EXPECT_NE(ConsoleText().find("Disallowing DoModal on panel LuaEditablePanel/e, its not a popup!"), std::string::npos)
        << ConsoleText();
    Lua("e:MakePopup()");
    // With the popup condition now met, the hidden cursor is the one thing left that can refuse
    // the call.
    host->engine.surface.cursorVisible = false;
    Lua("e:DoModal()");
    EXPECT_EQ(Modal(), "none") << "the cursor is hidden";
    host->engine.surface.cursorVisible = true;
    Lua("plain:DoModal()");
    EXPECT_EQ(Modal(), "none") << "a plain panel has no modal state of its own";
    // The same call succeeds once all conditions hold, so the refusals above left nothing behind
    // that blocks it.
    Lua("e:DoModal()");
    EXPECT_EQ(Modal(), "e");
    EXPECT_EQ(Eval("tostring(e:IsModal()) .. tostring(plain:IsModal())"), "truefalse");
}

TEST_F(EditablePanelTest, AModalPanelTakesTheInputOfEveryPanelOutsideIt)
{
    // The button sits in the dialog's top left corner, so the point 10,10 hits it, while 310,310
    // lies in the outside panel, which covers 300 to 350 both ways.
    Lua(R"LUA(
outside = vgui.Create("Panel", nil, "outside") outside:SetPos(300, 300) outside:SetSize(50, 50)
outside.OnMousePressed = function() rec("outside") end
dialog = vgui.Create("EditablePanel", nil, "dialog") dialog:MakePopup() dialog:SetSize(100, 100)
button = vgui.Create("Panel", dialog, "button") button:SetSize(40, 40)
button.OnMousePressed = function() rec("inside") end
dialog:DoModal()
)LUA");
    // Without a place under the root the outside panel would get no input at all, and its silence
    // would prove nothing about the dialog.
    Attach("outside");
    Driver().InternalCursorMoved(310, 310);
    Driver().InternalMousePressed(107);
    Driver().InternalMouseReleased(107);
    Driver().InternalCursorMoved(10, 10);
    Driver().InternalMousePressed(107);
    Driver().InternalMouseReleased(107);
    // Both points were clicked, yet one event was recorded: the first click was swallowed, not
    // delayed.
    EXPECT_EQ(Eval("dump()"), "inside");
    // Once the dialog goes, the panel outside takes input again.
    Lua("dialog:Remove()");
    // The frame deletes the dialog, so the next press meets a tree without it.
    PanelFrame();
    Driver().InternalCursorMoved(310, 310);
    Driver().InternalMousePressed(107);
    EXPECT_EQ(Eval("dump()"), "inside | outside");
}
