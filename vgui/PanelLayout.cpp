// Geometry setters that mark the dock layout dirty, docking, and the layout
// pass around the script's PerformLayout.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "foyer/Globals.h"
#include "lua/LuaObject.h"
#include "tier1/convar.h"
#include "vgui/IPanel.h"
#include "vgui/IVGui.h"
#include "vgui/Docking.h"
#include "vgui/PanelScript.h"
#include "vgui_controls/Controls.h"

static ConVar vgui_visualizelayout("vgui_visualizelayout", "0", 0,
                                   "Draw red rectangles over panels that have their InvalidateLayout hooks called. "
                                   "Useful for determening excessive updates.");
static ConVar panel_test_title_safe("panel_test_title_safe", "0", 16384,
                                    "Test vgui panel positioning with title safe indentation");

namespace
{
// Handles of a panel's children, taken before anything runs a script.
std::vector<vgui::HPanel> ChildHandles(vgui::VPANEL panel)
{
    std::vector<vgui::HPanel> handles;
    if (!panel || !vgui::ipanel() || !vgui::ivgui())
        return handles;
    for (int i = 0, count = vgui::ipanel()->GetChildCount(panel); i < count; ++i)
        handles.push_back(vgui::ivgui()->PanelToHandle(vgui::ipanel()->GetChild(panel, i)));
    return handles;
}

// The array holds four values in the order left, top, right, bottom.
Docking::Edges Edges(const int* values)
{
    return {values[0], values[1], values[2], values[3]};
}

// Finds a child again after scripts may have run. Null means that it is gone or has moved to
// another parent, so the caller must not place it. The interfaces are not tested here because
// ChildHandles returns an empty list without them.
vgui::Panel* ResolveChild(vgui::HPanel handle, vgui::VPANEL parent)
{
    vgui::VPANEL child = vgui::ivgui()->HandleToPanel(handle);
    if (!child || vgui::ipanel()->GetParent(child) != parent)
        return nullptr;
    return vgui::ipanel()->GetPanel(child, vgui::GetControlsModuleName());
}
} // namespace

namespace vgui
{
// The early return does more than save work: docking calls these setters on every pass, and an
// unchanged value must not set DockDirty, or child and parent would dock each other again every
// frame.
void Panel::SetPos(int x, int y)
{
    int oldX, oldY;
    GetPos(oldX, oldY);
    if (oldX == x && oldY == y)
        return;
    if (m_VPanel && ipanel())
        ipanel()->SetPos(m_VPanel, x, y);
    DockDirty = true;
}

void Panel::SetSize(int wide, int tall)
{
    int oldWide, oldTall;
    GetSize(oldWide, oldTall);
    if (oldWide == wide && oldTall == tall)
        return;
    // The panel system reports the change (OnSizeChanged) before returning.
    if (m_VPanel && ipanel())
        ipanel()->SetSize(m_VPanel, wide, tall);
    DockDirty = true;
}

// Passes the current height along, since the panel system takes both sizes at once.
void Panel::SetWide(int wide)
{
    if (GetWide() == wide)
        return;
    if (m_VPanel && ipanel())
        ipanel()->SetSize(m_VPanel, wide, GetTall());
    DockDirty = true;
}

void Panel::SetTall(int tall)
{
    if (GetTall() == tall)
        return;
    if (m_VPanel && ipanel())
        ipanel()->SetSize(m_VPanel, GetWide(), tall);
    DockDirty = true;
}

void Panel::SetZPos(int z)
{
    if (GetZPos() == z)
        return;
    if (m_VPanel && ipanel())
        ipanel()->SetZPos(m_VPanel, z);
    DockDirty = true;
}

// Visibility marks the dock because hidden children take no room, so showing or hiding one shifts
// its docked siblings.
void Panel::SetVisible(bool state)
{
    if (IsVisible() == state)
        return;
    if (m_VPanel && ipanel())
        ipanel()->SetVisible(m_VPanel, state);
    DockDirty = true;
}

void Panel::SetMinimumSize(int wide, int tall)
{
    if (m_VPanel && ipanel())
        ipanel()->SetMinimumSize(m_VPanel, wide, tall);
    DockDirty = true;
}

void Panel::SetParentVPanel(VPANEL newParent)
{
    if (!m_VPanel || !ipanel())
        return;
    Panel* oldParent = GetParent();
    // Kept as a handle because the old parent may be gone by the time it is told of the loss.
    HPanel oldHandle = oldParent ? ivgui()->PanelToHandle(oldParent->GetVPanel()) : INVALID_PANEL;
    // A null parent, or a panel already marked for deletion, leads to a plain detach.
    if (newParent && !IsMarkedForDeletion())
    {
        // The panel system refuses the panel itself and its descendants.
        if (ipanel()->SetParent(m_VPanel, newParent))
            DockDirty = true;
    }
    else
    {
        ipanel()->SetParent(m_VPanel, 0);
    }
    if (GetVParent() && !IsPopup())
        EngineParentRules();
    ResolveNamedTarget();
    if (GetManualPaintActive() || !oldParent)
        return;
    // The new parent's child-added call may have removed the old parent.
    if (VPANEL old = ivgui()->HandleToPanel(oldHandle))
        if (Panel* panel = ipanel()->GetPanel(old, GetControlsModuleName()))
            panel->CallLuaChildRemoved(this);
}

void Panel::InvalidateParentDock()
{
    if (Panel* parent = GetParent())
        parent->InvalidateDock();
}

// The children are docked at once, while the script's PerformLayout is only marked and follows in
// a later pass.
void Panel::InvalidateDock()
{
    DockLayout();
    InvalidateLayout(false, false);
}

// Applies the docking arithmetic to the live children. In a parent 100 wide without padding, a
// LEFT child 30 wide takes x 0 to 30, and a FILL child then gets x = 30 and a width of 70,
// whichever of them comes first in the tree.
void Panel::DockLayout()
{
    int wide, tall;
    GetSize(wide, tall);
    Docking::FreeRect free = Docking::Start(wide, tall, Edges(DockPadding));
    // Handles first: a child's size notice runs scripts that may change the
    // tree; each child is found again before it is placed.
    std::vector<HPanel> children = ChildHandles(m_VPanel);
    // Edges first, in child order, then every filling child gets what is left.
    for (HPanel handle : children)
    {
        Panel* child = ResolveChild(handle, m_VPanel);
        if (!child || !child->IsVisible() || child->IsMarkedForDeletion() || !Docking::IsEdge(child->DockType))
            continue;
        // Type and margin are copied before the setters run: the room has to be consumed with the
        // values used for placing, even if a script changes or removes the child meanwhile.
        const uint8_t type = child->DockType;
        const Docking::Edges margin = Edges(child->DockMargin);
        Docking::Placement place = Docking::PlaceEdge(free, type, margin, child->GetWide(), child->GetTall());
        child->SetPos(place.x, place.y);
        if (place.setsTall)
            child->SetTall(place.tall);
        if (place.setsWide)
            child->SetWide(place.wide);
        // The child's notices may have removed it; its room is still taken.
        if (Panel* placed = ResolveChild(handle, m_VPanel))
            Docking::Consume(free, type, margin, placed->GetWide(), placed->GetTall());
        else
            Docking::Consume(free, type, margin, place.wide, place.tall);
    }
    // Visibility, deletion and type are tested again, as the notices of the edge children may have
    // changed them. The free rectangle is not consumed here, so several filling children overlap.
    for (HPanel handle : children)
    {
        Panel* child = ResolveChild(handle, m_VPanel);
        if (!child || !child->IsVisible() || child->IsMarkedForDeletion() || child->DockType != FILL)
            continue;
        Docking::Placement place = Docking::PlaceFill(free, Edges(child->DockMargin));
        child->SetPos(place.x, place.y);
        child->SetSize(place.wide, place.tall);
    }
}

void Panel::InvalidateLayout(bool layoutNow, bool reloadScheme)
{
    if (reloadScheme)
    {
        SetFlag(NEEDS_LAYOUT);
        SetFlag(NEEDS_SCHEME_UPDATE);
        // The children reload before this panel applies its own scheme. With layoutNow they also
        // finish their layout first.
        for (HPanel handle : ChildHandles(m_VPanel))
            if (Panel* child = ResolveChild(handle, m_VPanel))
                child->InvalidateLayout(layoutNow, true);
        PerformApplySchemeSettings();
    }
    else
    {
        SetFlag(NEEDS_LAYOUT);
    }
    // LayoutDepth counts script PerformLayout calls in progress. A script that asks for an
    // immediate layout from inside its own PerformLayout nests one deeper each time; at depth 21
    // the request is reported and not run, but NEEDS_LAYOUT stays set.
    if (LayoutDepth <= 20)
    {
        if (layoutNow)
        {
            LayoutPass();
            Repaint();
        }
    }
    else if (layoutNow && g_pMenuLua)
    {
        g_pMenuLua->ReportErrorFormatted(
            "Warning: Tried to InvalidateLayout( true ) from PANEL:PerformLayout over 20 times in a row. Breaking the loop.\n");
    }
}

void Panel::LayoutPass()
{
    SetFlag(IN_PERFORM_LAYOUT);
    // Cleared before any script runs, so an invalidation made during the pass survives it and
    // leads to another one. While a scheme update is pending the flag stays, which repeats the
    // pass later.
    if (!HasFlag(NEEDS_SCHEME_UPDATE))
        SetFlag(NEEDS_LAYOUT, false);
    if (vgui_visualizelayout.GetInt() != 0 && g_pMenuLua && g_pMenuLua->GlobalTable())
    {
        CLuaObject function;
        g_pMenuLua->GlobalTable()->GetMember("VisualizeLayout", &function);
        if (function.IsFunction())
        {
            function.Push();
            PushPanel(this);
            g_pMenuLua->Call(1, 0);
        }
    }
    // Docking comes before the script event, so PerformLayout finds the docked children in place
    // and can still move them.
    DockLayout();
    int wide, tall;
    // Read after docking, whose notices run scripts that may have resized this panel.
    GetSize(wide, tall);
    ++LayoutDepth;
    CallPanelEvent(this, PanelScriptEvent::PerformLayout, {wide, tall});
    --LayoutDepth;
    // The panel's own PerformLayout waits for the scheme, while the script event above has run
    // either way.
    if (!HasFlag(NEEDS_SCHEME_UPDATE))
        PerformLayout();
    SetFlag(IN_PERFORM_LAYOUT, false);
}
} // namespace vgui
