// The stand-in game-UI module: answers "GameUI011" through its exported
// CreateInterface and records what it is asked in the shared call log. The
// main menu it is given is shown under the engine's game-UI root panel (the
// engine's interfaces come through the stand-in runtime); the loading
// background is only recorded (it is a popup of its own).
// With FOYER_GAMEUI_NO_INTERFACE set (to anything but "0") it answers nothing.
#include <cstdlib>
#include <cstring>

#include "GameUI/IGameUI.h"
#include "engine/ienginevgui.h"
#include "standin/Tier0Control.h"
#include "tier1/interface.h"
#include "vgui/IPanel.h"
#include "vgui/IVGui.h"

namespace
{
class CGameUIStandIn final : public IGameUI
{
public:
    void SetMainMenuOverride(vgui::VPANEL panel) override
    {
        StandIn::LogCallf("gameui.SetMainMenuOverride(%lu)", static_cast<unsigned long>(panel));
        Engine engine;
        if (!engine.ok)
        {
            m_MainMenu = panel;
            return;
        }
        // The menu shown before goes out of the game-UI root when it is still there.
        vgui::VPANEL root = engine.roots->GetRootPanel(PANEL_GAMEUIDLL);
        if (vgui::VPANEL old = engine.vgui->HandleToPanel(m_hMainMenu); old && old != panel &&
                                                                          engine.panels->GetParent(old) == root)
            engine.panels->SetParent(old, 0);
        m_MainMenu = panel;
        m_hMainMenu = engine.vgui->PanelToHandle(panel);
        if (panel && root)
            engine.panels->SetParent(panel, root);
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
    // The engine's panel interfaces, when an engine exists.
    struct Engine
    {
        Engine()
        {
            StandIn::EngineFactoryFn factory = StandIn::EngineFactory();
            if (!factory)
                return;
            vgui = static_cast<vgui::IVGui*>(factory(VGUI_IVGUI_INTERFACE_VERSION, nullptr));
            panels = static_cast<vgui::IPanel*>(factory(VGUI_PANEL_INTERFACE_VERSION, nullptr));
            roots = static_cast<IEngineVGui*>(factory(VENGINE_VGUI_VERSION, nullptr));
            ok = vgui && panels && roots;
        }
        vgui::IVGui* vgui = nullptr;
        vgui::IPanel* panels = nullptr;
        IEngineVGui* roots = nullptr;
        bool ok = false;
    };

    vgui::VPANEL m_MainMenu = 0;
    vgui::HPanel m_hMainMenu = vgui::INVALID_PANEL;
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
