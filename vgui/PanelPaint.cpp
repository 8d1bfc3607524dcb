// The paint traversal with its alpha multiplier and script paint functions,
// the draw-on-top list and painting a panel once at a position.
#include <algorithm>
#include <climits>
#include <vector>

#include "foyer/PanelGates.h"
#include "lua/LuaObject.h"
#include "materialsystem/imaterialsystem.h"
#include "tier1/convar.h"
#include "tier2/tier2.h"
#include "tier3/tier3.h"
#include "vgui/IPanel.h"
#include "vgui/ISurface.h"
#include "vgui/IVGui.h"
#include "vgui/PanelAlpha.h"
#include "vgui/PanelScript.h"
#include "vgui_controls/Controls.h"

// Paints a panel and its children: PaintTraverse multiplies the panel's alpha into the surface's,
// runs the script or engine paint, walks the children, paints what lies over them and puts the
// alpha back. Two file-wide flags decide which panels get through: draw-on-top panels are skipped
// until PaintDrawOnTopList runs, and manually painted ones until PaintAt or SetManualPaintActive
// raises the other flag. PaintAt borrows the panel for one paint under the surface's embedded
// panel, then restores its place.
static ConVar vgui_luapaint("vgui_luapaint", "1", 0);

namespace
{
// Plain pointers, not owned. The Panel destructor calls SetDrawOnTop(false), which takes the panel
// out before its memory goes.
std::vector<vgui::Panel*> DrawOnTopPanels;
bool PaintingDrawOnTop = false;
bool ManualPaintActive = false;

using PanelAlpha::kByteToUnit;

// Switches 2D clipping off around a script paint call when the panel asks.
struct ClippingScope
{
    explicit ClippingScope(bool active) : m_bActive(active && g_pMatSystemSurface)
    {
        if (m_bActive)
            g_pMatSystemSurface->DisableClipping(true);
    }
    ~ClippingScope()
    {
        if (m_bActive)
            g_pMatSystemSurface->DisableClipping(false);
    }
    bool m_bActive;
};

// Keeps the panel the surface's drawing target for a scope.
struct MakeCurrentScope
{
    explicit MakeCurrentScope(vgui::VPANEL panel) : m_Panel(panel) { vgui::surface()->PushMakeCurrent(panel, false); }
    ~MakeCurrentScope() { vgui::surface()->PopMakeCurrent(m_Panel); }
    vgui::VPANEL m_Panel;
};
} // namespace

bool GetManualPaintActive()
{
    return ManualPaintActive;
}

void SetManualPaintActive(bool active)
{
    ManualPaintActive = active;
}

namespace vgui
{
void Panel::SetAlpha(int alpha)
{
    // Only the script multiplier changes; m_EngineAlpha keeps its value, and GetAlpha and
    // PaintTraverse combine the two.
    AlphaMultiplier = PanelAlpha::MultiplierOf(alpha);
}

int Panel::GetAlpha()
{
    return PanelAlpha::AlphaOf(AlphaMultiplier, m_EngineAlpha);
}

void Panel::SetDrawOnTop(bool state)
{
    // Without this test a second SetDrawOnTop(true) would list the panel twice and paint it twice
    // per pass.
    if (DrawOnTop == state)
        return;
    if (state)
        DrawOnTopPanels.push_back(this);
    else
        DrawOnTopPanels.erase(std::remove(DrawOnTopPanels.begin(), DrawOnTopPanels.end(), this), DrawOnTopPanels.end());
    DrawOnTop = state;
}

void Panel::PaintTraverse(bool repaint, bool allowForce)
{
    if (!m_VPanel || !surface() || !ipanel())
        return;
    // The library's pre-paint layout is not carried (layouts run at think).
    if (!IsVisible())
        return;
    if (DrawOnTop && !PaintingDrawOnTop)
        return;
    if (IsPanelPaintBlocked() && !RenderInScreenshots)
        return;
    if (IsPaintedManually() && !ManualPaintActive)
        return;
    float parentAlpha = std::clamp(surface()->DrawGetAlphaMultiplier(), 0.0f, 1.0f);
    EngineRepaintRule(repaint, allowForce);
    // No render targets are carried.
    int x0, y0, x1, y1;
    GetClipRect(x0, y0, x1, y1);
    // An empty clip rectangle ends the traversal for the whole subtree. The alpha multiplier has
    // not been touched yet, so nothing needs restoring.
    if (x1 <= x0 || y1 <= y0)
        return;
    int alpha = std::clamp(PanelAlpha::AlphaOf(AlphaMultiplier, m_EngineAlpha), 0, 255);
    // Children read this product back as their parent alpha, so nesting multiplies: 0.5 inside 0.5
    // draws at 0.25.
    surface()->DrawSetAlphaMultiplier(float(alpha) * kByteToUnit * parentAlpha);
    // Scripts below may delete this panel's children or re-parent them: the
    // panel itself lives through its own traversal (deletion is deferred).
    bool borderFirst = HasFlag(BORDER_PAINTS_FIRST);
    if (borderFirst && HasFlag(PAINT_BORDER_ENABLED))
        PaintBorder();
    int wide, tall;
    GetSize(wide, tall);
    bool luaPaint = vgui_luapaint.GetInt() != 0;
    if (repaint)
    {
        MakeCurrentScope current(m_VPanel);
        bool skipEngine = false;
        if (luaPaint)
        {
            ClippingScope clipping(NoClipping);
            // A true result from the script's Paint replaces both the background and Paint below.
            // A call that did not run answers false, and the engine paints as usual.
            skipEngine = CallCachedPanelFunction(this, CACHED_PAINT, {wide, tall}, true);
        }
        if (!skipEngine)
        {
            if (HasFlag(PAINT_BACKGROUND_ENABLED))
                PaintBackground();
            if (HasFlag(PAINT_ENABLED))
                Paint();
        }
    }
    // Handles are gathered before the first child paints, because a script can change the child
    // list during the loop. A deleted child resolves to null and a re-parented one fails the
    // parent test; both are passed over.
    std::vector<HPanel> children;
    for (int i = 0, count = ipanel()->GetChildCount(m_VPanel); i < count; ++i)
        children.push_back(ivgui()->PanelToHandle(ipanel()->GetChild(m_VPanel, i)));
    for (HPanel handle : children)
    {
        VPANEL child = ivgui()->HandleToPanel(handle);
        if (!child || ipanel()->GetParent(child) != m_VPanel)
            continue;
        if (surface()->ShouldPaintChildPanel(child))
        {
            if (ipanel()->IsVisible(child))
                ipanel()->PaintTraverse(child, repaint, allowForce);
        }
        else
        {
            surface()->Invalidate(child);
            if (ipanel()->IsVisible(child))
                ipanel()->PaintTraverse(child, false, false);
        }
    }
    if (repaint)
    {
        if (!borderFirst && HasFlag(PAINT_BORDER_ENABLED))
            PaintBorder();
        if (luaPaint && PanelEventGuard(this) && CachedLuaFunctions[CACHED_PAINTOVER] &&
            CachedLuaFunctions[CACHED_PAINTOVER]->IsFunction())
        {
            MakeCurrentScope current(m_VPanel);
            ClippingScope clipping(NoClipping);
            CallCachedPanelFunction(this, CACHED_PAINTOVER, {wide, tall});
        }
        if (HasFlag(POST_CHILD_PAINT_ENABLED))
            PostChildPaint();
    }
    // Siblings painted next must see the parent's alpha, not this panel's product.
    surface()->DrawSetAlphaMultiplier(parentAlpha);
    surface()->FinishPanelPaint(m_VPanel);
}

void Panel::PaintDrawOnTopList()
{
    PaintingDrawOnTop = true;
    // By index, the size read again each step: a script paint may add panels
    // (painted in this pass) or take them out (a destructor removes its own).
    for (size_t i = 0; i < DrawOnTopPanels.size(); ++i)
    {
        Panel* panel = DrawOnTopPanels[i];
        if (!panel->IsVisible())
            continue;
        IRenderContext* context = g_pMaterialSystem ? g_pMaterialSystem->GetRenderContext() : nullptr;
        // Colour stays while depth and stencil are cleared, so earlier drawing remains visible but
        // cannot hide this panel by depth or stencil.
        if (context)
            context->ClearBuffers(false, true, true);
        surface()->PaintPanelTree(panel->GetVPanel(), false);
        if (context)
            context->Release();
    }
    PaintingDrawOnTop = false;
}

void Panel::PaintAt(int x, int y)
{
    ManualPaintActive = true;
    int oldX, oldY;
    GetPos(oldX, oldY);
    bool wasVisible = IsVisible();
    int oldZ = GetZPos();
    Panel* parent = GetParent();
    VPANEL oldParent = GetVParent();
    // Kept as a handle since a paint script may delete the parent before it is looked up again.
    HPanel parentHandle = ivgui()->PanelToHandle(oldParent);
    if (parent)
    {
        int count = parent->GetChildCount();
        // If a child other than the first has z 0, the children from index 1 up get their index as
        // z. Three children all at 0 become 0, 1, 2, and if this panel is the middle one oldZ
        // becomes 1. Leaving and rejoining the parent then puts it back between the same siblings.
        for (int i = count - 1; i >= 1; --i)
        {
            Panel* child = parent->GetChild(i);
            if (!child || child->GetZPos() != 0)
                continue;
            for (int j = count - 1; j >= 1; --j)
            {
                Panel* renumber = parent->GetChild(j);
                if (!renumber)
                    continue;
                if (renumber == this)
                    oldZ = j;
                // Directly on the node: the re-sort must not move the
                // children under this walk.
                ipanel()->SetZPos(renumber->GetVPanel(), j);
            }
            break;
        }
    }
    SetParentVPanel(surface()->GetEmbeddedPanel());
    SetVisible(true);
    SetPos(x, y);
    surface()->SolveTraverse(m_VPanel, true);
    // The solve can run layout code that moves the panel, so the position is set again.
    SetPos(x, y);
    PaintTraverse(true, true);
    SetParentVPanel(ivgui()->HandleToPanel(parentHandle));
    // The z position is set once the panel is back among its old siblings, where it decides the
    // order.
    SetZPos(oldZ);
    SetPos(oldX, oldY);
    SetVisible(wasVisible);
    surface()->SolveTraverse(m_VPanel, true);
    ManualPaintActive = false;
}
} // namespace vgui
