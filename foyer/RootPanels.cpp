// The menu's root panels: the menu base panel (the main menu and the default
// parent of script panels), the overlay popup whose think drives the module
// every frame and whose paint measures the frame time, and the loading-screen
// panel that adopts a panel of the scripts.
#include "foyer/RootPanels.h"

#include "GameUI/IGameUI.h"
#include "engine/ienginevgui.h"
#include "foyer/Foyer.h"
#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/ILuaObject.h"
#include "lua/ILuaStateService.h"
#include "lualibs/Surface.h"
#include "materialsystem/imaterialsystem.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/KeyValues.h"
#include "tier2/tier2.h"
#include "vgui/IPanel.h"
#include "vgui/IScheme.h"
#include "vgui/ISurface.h"
#include "vgui/IVGui.h"
#include "vgui/PanelScript.h"
#include "vgui_controls/Controls.h"
#include "vgui_controls/EditablePanel.h"
#include "vgui_controls/Panel.h"

float g_MenuFrameTime = 0.0f;
// The engine clock at the previous overlay paint, kept in double: a float
// clock steps in milliseconds once the game has run for a day.
double g_LastOverlayPaintTime = 0.0;

namespace
{
vgui::HPanel g_hMenuBasePanel = vgui::INVALID_PANEL;
vgui::HPanel g_hOverlayPanel = vgui::INVALID_PANEL;
vgui::HPanel g_hLoadingPanel = vgui::INVALID_PANEL;

vgui::Panel* Resolve(vgui::HPanel handle)
{
    if (!vgui::ivgui() || !vgui::ipanel())
        return nullptr;
    vgui::VPANEL panel = vgui::ivgui()->HandleToPanel(handle);
    return panel ? vgui::ipanel()->GetPanel(panel, vgui::GetControlsModuleName()) : nullptr;
}

vgui::HPanel HandleOf(vgui::Panel* panel)
{
    return panel ? vgui::ivgui()->PanelToHandle(panel->GetVPanel()) : vgui::INVALID_PANEL;
}

void FitToScreen(vgui::Panel* panel)
{
    int wide, tall;
    vgui::surface()->GetScreenSize(wide, tall);
    panel->SetPos(0, 0);
    panel->SetSize(wide, tall);
}

// The render context for one paint, its reference held until the end.
struct RenderContextScope
{
    RenderContextScope() : context(g_pMaterialSystem ? g_pMaterialSystem->GetRenderContext() : nullptr) {}
    ~RenderContextScope()
    {
        if (context)
            context->Release();
    }
    IRenderContext* context;
};

// Handles made by one runtime, given back to it at the end of the scope.
struct RuntimeObject
{
    explicit RuntimeObject(ILuaRuntime* lua) : runtime(lua), object(lua->CreateObject()) {}
    ~RuntimeObject() { runtime->DestroyObject(object); }
    ILuaRuntime* runtime;
    ILuaObject* object;
};

// Clears depth and stencil (not colour) before a root panel draws.
void ClearDepthAndStencil()
{
    RenderContextScope render;
    if (render.context)
        render.context->ClearBuffers(false, true, true);
}

// hook.Run(name) in the game's client state, when it has one.
void RunClientOverlayHook(const char* name)
{
    ILuaRuntime* client = GetLuaStateService()->GetLuaState(LuaRealm_Client);
    if (!client || client == g_pMenuLua)
        return;
    ILuaObject* global = client->GlobalTable();
    if (!global)
        return;
    RuntimeObject hook(client);
    RuntimeObject run(client);
    global->GetMember("hook", hook.object);
    if (!hook.object->IsTable())
        return;
    hook.object->GetMember("Run", run.object);
    if (!run.object->IsFunction())
        return;
    run.object->Push();
    client->PushString(name);
    client->Call(1, 0);
}

// hook.Run(name) in the menu state, when hook.Run is there.
void RunMenuOverlayHook(const char* name)
{
    if (!g_pMenuLua || !PushHookFunction(g_pMenuLua, "Run"))
        return;
    g_pMenuLua->PushString(name);
    g_pMenuLua->Call(1, 0);
}

// ---- the three panels --------------------------------------------------------------------------

class CMenuScreenPanel final : public vgui::EditablePanel
{
    DECLARE_PANEL_CLASS(CMenuScreenPanel, vgui::EditablePanel);

public:
    CMenuScreenPanel() : EditablePanel(nullptr, "MenuBasePanel") {}

    void OnScreenSizeChanged(int oldWide, int oldTall) override
    {
        FitToScreen(this);
        ReapplyLuaFonts();
        EditablePanel::OnScreenSizeChanged(oldWide, oldTall);
        SetProportional(false);
        SetKeyBoardInputEnabled(true);
        SetMouseInputEnabled(true);
    }
};

class COverlayPanel final : public vgui::Panel
{
    DECLARE_PANEL_CLASS(COverlayPanel, vgui::Panel);

public:
    COverlayPanel() : Panel(nullptr, "OverlayPopupPanel") {}

    // Once per frame: the module's frame.
    void OnThink() override
    {
        if (IsMarkedForDeletion())
            return;
        vgui::surface()->MovePanelToTop(GetVPanel());
        g_Foyer.Think();
    }

    void Paint() override
    {
        if (IsMarkedForDeletion())
            return;
        ClearDepthAndStencil();

        // Seconds since the last paint, 0..0.1; the difference is taken in
        // double and only the result is narrowed.
        const double now = Plat_FloatTime();
        float dt = float(now - g_LastOverlayPaintTime);
        if (!(dt > 0.0f))
            dt = 0.0f;
        else if (dt > 0.1f)
            dt = 0.1f;
        g_MenuFrameTime = dt;
        g_LastOverlayPaintTime = now;

        vgui::Panel::PaintDrawOnTopList();
        RunClientOverlayHook("DrawOverlay");
        RunMenuOverlayHook("DrawOverlay");
        RunMenuOverlayHook("CaptureVideo");
    }

    void OnScreenSizeChanged(int, int) override { FitToScreen(this); }
};

class CKvodLoadingPanel final : public vgui::EditablePanel
{
    DECLARE_PANEL_CLASS(CKvodLoadingPanel, vgui::EditablePanel);

public:
    CKvodLoadingPanel() : EditablePanel(nullptr, "LoadingScreenBasePanel") {}

    void Paint() override
    {
        if (IsMarkedForDeletion())
            return;
        ClearDepthAndStencil();
        int wide, tall;
        vgui::surface()->GetScreenSize(wide, tall);
        vgui::surface()->DrawSetColor(80, 80, 80, 255);
        vgui::surface()->DrawFilledRect(0, 0, wide, tall);
    }

    void OnScreenSizeChanged(int, int) override { FitToScreen(this); }

    void OnActivate() override { PostToFirstChild("activate"); }
    void OnDeactivate() override { PostToFirstChild("deactivate"); }

private:
    void PostToFirstChild(const char* name)
    {
        if (GetChildCount() < 1)
            return;
        // The first child may belong to another module: posted to its node.
        if (vgui::VPANEL child = vgui::ipanel()->GetChild(GetVPanel(), 0))
            PostMessage(child, new KeyValues(name), 0.0f);
    }
};

bool IsRootPanel(vgui::Panel* panel)
{
    return panel == Resolve(g_hMenuBasePanel) || panel == Resolve(g_hOverlayPanel) ||
           panel == Resolve(g_hLoadingPanel);
}

// Calls the script global GetLoadPanel and gives the panel it returns to the
// loading panel. Only panels the scripts made are adopted: a root panel (the
// overlay drives every frame) never is.
void AdoptScriptLoadPanel(vgui::Panel* loading)
{
    ILuaRuntime* lua = g_pMenuLua;
    ILuaObject* global = lua->GlobalTable();
    RuntimeObject function(lua);
    global->GetMember("GetLoadPanel", function.object);
    if (!function.object->IsFunction())
        return;
    RuntimeObject result(lua);
    function.object->Push();
    if (!lua->CallForObject(0, result.object) || result.object->GetType() != LuaType_Panel)
        return;
    result.object->Push();
    vgui::Panel* panel = PanelArg(lua, -1);
    lua->Pop();
    // The global goes whatever the panel: a state adopts at most one.
    global->SetMemberNil("GetLoadPanel");
    // The call may have removed the loading panel itself.
    if (!panel || !panel->CreatedByLua || IsRootPanel(panel) || loading != Resolve(g_hLoadingPanel))
        return;
    panel->InvalidateLayout(false, true);
    panel->SetParent(loading);
}
} // namespace

// ---- building and taking down ------------------------------------------------------------------------

void CreateMenuPanels()
{
    DestroyMenuPanels();

    auto* menu = new CMenuScreenPanel();
    vgui::HScheme scheme = vgui::scheme()->LoadSchemeFromFileEx(GetEngineVGui()->GetRootPanel(PANEL_CLIENTDLL),
                                                                "resource/ClientScheme.res", "ClientScheme");
    menu->SetScheme(scheme);
    FitToScreen(menu);

    auto* overlay = new COverlayPanel();
    FitToScreen(overlay);
    g_hOverlayPanel = HandleOf(overlay);
    overlay->SetParent(vgui::surface()->GetEmbeddedPanel());
    overlay->MakePopup(true, false);
    overlay->SetKeyBoardInputEnabled(false);
    overlay->SetMouseInputEnabled(false);

    g_pGameUI->SetMainMenuOverride(menu->GetVPanel());
    menu->SetProportional(false);
    menu->SetKeyBoardInputEnabled(true);
    menu->SetMouseInputEnabled(true);
    menu->MoveToFront();
    g_hMenuBasePanel = HandleOf(menu);
}

void DestroyMenuPanels()
{
    g_pGameUI->SetMainMenuOverride(0);
    if (vgui::Panel* menu = Resolve(g_hMenuBasePanel))
    {
        menu->SetParent(static_cast<vgui::Panel*>(nullptr));
        delete menu;
    }
    g_hMenuBasePanel = vgui::INVALID_PANEL;
    if (vgui::Panel* overlay = Resolve(g_hOverlayPanel))
    {
        overlay->SetParent(static_cast<vgui::Panel*>(nullptr));
        overlay->MarkForDeletion();
    }
    g_hOverlayPanel = vgui::INVALID_PANEL;
}

void CreateLoadingPanel()
{
    DestroyLoadingPanel();
    if (!g_pMenuLua || !g_pMenuLua->GlobalTable())
        return;

    auto* loading = new CKvodLoadingPanel();
    FitToScreen(loading);
    g_hLoadingPanel = HandleOf(loading);
    loading->SetVisible(false);
    loading->MakePopup(false, false);
    g_pGameUI->SetLoadingBackgroundDialog(loading->GetVPanel());

    AdoptScriptLoadPanel(loading);
}

void DestroyLoadingPanel()
{
    g_pGameUI->SetLoadingBackgroundDialog(0);
    if (vgui::Panel* loading = Resolve(g_hLoadingPanel))
    {
        loading->SetParent(static_cast<vgui::Panel*>(nullptr));
        delete loading;
    }
    g_hLoadingPanel = vgui::INVALID_PANEL;
}

vgui::Panel* GetMenuBasePanel()
{
    vgui::Panel* panel = Resolve(g_hMenuBasePanel);
    if (!panel)
        Warning("Trying to create VGUI too early!\n");
    return panel;
}

vgui::Panel* GetOverlayPopupPanel()
{
    return Resolve(g_hOverlayPanel);
}
