// The panel library's own half of vgui::Panel: construction, the tree and
// geometry queries, message maps, the library's default handlers and the
// Engine... steps the module's changed functions call.
#include "vgui_controls/Panel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>

#include "tier1/KeyValues.h"
#include "vgui/IInput.h"
#include "vgui/IPanel.h"
#include "vgui/IScheme.h"
#include "vgui/ISurface.h"
#include "vgui/ISystem.h"
#include "vgui/IVGui.h"
#include "vgui_controls/BuildGroup.h"
#include "vgui_controls/Controls.h"

namespace vgui
{
// ---- message maps -------------------------------------------------------------------

namespace
{
// Kind and class name together form the key, so one class can hold separate message, key binding
// and animation maps.
struct MapKey
{
    PanelMapKind kind;
    std::string name;
    bool operator<(const MapKey& other) const
    {
        // Kind is compared first and the name only breaks ties, which gives the strict ordering
        // std::map needs.
        return kind != other.kind ? kind < other.kind : name < other.name;
    }
};

// "vgui::X" and "X" name one class.
std::string PlainClassName(const char* name)
{
    if (!name)
        return std::string();
    // "vgui::Panel" loses its first six characters and becomes "Panel"; a name without the prefix
    // passes through unchanged.
    if (strncmp(name, "vgui::", 6) == 0)
        name += 6;
    return name;
}

// The function-local static is built on first use, so registration objects that run during static
// initialisation find a live registry whatever their order. The registry owns the maps, and the
// raw pointers handed out stay good as more are added.
std::map<MapKey, std::unique_ptr<PanelMessageMap>>& MapRegistry()
{
    static std::map<MapKey, std::unique_ptr<PanelMessageMap>> s_Maps;
    return s_Maps;
}

// Finds the kind by a linear search for the map's address. A map that is not in the registry
// counts as Message.
PanelMapKind KindOf(const PanelMessageMap* map)
{
    for (const auto& [key, owned] : MapRegistry())
        if (owned.get() == map)
            return key.kind;
    return PanelMapKind::Message;
}

std::vector<std::string>& UnhandledLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

std::map<std::string, PanelFactoryFn>& Factories()
{
    static std::map<std::string, PanelFactoryFn> s_Factories;
    return s_Factories;
}

std::string Lower(const char* text)
{
    std::string out = text ? text : "";
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // signed char can hold.
    for (char& c : out)
        c = char(tolower(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

// Finds or creates the map of a class: the same kind and class give the same pointer, with or
// without the prefix. The registry keeps ownership.
PanelMessageMap* PanelMapOf(PanelMapKind kind, const char* className, const char* baseName)
{
    std::unique_ptr<PanelMessageMap>& map = MapRegistry()[MapKey{kind, PlainClassName(className)}];
    if (!map)
    {
        map = std::make_unique<PanelMessageMap>();
        map->className = PlainClassName(className);
    }
    // Only the first non-empty base name sticks. The map may already exist without one, made by a
    // message registration or by a derived class's lookup, so the base is filled in here later and
    // baseResolved is cleared to make Base() look again.
    if (baseName && map->baseName.empty())
    {
        map->baseName = PlainClassName(baseName);
        map->baseResolved = false;
    }
    return map.get();
}

// Resolves the base by name on first use, so classes may register in whatever order. If the base
// class has no map yet, PanelMapOf creates an empty one, which gains its entries once that class
// registers.
PanelMessageMap* PanelMessageMap::Base()
{
    if (!baseResolved)
    {
        baseResolved = true;
        base = nullptr;
        // A class that names itself as its base gets none, since the chain would otherwise lead
        // back to the same map.
        if (!baseName.empty() && baseName != className)
            base = PanelMapOf(KindOf(this), baseName.c_str());
    }
    return base;
}

const std::vector<std::string>& UnhandledPanelMessages()
{
    return UnhandledLog();
}

PanelMessageRegistration::PanelMessageRegistration(const char* className, const char* message,
                                                   PanelMessageHandler handler)
{
    // No base name is passed, so this may create the map before the class has named its base.
    // Entries are appended and OnMessage takes the first match, so of two handlers for one message
    // in one class the earlier registration wins.
    PanelMapOf(PanelMapKind::Message, className)->entries.push_back({message, handler});
}

PanelFactoryRegistration::PanelFactoryRegistration(const char* className, PanelFactoryFn creator)
{
    // A later registration under the same name, ignoring case, replaces the earlier creator.
    Factories()[Lower(className)] = creator;
}

// Both registration and lookup go through Lower, so case is ignored, but unlike in the map
// registry a "vgui::" prefix is not stripped. An unknown name gives null.
Panel* CreateControlByName(const char* className)
{
    auto it = Factories().find(Lower(className));
    return it == Factories().end() ? nullptr : it->second();
}

// The library's own entries of vgui::Panel.
namespace
{
// These adapters unpack a message's named parameters and call the panel's method. Key names such
// as "code" must match those the sender used; OnKeyCodeTyped, for one, builds a message that
// MsgKeyCodeTyped reads.
void MsgCursorEntered(Panel* panel, const KeyValues*) { panel->CursorEntered(); }
void MsgCursorExited(Panel* panel, const KeyValues*) { panel->CursorExited(); }
void MsgCursorMoved(Panel* panel, const KeyValues* params)
{
    panel->CursorMoved(params->GetInt("xpos"), params->GetInt("ypos"));
}
void MsgMousePressed(Panel* panel, const KeyValues* params) { panel->MousePressed(params->GetInt("code")); }
void MsgMouseDoublePressed(Panel* panel, const KeyValues* params)
{
    panel->MouseDoublePressed(params->GetInt("code"));
}
void MsgMouseReleased(Panel* panel, const KeyValues* params) { panel->MouseReleased(params->GetInt("code")); }
void MsgMouseWheeled(Panel* panel, const KeyValues* params) { panel->OnMouseWheeled(params->GetInt("delta")); }
void MsgKeyCodePressed(Panel* panel, const KeyValues* params) { panel->OnKeyCodePressed(params->GetInt("code")); }
void MsgKeyCodeTyped(Panel* panel, const KeyValues* params) { panel->KeyCodeTyped(params->GetInt("code")); }
void MsgKeyCodeReleased(Panel* panel, const KeyValues* params) { panel->OnKeyCodeReleased(params->GetInt("code")); }
void MsgKeyTyped(Panel* panel, const KeyValues* params) { panel->KeyTyped(wchar_t(params->GetInt("unichar"))); }
void MsgSetFocus(Panel* panel, const KeyValues*) { panel->SetFocus(); }
void MsgKillFocus(Panel* panel, const KeyValues*) { panel->KillFocus(); }
void MsgScreenSizeChanged(Panel* panel, const KeyValues* params)
{
    panel->OnScreenSizeChanged(params->GetInt("oldwide"), params->GetInt("oldtall"));
}
// Goes through MarkForDeletion rather than DeletePanel, which would destroy the panel while its
// OnMessage is still running.
void MsgDelete(Panel* panel, const KeyValues*) { panel->MarkForDeletion(); }
} // namespace

PANEL_MESSAGE_ENTRY(Panel, "CursorEntered", MsgCursorEntered);
PANEL_MESSAGE_ENTRY(Panel, "CursorExited", MsgCursorExited);
PANEL_MESSAGE_ENTRY(Panel, "CursorMoved", MsgCursorMoved);
PANEL_MESSAGE_ENTRY(Panel, "MousePressed", MsgMousePressed);
PANEL_MESSAGE_ENTRY(Panel, "MouseDoublePressed", MsgMouseDoublePressed);
PANEL_MESSAGE_ENTRY(Panel, "MouseReleased", MsgMouseReleased);
PANEL_MESSAGE_ENTRY(Panel, "MouseWheeled", MsgMouseWheeled);
PANEL_MESSAGE_ENTRY(Panel, "KeyCodePressed", MsgKeyCodePressed);
PANEL_MESSAGE_ENTRY(Panel, "KeyCodeTyped", MsgKeyCodeTyped);
PANEL_MESSAGE_ENTRY(Panel, "KeyCodeReleased", MsgKeyCodeReleased);
PANEL_MESSAGE_ENTRY(Panel, "KeyTyped", MsgKeyTyped);
PANEL_MESSAGE_ENTRY(Panel, "SetFocus", MsgSetFocus);
PANEL_MESSAGE_ENTRY(Panel, "KillFocus", MsgKillFocus);
PANEL_MESSAGE_ENTRY(Panel, "OnScreenSizeChanged", MsgScreenSizeChanged);
PANEL_MESSAGE_ENTRY(Panel, "Delete", MsgDelete);

// ---- construction -------------------------------------------------------------------

Panel::Panel()
{
    Init(0, 0, 64, 24);
}

Panel::Panel(Panel* parent)
{
    Init(0, 0, 64, 24);
    if (parent)
        SetParent(parent);
}

Panel::Panel(Panel* parent, const char* name)
{
    Init(0, 0, 64, 24);
    SetName(name);
    if (parent)
        SetParent(parent);
}

// Gives the panel its starting flags and its VPANEL. The library must be initialised first:
// position and size are stored only through ipanel(), so without a VPANEL they are dropped.
void Panel::EngineInit(int x, int y, int wide, int tall)
{
    // A new panel starts out due for layout and scheme settings. AUTODELETE_ENABLED makes a
    // parent's EngineTeardown delete it, unless SetAutoDelete(false) or MarkForDeletion clears the
    // flag first.
    m_Flags = NEEDS_LAYOUT | NEEDS_SCHEME_UPDATE | PAINT_ENABLED | PAINT_BACKGROUND_ENABLED | PAINT_BORDER_ENABLED |
              AUTODELETE_ENABLED | PASS_UNHANDLED_INPUT;
    if (ivgui())
        m_VPanel = ivgui()->AllocPanel(this, GetControlsModuleName());
    if (m_VPanel && ipanel())
    {
        ipanel()->SetPos(m_VPanel, x, y);
        ipanel()->SetSize(m_VPanel, wide, tall);
    }
}

// Detaches the panel, deals with its children and only then frees its VPANEL, because the children
// are reached through it. Zeroing m_VPanel at the end makes a second call return at the first
// check.
void Panel::EngineTeardown()
{
    // No tooltip is carried; the build group is the panel's own.
    if (!m_VPanel || !ipanel() || !ivgui())
    {
        m_VPanel = 0;
        return;
    }
    ipanel()->SetParent(m_VPanel, 0);
    // Children: auto-delete ones go with the panel, others are detached.
    // The list is snapshotted and re-read, since a child's removal event may
    // change the tree.
    std::vector<HPanel> children;
    // Handles are stored rather than VPANELs, so each child can be looked up afresh just before it
    // is used.
    for (int i = 0, count = ipanel()->GetChildCount(m_VPanel); i < count; ++i)
        children.push_back(ivgui()->PanelToHandle(ipanel()->GetChild(m_VPanel, i)));
    for (HPanel handle : children)
    {
        VPANEL child = ivgui()->HandleToPanel(handle);
        // Skips a child that is gone, or that an earlier step of this loop has moved to another
        // parent; deleting that one would take it from its new owner.
        if (!child || ipanel()->GetParent(child) != m_VPanel)
            continue;
        IClientPanel* client = ipanel()->Client(child);
        // A child without the auto-delete flag, or without a client, outlives this panel and is
        // left with no parent.
        if (client && client->IsAutoDeleteSet())
            client->DeletePanel();
        else
            ipanel()->SetParent(child, 0);
    }
    ivgui()->FreePanel(m_VPanel);
    m_VPanel = 0;
    m_Name.clear();
    m_ActionSignalTargets.clear();
}

const char* Panel::GetModuleName()
{
    return GetControlsModuleName();
}

void Panel::DeletePanel()
{
    // The panel must have been created with new, and the caller must not touch it after this call.
    delete this;
}

bool Panel::IsAutoDeleteSet()
{
    return HasFlag(AUTODELETE_ENABLED);
}

void Panel::InternalFocusChanged(bool)
{
    Repaint();
}

PanelMessageMap* Panel::GetMessageMap()
{
    // The registry lookup runs once. Entries registered later still show up, because they are
    // added to this same map.
    static PanelMessageMap* s_Map = PanelMapOf(PanelMapKind::Message, "Panel");
    return s_Map;
}

PanelMessageMap* Panel::GetKeyBindingMap()
{
    static PanelMessageMap* s_Map = PanelMapOf(PanelMapKind::KeyBinding, "Panel");
    return s_Map;
}

PanelMessageMap* Panel::GetAnimationMap()
{
    static PanelMessageMap* s_Map = PanelMapOf(PanelMapKind::Animation, "Panel");
    return s_Map;
}

// Dispatches by message name, ignoring case. The search starts at the map GetMessageMap() returns
// and climbs through Base(); the first match ends it, so a derived class's entry hides a base's
// entry of the same name.
void Panel::OnMessage(const KeyValues* params, VPANEL)
{
    if (!params)
        return;
    const char* name = params->GetName();
    // Most derived class first; a base map is at most a few dozen steps up.
    int depth = 0;
    // The limit of 64 maps ends the walk even if base names form a cycle, such as A naming B and B
    // naming A, which the self-name test in Base() does not cover.
    for (PanelMessageMap* map = GetMessageMap(); map && depth < 64; map = map->Base(), ++depth)
    {
        for (const PanelMessageMapEntry& entry : map->entries)
        {
            if (strcasecmp(entry.name, name) == 0)
            {
                entry.handler(this, params);
                // Leaving right after the handler means the loops do not touch the entries or the
                // panel again, whatever the handler did to them.
                return;
            }
        }
    }
    std::vector<std::string>& log = UnhandledLog();
    // The log keeps the newest 64 messages: the oldest is dropped before a 65th goes in. An entry
    // reads like "Panel:SomeMessage".
    if (log.size() >= 64)
        log.erase(log.begin());
    log.push_back(std::string(GetClassName()) + ":" + name);
}

void Panel::PerformApplySchemeSettings()
{
    // The flag is tested but not cleared here; EngineApplySchemeColors clears it. The scheme
    // object passed on may be null.
    if (!HasFlag(NEEDS_SCHEME_UPDATE))
        return;
    IScheme* schemeObject = scheme() ? scheme()->GetIScheme(GetScheme()) : nullptr;
    ApplySchemeSettings(schemeObject);
}

// ---- default handlers -------------------------------------------------------------

void Panel::OnThink() {}
void Panel::PerformLayout() {}
// Each current value serves as the default of its own lookup, so a missing key leaves that
// property as it is. For a panel of 64 by 24 and settings that hold only "wide" = 100, SetSize
// receives 100 and 24.
void Panel::ApplySettings(KeyValues* settings)
{
    if (!settings)
        return;
    int x, y;
    GetPos(x, y);
    SetPos(settings->GetInt("xpos", x), settings->GetInt("ypos", y));
    int wide, tall;
    GetSize(wide, tall);
    SetSize(settings->GetInt("wide", wide), settings->GetInt("tall", tall));
    SetVisible(settings->GetInt("visible", IsVisible() ? 1 : 0) != 0);
    SetEnabled(settings->GetInt("enabled", IsEnabled() ? 1 : 0) != 0);
    SetZPos(settings->GetInt("zpos", GetZPos()));
    SetTabPosition(settings->GetInt("tabPosition", m_TabPosition));
}

// Writes the keys that ApplySettings reads, plus ControlName and fieldName, which ApplySettings
// does not apply.
void Panel::GetSettings(KeyValues* settings)
{
    if (!settings)
        return;
    int x, y, wide, tall;
    GetBounds(x, y, wide, tall);
    settings->SetString("ControlName", GetClassName());
    settings->SetString("fieldName", GetName());
    settings->SetInt("xpos", x);
    settings->SetInt("ypos", y);
    settings->SetInt("wide", wide);
    settings->SetInt("tall", tall);
    settings->SetInt("zpos", GetZPos());
    settings->SetInt("visible", IsVisible() ? 1 : 0);
    settings->SetInt("enabled", IsEnabled() ? 1 : 0);
    settings->SetInt("tabPosition", m_TabPosition);
}

void Panel::Paint() {}

void Panel::PaintBackground()
{
    // With an alpha of 0 the fill would not be visible, so the drawing calls are skipped.
    if (!surface() || m_BgColor.a() == 0)
        return;
    int wide, tall;
    GetSize(wide, tall);
    surface()->DrawSetColor(m_BgColor);
    surface()->DrawFilledRect(0, 0, wide, tall);
}

// Borders are not carried.
void Panel::PaintBorder() {}
void Panel::PostChildPaint() {}

void Panel::MarkForDeletion()
{
    // The flag makes a second call do nothing, so the panel is handed over for deletion at most
    // once while it stays set.
    if (HasFlag(MARKED_FOR_DELETION))
        return;
    SetFlag(MARKED_FOR_DELETION);
    // With auto-delete off, a parent torn down in the meantime detaches this panel instead of
    // deleting it, which leaves the pending deletion as the only one.
    SetFlag(AUTODELETE_ENABLED, false);
    if (ivgui() && m_VPanel)
        ivgui()->MarkPanelForDeletion(m_VPanel);
}

void Panel::OnCursorMoved(int, int) {}

void Panel::OnMouseDoublePressed(int code)
{
    OnMousePressed(code);
}

void Panel::OnMouseTriplePressed(int) {}

void Panel::OnKeyCodeTyped(int code)
{
    // Unhandled keys go up the tree.
    if (HasFlag(PASS_UNHANDLED_INPUT))
    {
        // The name and the "code" key are those MsgKeyCodeTyped reads, so the key climbs on for as
        // long as each panel passes unhandled input. SendMessage does not take the message over,
        // which is why it can live on the stack.
        KeyValues message("KeyCodeTyped", "code", code);
        // A non-zero parent also shows that ipanel() is not null, since GetVParent checks it
        // first.
        if (VPANEL parent = GetVParent())
            ipanel()->SendMessage(parent, &message, m_VPanel);
    }
}

void Panel::OnKeyTyped(wchar_t unichar)
{
    if (HasFlag(PASS_UNHANDLED_INPUT))
    {
        KeyValues message("KeyTyped", "unichar", int(unichar));
        if (VPANEL parent = GetVParent())
            ipanel()->SendMessage(parent, &message, m_VPanel);
    }
}

void Panel::MouseReleased(int code)
{
    OnMouseReleased(code);
}

void Panel::KeyCodeTyped(int code)
{
    OnKeyCodeTyped(code);
}

bool Panel::IsMouseCode(int code)
{
    // Both ends count: 107 and 113 are mouse codes, 106 and 114 are not.
    return code >= 107 && code <= 113;
}

// ---- tree and names -------------------------------------------------------------------

void Panel::SetName(const char* name)
{
    m_Name = name ? name : "";
}

VPANEL Panel::GetVParent()
{
    return m_VPanel && ipanel() ? ipanel()->GetParent(m_VPanel) : 0;
}

Panel* Panel::GetParent()
{
    VPANEL parent = GetVParent();
    return parent ? ipanel()->GetPanel(parent, GetControlsModuleName()) : nullptr;
}

void Panel::SetParent(Panel* newParent)
{
    // A null parent becomes VPANEL 0, the value EngineTeardown also uses to detach a panel.
    SetParentVPanel(newParent ? newParent->GetVPanel() : 0);
}

void Panel::SetParent(VPANEL newParent)
{
    SetParentVPanel(newParent);
}

int Panel::GetChildCount()
{
    return m_VPanel && ipanel() ? ipanel()->GetChildCount(m_VPanel) : 0;
}

Panel* Panel::GetChild(int index)
{
    if (!m_VPanel || !ipanel())
        return nullptr;
    VPANEL child = ipanel()->GetChild(m_VPanel, index);
    return child ? ipanel()->GetPanel(child, GetControlsModuleName()) : nullptr;
}

bool Panel::HasParent(VPANEL potentialParent)
{
    return m_VPanel && ipanel() && ipanel()->HasParent(m_VPanel, potentialParent);
}

// ---- geometry ----------------------------------------------------------------------------

void Panel::GetPos(int& x, int& y)
{
    // Cleared first because callers such as ApplySettings pass uninitialised ints, which would
    // stay undefined for a panel without a VPANEL.
    x = y = 0;
    if (m_VPanel && ipanel())
        ipanel()->GetPos(m_VPanel, x, y);
}

void Panel::GetSize(int& wide, int& tall)
{
    wide = tall = 0;
    if (m_VPanel && ipanel())
        ipanel()->GetSize(m_VPanel, wide, tall);
}

int Panel::GetWide()
{
    int wide, tall;
    GetSize(wide, tall);
    return wide;
}

int Panel::GetTall()
{
    int wide, tall;
    GetSize(wide, tall);
    return tall;
}

void Panel::SetBounds(int x, int y, int wide, int tall)
{
    SetPos(x, y);
    SetSize(wide, tall);
}

void Panel::GetBounds(int& x, int& y, int& wide, int& tall)
{
    GetPos(x, y);
    GetSize(wide, tall);
}

void Panel::GetMinimumSize(int& wide, int& tall)
{
    wide = tall = 0;
    if (m_VPanel && ipanel())
        ipanel()->GetMinimumSize(m_VPanel, wide, tall);
}

void Panel::LocalToScreen(int& x, int& y)
{
    int px = 0, py = 0;
    if (m_VPanel && ipanel())
        ipanel()->GetAbsPos(m_VPanel, px, py);
    // The sum is made in 64 bits because int overflow is undefined, then clamped: x = 2147483647
    // with px = 10 stays 2147483647.
    x = int(std::clamp<long long>(static_cast<long long>(x) + px, INT32_MIN, INT32_MAX));
    y = int(std::clamp<long long>(static_cast<long long>(y) + py, INT32_MIN, INT32_MAX));
}

void Panel::ScreenToLocal(int& x, int& y)
{
    int px = 0, py = 0;
    if (m_VPanel && ipanel())
        ipanel()->GetAbsPos(m_VPanel, px, py);
    // Undoes LocalToScreen unless that clamped: with px = 100, local 5 becomes 105 on screen and
    // comes back as 5.
    x = int(std::clamp<long long>(static_cast<long long>(x) - px, INT32_MIN, INT32_MAX));
    y = int(std::clamp<long long>(static_cast<long long>(y) - py, INT32_MIN, INT32_MAX));
}

int Panel::GetZPos()
{
    return m_VPanel && ipanel() ? ipanel()->GetZPos(m_VPanel) : 0;
}

void Panel::MoveToFront()
{
    if (!m_VPanel || !ipanel())
        return;
    // Popups are raised on the surface as well; the ipanel() step below runs for both kinds of
    // panel.
    if (surface() && IsPopup())
        surface()->MovePanelToTop(m_VPanel);
    ipanel()->MoveToFront(m_VPanel);
}

void Panel::MoveToBack()
{
    if (m_VPanel && ipanel())
        ipanel()->MoveToBack(m_VPanel);
}

void Panel::GetClipRect(int& x0, int& y0, int& x1, int& y1)
{
    x0 = y0 = x1 = y1 = 0;
    if (m_VPanel && ipanel())
        ipanel()->GetClipRect(m_VPanel, x0, y0, x1, y1);
}

// ---- state ---------------------------------------------------------------------------------

bool Panel::IsVisible()
{
    return m_VPanel && ipanel() && ipanel()->IsVisible(m_VPanel);
}

void Panel::SetEnabled(bool state)
{
    // Acts only on a real change, so repeated calls with the same state cause no extra layout or
    // repaint.
    if (m_VPanel && ipanel() && ipanel()->IsEnabled(m_VPanel) != state)
    {
        ipanel()->SetEnabled(m_VPanel, state);
        InvalidateLayout(false);
        Repaint();
    }
}

bool Panel::IsEnabled()
{
    return m_VPanel && ipanel() && ipanel()->IsEnabled(m_VPanel);
}

void Panel::SetAutoDelete(bool state)
{
    SetFlag(AUTODELETE_ENABLED, state);
}

void Panel::SetProportional(bool state)
{
    if (m_VPanel && ipanel())
        ipanel()->SetProportional(m_VPanel, state);
}

bool Panel::IsProportional()
{
    return m_VPanel && ipanel() && ipanel()->IsProportional(m_VPanel);
}

void Panel::SetMouseInputEnabled(bool state)
{
    if (m_VPanel && ipanel())
        ipanel()->SetMouseInputEnabled(m_VPanel, state);
}

bool Panel::IsMouseInputEnabled()
{
    return m_VPanel && ipanel() && ipanel()->IsMouseInputEnabled(m_VPanel);
}

void Panel::SetKeyBoardInputEnabled(bool state)
{
    if (m_VPanel && ipanel())
        ipanel()->SetKeyBoardInputEnabled(m_VPanel, state);
}

bool Panel::IsKeyBoardInputEnabled()
{
    return m_VPanel && ipanel() && ipanel()->IsKeyBoardInputEnabled(m_VPanel);
}

void Panel::MakePopup(bool, bool disabled)
{
    if (!m_VPanel || !ipanel() || !surface())
        return;
    SetParentVPanel(surface()->GetEmbeddedPanel());
    ipanel()->SetPopup(m_VPanel, true);
    if (disabled)
        SetEnabled(false);
    // Comes after SetPopup, because MoveToFront raises a panel on the surface only if IsPopup() is
    // already true.
    MoveToFront();
}

void Panel::SetPopup(bool state)
{
    if (m_VPanel && ipanel())
        ipanel()->SetPopup(m_VPanel, state);
}

bool Panel::IsPopup()
{
    return m_VPanel && ipanel() && ipanel()->IsPopup(m_VPanel);
}

void Panel::RequestFocus(int)
{
    if (m_VPanel && input())
        input()->RequestFocus(m_VPanel);
}

bool Panel::HasFocus()
{
    return m_VPanel && input() && input()->GetFocus() == m_VPanel;
}

bool Panel::IsBuildGroupEnabled()
{
    return m_pBuildGroup && m_pBuildGroup->IsEnabled();
}

void Panel::SetScheme(HScheme schemeHandle)
{
    // Setting the same handle again does nothing. A new one only marks the scheme settings as due;
    // PerformApplySchemeSettings does the work when it next runs.
    if (m_Scheme == schemeHandle)
        return;
    m_Scheme = schemeHandle;
    SetFlag(NEEDS_SCHEME_UPDATE);
}

HScheme Panel::GetScheme()
{
    if (m_Scheme)
        return m_Scheme;
    // Inherited from the parent, else the default.
    int depth = 0;
    // Reads m_Scheme of each ancestor directly, so the climb is a loop and the nearest handle that
    // is set wins. The limit of 1024 ends it even if the parents should form a ring.
    for (Panel* up = GetParent(); up && depth < 1024; up = up->GetParent(), ++depth)
        if (up->m_Scheme)
            return up->m_Scheme;
    return scheme() ? scheme()->GetDefaultScheme() : 0;
}

// ---- messages -----------------------------------------------------------------------------

void Panel::Repaint()
{
    // The flag is set even without a surface, so EngineRepaintRule can still act on the request
    // later.
    SetFlag(NEEDS_REPAINT);
    if (surface() && m_VPanel)
        surface()->Invalidate(m_VPanel);
}

// Takes the message over: it goes to ivgui(), or is destroyed here if there is none. Callers must
// allocate it and not use it afterwards.
void Panel::PostMessage(VPANEL target, KeyValues* message, float delaySeconds)
{
    if (!message)
        return;
    if (!ivgui())
    {
        message->deleteThis();
        return;
    }
    ivgui()->PostMessage(target, message, m_VPanel, delaySeconds);
}

void Panel::PostMessage(Panel* target, KeyValues* message, float delaySeconds)
{
    PostMessage(target ? target->GetVPanel() : 0, message, delaySeconds);
}

void Panel::PostActionSignal(KeyValues* message)
{
    if (!message)
        return;
    // The loop runs over a copy, so its iterators stay valid even if m_ActionSignalTargets changes
    // meanwhile.
    std::vector<HPanel> targets = m_ActionSignalTargets;
    for (HPanel handle : targets)
        if (VPANEL target = ivgui() ? ivgui()->HandleToPanel(handle) : 0)
            PostMessage(target, message->MakeCopy());
    // Each target got its own copy, because PostMessage takes over what it is given. The original
    // is destroyed here, even if there were no targets.
    message->deleteThis();
}

void Panel::AddActionSignalTarget(Panel* target)
{
    if (target)
        AddActionSignalTarget(target->GetVPanel());
}

void Panel::AddActionSignalTarget(VPANEL target)
{
    if (!target || !ivgui())
        return;
    // A handle is kept rather than the VPANEL, so PostActionSignal can look the target up again
    // and skip it if it no longer resolves. A target is stored once, so it gets one copy per
    // signal.
    HPanel handle = ivgui()->PanelToHandle(target);
    if (std::find(m_ActionSignalTargets.begin(), m_ActionSignalTargets.end(), handle) == m_ActionSignalTargets.end())
        m_ActionSignalTargets.push_back(handle);
}

void Panel::CallParentFunction(KeyValues* message)
{
    if (!message)
        return;
    if (VPANEL parent = GetVParent())
        ipanel()->SendMessage(parent, message, m_VPanel);
    // The message was sent directly and not taken over, so it is destroyed here whether or not
    // there was a parent.
    message->deleteThis();
}

// ---- engine steps --------------------------------------------------------------------------

bool Panel::EngineKeyNavigate(int)
{
    // Navigation neighbours are not carried: the focus never moves.
    return false;
}

bool Panel::EngineCursorEnterChecks()
{
    return !IsCursorNone() && IsMouseInputEnabled() && !IsBuildGroupEnabled();
}

// A double press starts the clock for a triple one. With TRIPLE_PRESS_ALLOWED set and a double
// press at 1000 ms, a single press at 1200 is a triple press, while one at 1300 is ordinary,
// because a gap of 300 is not below 300.
void Panel::EngineMouseDispatch(int code, bool isDouble)
{
    long now = system() ? system()->GetTimeMillis() : 0;
    if (isDouble)
    {
        m_LastDoublePressMillis = now;
        OnMouseDoublePressed(code);
        return;
    }
    if (HasFlag(TRIPLE_PRESS_ALLOWED) && now - m_LastDoublePressMillis < 300)
    {
        // Puts the last double press far in the past, so a quick fourth press is an ordinary one:
        // at 1200 ms the gap is now 1001200.
        m_LastDoublePressMillis = -1000000;
        OnMouseTriplePressed(code);
        return;
    }
    OnMousePressed(code);
}

void Panel::EngineKeyTypedDispatch(wchar_t unichar)
{
    OnKeyTyped(unichar);
}

bool Panel::EngineTabNavigate(bool)
{
    // Focus navigation groups are not carried: the focus never moves (and
    // without a parent there would be nowhere to go).
    return false;
}

void Panel::EngineApplySchemeColors(IScheme* schemeObject)
{
    // Without a scheme object the colours and font stay as they are, but the update still counts
    // as done until something sets the flag again.
    if (!schemeObject)
    {
        SetFlag(NEEDS_SCHEME_UPDATE, false);
        return;
    }
    // The current colour is passed as the default, so a scheme without this entry leaves it
    // unchanged.
    m_FgColor = schemeObject->GetColor("Panel.FgColor", m_FgColor);
    m_BgColor = schemeObject->GetColor("Panel.BgColor", m_BgColor);
    schemeObject->GetColor("DragDrop.DragFrame", Color(255, 255, 255, 192));
    schemeObject->GetColor("DragDrop.DropFrame", Color(150, 255, 150, 255));
    m_Font = schemeObject->GetFont("DefaultVerySmall", IsProportional());
    SetFlag(NEEDS_SCHEME_UPDATE, false);
}

// Takes the proportional setting and the keyboard and mouse input states from the parent. A popup,
// or a panel without a parent, keeps its own.
void Panel::EngineParentRules()
{
    VPANEL parent = GetVParent();
    if (!parent || IsPopup())
        return;
    SetProportional(ipanel()->IsProportional(parent));
    bool keyboard = ipanel()->IsKeyBoardInputEnabled(parent);
    if (IsKeyBoardInputEnabled() != keyboard)
        SetKeyBoardInputEnabled(keyboard);
    bool mouse = ipanel()->IsMouseInputEnabled(parent);
    if (IsMouseInputEnabled() != mouse)
        SetMouseInputEnabled(mouse);
}

// Turns a pending Repaint() into repaint = true and uses the request up. Without allowForce both
// stay untouched, so the request waits for a later call; with it, the flag is cleared even if
// repaint was already true.
void Panel::EngineRepaintRule(bool& repaint, bool allowForce)
{
    if (!repaint && allowForce && HasFlag(NEEDS_REPAINT))
        repaint = true;
    if (allowForce)
        SetFlag(NEEDS_REPAINT, false);
}
} // namespace vgui
