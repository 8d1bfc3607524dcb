// The separately loaded game-UI module, "GameUI011".
#pragma once

#include "vgui/VGUI.h"

#define GAMEUI_INTERFACE_VERSION "GameUI011"

class IGameUI
{
public:
    // The panel shown as the main menu (0 removes it).
    virtual void SetMainMenuOverride(vgui::VPANEL panel) = 0;
    // The panel shown behind the loading screen (0 removes it).
    virtual void SetLoadingBackgroundDialog(vgui::VPANEL panel) = 0;
    // Runs a main-menu command ("OpenOptionsDialog", "Disconnect", ...).
    virtual void SendMainMenuCommand(const char* command) = 0;
    virtual bool IsMainMenuVisible() = 0;

protected:
    ~IGameUI() = default;
};
