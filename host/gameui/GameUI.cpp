// The stand-in game-UI module: answers "GameUI011" through its exported
// CreateInterface and records what it is asked in the shared call log.
// With FOYER_GAMEUI_NO_INTERFACE set (to anything but "0") it answers nothing.
#include <cstdlib>
#include <cstring>

#include "GameUI/IGameUI.h"
#include "standin/Tier0Control.h"
#include "tier1/interface.h"

namespace
{
class CGameUIStandIn final : public IGameUI
{
public:
    void SetMainMenuOverride(vgui::VPANEL panel) override
    {
        m_MainMenu = panel;
        StandIn::LogCallf("gameui.SetMainMenuOverride(%lu)", static_cast<unsigned long>(panel));
    }
    void SetLoadingBackgroundDialog(vgui::VPANEL panel) override
    {
        m_LoadingBackground = panel;
        StandIn::LogCallf("gameui.SetLoadingBackgroundDialog(%lu)", static_cast<unsigned long>(panel));
    }
    void SendMainMenuCommand(const char* command) override
    {
        StandIn::LogCallf("gameui.SendMainMenuCommand(%s)", command ? command : "null");
    }
    bool IsMainMenuVisible() override { return m_MainMenu != 0; }

private:
    vgui::VPANEL m_MainMenu = 0;
    vgui::VPANEL m_LoadingBackground = 0;
};

CGameUIStandIn g_GameUI;

void* CreateGameUI()
{
    const char* absent = getenv("FOYER_GAMEUI_NO_INTERFACE");
    if (absent && *absent && strcmp(absent, "0") != 0)
        return nullptr;
    return static_cast<IGameUI*>(&g_GameUI);
}
} // namespace

EXPOSE_INTERFACE_FN(CreateGameUI, GAMEUI_INTERFACE_VERSION);
