// Scenario fixture for panels: a started menu, script panels found by name in
// the stand-in panel system, the frame pump and the input driver.
#pragma once

#include <string>

#include "MenuFixture.h"
#include "vgui/VGUI.h"

class PanelTest : public MenuTest
{
protected:
    void SetUp() override;

    // rec(...) appends its arguments to events; dump() joins them.
    void InstallRecorder();
    // The node of the (only) panel of that name; fails the test when absent.
    vgui::VPANEL Node(const std::string& name);
    // Parents the named panel to the root of the panel tree, so it thinks,
    // paints and takes input.
    void Attach(const std::string& name);
    // Makes the named script panel look like one the engine made (scripts
    // did not create it).
    void MarkEngineMade(const std::string& name);
    // One frame of the panel system.
    void PanelFrame(int count = 1);
    // Runs code; fails the test when it raised.
    void Lua(const std::string& code);
    std::string Eval(const std::string& expression) { return host->Eval(expression); }

    StandIn::InputInternal& Driver() { return host->engine.inputInternal; }
};
