// Panel script events: the call protocol, the per-frame think and the
// panel's handlers that forward the library's notices to its script table.
#include <cstring>

#include "foyer/Globals.h"
#include "foyer/PanelGates.h"
#include "lua/LuaObject.h"
#include "tier0/dbg.h"
#include "tier1/KeyValues.h"
#include "engine/ivengineclient.h"
#include "vgui/IInput.h"
#include "vgui/IPanel.h"
#include "vgui/IScheme.h"
#include "vgui/ISystem.h"
#include "vgui/IVGui.h"
#include "vgui/ISurface.h"
#include "vgui/PanelScript.h"
#include "vgui_controls/Controls.h"
#include "vgui_controls/Menu.h"

namespace
{
// The panel goes first, as the function's self, so callers pass args.size() + 1 as the argument
// count: {wide, tall} makes a call with 3 arguments. The function must already be on the stack.
void PushArgs(ILuaRuntime* lua, vgui::Panel* panel, std::initializer_list<PanelEventArg> args)
{
    PushPanel(panel);
    for (const PanelEventArg& arg : args)
    {
        switch (arg.kind)
        {
        case PanelEventArg::Number: lua->PushNumber(arg.number); break;
        case PanelEventArg::Boolean: lua->PushBoolean(arg.boolean); break;
        case PanelEventArg::String: lua->PushString(arg.text ? arg.text : ""); break;
        case PanelEventArg::PanelValue: PushPanel(arg.panel); break;
        }
    }
}

// Pushes table[event] when it is a function; false (nothing pushed) otherwise.
bool PushEventFunction(ILuaRuntime* lua, vgui::Panel* panel, int event)
{
    // Stack from here: table; table, key; table, value; then Remove(-2) leaves the value alone.
    // The Pop below drops a value that is not a function, so a false return leaves the stack as it
    // was.
    panel->LuaTable->Push();
    lua->PushInternedString(event);
    lua->GetTable(-2);
    lua->Remove(-2);
    if (lua->TypeAt(-1) == LuaType_Function)
        return true;
    lua->Pop(1);
    return false;
}

// A global function with the panel as its one argument.
void CallGlobalWithPanel(const char* name, vgui::Panel* panel)
{
    // The global is looked up by name on every call, so a script may define or replace it at any
    // time. When it is missing or not a function, nothing happens.
    ILuaRuntime* lua = g_pMenuLua;
    ILuaObject* globals = lua ? lua->GlobalTable() : nullptr;
    if (!globals)
        return;
    CLuaObject function;
    globals->GetMember(name, &function);
    if (!function.IsFunction())
        return;
    function.Push();
    PushPanel(panel);
    lua->Call(1, 0);
}

// The messages that activate and deactivate a panel (the loading panel
// passes them on to the panel it adopted).
void MsgActivate(vgui::Panel* panel, const KeyValues*) { panel->OnActivate(); }
void MsgDeactivate(vgui::Panel* panel, const KeyValues*) { panel->OnDeactivate(); }

// Script members the module mirrors.
void SetScriptBool(vgui::Panel* panel, const char* key, bool value)
{
    if (g_pMenuLua && panel->LuaTable)
        panel->LuaTable->SetMemberBool(key, value);
}
} // namespace

PANEL_MESSAGE_ENTRY(Panel, "activate", MsgActivate);
PANEL_MESSAGE_ENTRY(Panel, "deactivate", MsgDeactivate);

// Decides whether a panel may run script at all: there must be a runtime and a table that is not
// nil. A panel marked for deletion is refused too, unless removal is true, which lets its last
// event through.
bool PanelEventGuard(vgui::Panel* panel, bool removal)
{
    return g_pMenuLua && panel->LuaTable && !panel->LuaTable->IsNil() && (removal || !panel->IsMarkedForDeletion());
}

// Runs an event whose results are thrown away. A panel without a function for the event is skipped
// silently.
void CallPanelEvent(vgui::Panel* panel, int event, std::initializer_list<PanelEventArg> args)
{
    if (!PanelEventGuard(panel))
        return;
    ILuaRuntime* lua = g_pMenuLua;
    if (!PushEventFunction(lua, panel, event))
        return;
    PushArgs(lua, panel, args);
    lua->Call(int(args.size()) + 1, 0);
}

// A false return can mean that the script answered false, that it has no such function or that the
// guard refused. Callers treat all three as not handled.
bool CallPanelEventBool(vgui::Panel* panel, int event, std::initializer_list<PanelEventArg> args)
{
    if (!PanelEventGuard(panel))
        return false;
    ILuaRuntime* lua = g_pMenuLua;
    if (!PushEventFunction(lua, panel, event))
        return false;
    PushArgs(lua, panel, args);
    return lua->CallForBool(int(args.size()) + 1);
}

// On true the results are still on the stack and the caller has to pop all resultCount of them.
// The guard has then also proved that g_pMenuLua is not null.
bool CallPanelEventProtected(vgui::Panel* panel, int event, int resultCount, std::initializer_list<PanelEventArg> args)
{
    if (!PanelEventGuard(panel))
        return false;
    ILuaRuntime* lua = g_pMenuLua;
    if (!PushEventFunction(lua, panel, event))
        return false;
    PushArgs(lua, panel, args);
    return lua->ProtectedCall(int(args.size()) + 1, resultCount, true);
}

// Passes removal as true because the panel may already be marked for deletion, a state in which
// the other event calls refuse to run.
void CallPanelRemovalEvent(vgui::Panel* panel)
{
    if (!PanelEventGuard(panel, true))
        return;
    ILuaRuntime* lua = g_pMenuLua;
    if (!PushEventFunction(lua, panel, PanelScriptEvent::Removing))
        return;
    PushArgs(lua, panel, {});
    lua->Call(1, 0);
}

// Calls a function object kept on the panel, which saves the table lookup by event name in calls
// made as often as the think. The return value means something only with asBool; otherwise it is
// false even after a successful call.
bool CallCachedPanelFunction(vgui::Panel* panel, int cached, std::initializer_list<PanelEventArg> args, bool asBool)
{
    if (!PanelEventGuard(panel))
        return false;
    CLuaObject* function = panel->CachedLuaFunctions[cached];
    if (!function || !function->IsFunction())
        return false;
    ILuaRuntime* lua = g_pMenuLua;
    function->Push();
    PushArgs(lua, panel, args);
    if (asBool)
        return lua->CallForBool(int(args.size()) + 1);
    lua->Call(int(args.size()) + 1, 0);
    return false;
}

namespace vgui
{
void Panel::Think()
{
    if (DockDirty)
    {
        // Cleared before the parent docks: docking may move or resize this panel, and the setters
        // then mark it again. Clearing it afterwards would lose that mark.
        DockDirty = false;
        InvalidateParentDock();
    }
    CallCachedPanelFunction(this, CACHED_ANIMATIONTHINK);
    // A hidden panel still gets its animation think and OnThink, but its script think and any
    // pending layout wait until it is visible.
    if (!IsVisible())
    {
        OnThink();
        return;
    }
    CallCachedPanelFunction(this, CACHED_THINK);
    if (HasFlag(NEEDS_LAYOUT))
        LayoutPass();
    OnThink();
}

void Panel::OnSizeChanged(int wide, int tall)
{
    CallPanelEvent(this, PanelScriptEvent::SizeChanged, {wide, tall});
    // Only marks the layout, so several size changes in one frame share a single pass in Think.
    InvalidateLayout(false, false);
}

void Panel::OnMousePressed(int code)
{
    // The capture is taken before the script runs, so the matching release reaches this panel even
    // if the cursor has left it by then.
    if (IsWorldClicker() && input())
        input()->SetMouseCapture(GetVPanel());
    CallPanelEventBool(this, PanelScriptEvent::MousePressed, {code});
}

void Panel::OnMouseReleased(int code)
{
    if (IsWorldClicker() && input())
        input()->SetMouseCapture(0);
    CallPanelEventBool(this, PanelScriptEvent::MouseReleased, {code});
}

// The script is asked first, and a true answer ends the matter. Otherwise the notice goes up to
// the parent, which can handle it in the same way.
void Panel::OnMouseWheeled(int delta)
{
    if (CallPanelEventBool(this, PanelScriptEvent::MouseWheeled, {delta}))
        return;
    KeyValues message("MouseWheeled", "delta", delta);
    if (VPANEL parent = GetVParent())
        ipanel()->SendMessage(parent, &message, GetVPanel());
}

void Panel::OnKeyCodePressed(int code)
{
    bool moved = EngineKeyNavigate(code);
    // The script hears of the key only when EngineKeyNavigate returned true or the panel has
    // PASS_UNHANDLED_INPUT. In the other case neither the script nor the parent gets it from here.
    if (!moved && !HasFlag(PASS_UNHANDLED_INPUT))
        return;
    if (CallPanelEventBool(this, PanelScriptEvent::KeyPressed, {code}))
        return;
    KeyValues message("KeyCodePressed", "code", code);
    if (VPANEL parent = GetVParent())
        ipanel()->SendMessage(parent, &message, GetVPanel());
}

// Unlike the press, a release has no navigation step or flag test before it: script first, then
// the parent.
void Panel::OnKeyCodeReleased(int code)
{
    if (CallPanelEventBool(this, PanelScriptEvent::KeyReleased, {code}))
        return;
    KeyValues message("KeyCodeReleased", "code", code);
    if (VPANEL parent = GetVParent())
        ipanel()->SendMessage(parent, &message, GetVPanel());
}

void Panel::SetFocus()
{
    Repaint();
    CallPanelEvent(this, PanelScriptEvent::FocusChanged, {true});
}

void Panel::KillFocus()
{
    Repaint();
    CallPanelEvent(this, PanelScriptEvent::FocusChanged, {false});
}

void Panel::CursorEntered()
{
    if (!EngineCursorEnterChecks())
        return;
    EngineTooltipEnter();
    // Set before OnCursorEntered, so the tooltip function and the script event already see the new
    // value.
    SetScriptBool(this, "Hovered", true);
    OnCursorEntered();
}

void Panel::CursorExited()
{
    // Cleared ahead of the checks, so the member cannot stay true when they refuse the exit.
    SetScriptBool(this, "Hovered", false);
    if (!EngineCursorEnterChecks())
        return;
    EngineTooltipExit();
    OnCursorExited();
}

void Panel::OnCursorEntered()
{
    // The tooltip changes before the script event on entering; on leaving the order is reversed,
    // with EndTooltip last.
    if (g_pMenuLua && LuaTable && !IsMarkedForDeletion())
        CallGlobalWithPanel("ChangeTooltip", this);
    CallPanelEvent(this, PanelScriptEvent::CursorEntered);
}

void Panel::OnCursorExited()
{
    CallPanelEvent(this, PanelScriptEvent::CursorExited);
    if (g_pMenuLua && LuaTable && !IsMarkedForDeletion())
        CallGlobalWithPanel("EndTooltip", this);
}

void Panel::CursorMoved(int x, int y)
{
    EngineDragDropCursorMoved(x, y);
    if (!EngineCursorEnterChecks())
        return;
    if (IsBuildGroupEnabled())
        EngineBuildGroupCursorMoved(x, y);
    // The drag and build group calls above take the coordinates as they came in; from here on x
    // and y are relative to this panel.
    ScreenToLocal(x, y);
    // While the application is not active the script is not asked, and OnCursorMoved runs
    // directly.
    if (g_pEngineClient && !g_pEngineClient->IsActiveApp())
    {
        OnCursorMoved(x, y);
        return;
    }
    // A true answer from the script suppresses OnCursorMoved.
    if (CallPanelEventBool(this, PanelScriptEvent::CursorMoved, {x, y}))
        return;
    OnCursorMoved(x, y);
}

void Panel::MousePressed(int code)
{
    if (!IsMouseCodeAllowed(code))
        return;
    long now = system() ? system()->GetTimeMillis() : 0;
    // A press less than 300 ms after the last double press skips the menu step and its script
    // hook: with the double press at 1000, one at 1250 is dispatched directly, while one at 1300
    // takes the normal path.
    if (HasFlag(TRIPLE_PRESS_ALLOWED) && now - m_LastDoublePressMillis < 300)
    {
        EngineMouseDispatch(code, false);
        return;
    }
    // A press anywhere first lets the open menus close (and raises the
    // script hook); this panel stays alive through it: removal is deferred.
    Menu::OnInternalMousePressed(this, code);
    EngineMouseDispatch(code, false);
}

void Panel::MouseDoublePressed(int code)
{
    if (!IsMouseCodeAllowed(code))
        return;
    Menu::OnInternalMousePressed(this, code);
    EngineMouseDispatch(code, true);
}

void Panel::KeyTyped(wchar_t unichar)
{
    if (!IsKeyCodeAllowed(int(unichar)))
        return;
    EngineKeyTypedDispatch(unichar);
}

// The script member is read on each request, so a script can switch tabbing on and off at run
// time. False means that no focus move was made.
bool Panel::RequestFocusPrev(VPANEL)
{
    if (g_pMenuLua && LuaTable && LuaTable->GetMemberBool("m_bDisableTabbing", false))
        return false;
    return EngineTabNavigate(false);
}

bool Panel::RequestFocusNext(VPANEL)
{
    if (g_pMenuLua && LuaTable && LuaTable->GetMemberBool("m_bDisableTabbing", false))
        return false;
    return EngineTabNavigate(true);
}

void Panel::OnScreenSizeChanged(int oldWide, int oldTall)
{
    // Every child hears of it too.
    std::vector<HPanel> children;
    for (int i = 0, count = GetChildCount(); i < count; ++i)
        children.push_back(ivgui()->PanelToHandle(ipanel()->GetChild(GetVPanel(), i)));
    for (HPanel handle : children)
    {
        if (VPANEL child = ivgui()->HandleToPanel(handle))
        {
            // A fresh message for each child, not deleted here because PostMessage takes it over.
            auto* message = new KeyValues("OnScreenSizeChanged");
            message->SetInt("oldwide", oldWide);
            message->SetInt("oldtall", oldTall);
            PostMessage(child, message);
        }
    }
    int screenWide = 0, screenTall = 0;
    if (surface())
        surface()->GetScreenSize(screenWide, screenTall);
    int x, y, wide, tall;
    GetBounds(x, y, wide, tall);
    // Only a panel that covered the old screen exactly follows the new size. After a change from
    // 1280x720 to 1920x1080, a panel at 0, 0 of 1280x720 grows, and one of 1280x700 keeps its
    // size.
    if (x == 0 && y == 0 && wide == oldWide && tall == oldTall)
    {
        SetPos(0, 0);
        SetSize(screenWide, screenTall);
    }
    CallPanelEvent(this, PanelScriptEvent::ScreenSizeChanged, {oldWide, oldTall, screenWide, screenTall});
    // With this flag set, LayoutPass keeps NEEDS_LAYOUT and leaves out PerformLayout until the
    // scheme has been applied.
    SetFlag(NEEDS_SCHEME_UPDATE);
    InvalidateLayout(false, false);
}

void Panel::ApplySchemeSettings(IScheme* schemeObject)
{
    // The library's colours come first, so whatever the script sets in its event is not
    // overwritten by them.
    EngineApplySchemeColors(schemeObject);
    CallPanelEvent(this, PanelScriptEvent::SchemeApplied);
    // The build group's own handling is not carried.
}

bool Panel::IsWithin(int x, int y)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (CallPanelEventProtected(this, PanelScriptEvent::HitTest, 1, {x, y}))
    {
        // Only a real boolean overrides the hit test. A script that returns nothing or another
        // type falls through to the clip rectangle; both ways pop the one result.
        if (lua->TypeAt(-1) == LuaType_Bool)
        {
            bool answer = lua->ToBoolean(-1);
            lua->Pop(1);
            return answer;
        }
        lua->Pop(1);
    }
    int x0, y0, x1, y1;
    GetClipRect(x0, y0, x1, y1);
    // Right and bottom are exclusive: for a clip from 10 to 20, x = 10 is inside and x = 20 is
    // outside.
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

void Panel::OnChildAdded(VPANEL child)
{
    // Only a warning; the child stays added and the script is still told.
    if (HasFlag(IN_PERFORM_LAYOUT))
        Warning("vgui: Adding child in layout!\n");
    if (GetManualPaintActive())
        return;
    Panel* childPanel = child && ipanel() ? ipanel()->GetPanel(child, GetControlsModuleName()) : nullptr;
    CallCachedPanelFunction(this, CACHED_ONCHILDADDED, {childPanel});
}
} // namespace vgui
