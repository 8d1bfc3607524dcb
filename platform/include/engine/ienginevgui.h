// The engine's panel roots, "VEngineVGui001".
#pragma once

#include "vgui/VGUI.h"

// Abstract interface that looks up a root panel by number and reports on the game UI and console.
// The enumerators count up from 0, so inserting one shifts the numbers after it.
#define VENGINE_VGUI_VERSION "VEngineVGui001"

enum VGuiPanel_t
{
    PANEL_ROOT = 0,
    PANEL_GAMEUIDLL,
    PANEL_CLIENTDLL,
    PANEL_TOOLS,
    PANEL_INGAMESCREENS,
    PANEL_GAMEDLL,
    PANEL_CLIENTDLL_TOOLS,
};

class IEngineVGui
{
public:
    virtual vgui::VPANEL GetRootPanel(VGuiPanel_t type) = 0;
    virtual bool IsGameUIVisible() = 0;
    virtual bool IsConsoleVisible() = 0;
    virtual void ShowConsole() = 0;

protected:
    ~IEngineVGui() = default;
};

using VEngineVGui = IEngineVGui;
