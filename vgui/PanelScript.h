// The module's script side of every panel: reading and pushing Panel
// values, the panel script events and the cached script functions.
#pragma once

#include <initializer_list>

#include "lua/LuaInternedStrings.h"
#include "vgui_controls/Panel.h"

class ILuaRuntime;

// The panel of a Panel value at the stack position of the menu state (or of
// the given runtime): null for a dead handle or a collected value. A value of
// another type RAISES the type error naming "Panel".
vgui::Panel* PanelArg(int position);
vgui::Panel* PanelArg(ILuaRuntime* lua, int position);
// Pushes the panel's Panel value (made on first use), nil for null.
void PushPanel(vgui::Panel* panel);

// The events panels raise into their script tables, by interned index.
namespace PanelScriptEvent
{
enum : int
{
    Removing = LuaInterned::PanelEventRemoving,
    NamedSignal = LuaInterned::PanelEventNamedSignal,
    CharacterInput = LuaInterned::PanelEventCharacterInput,
    SchemeApplied = LuaInterned::PanelEventSchemeApplied,
    BrowserConsoleMessage = LuaInterned::PanelEventBrowserConsoleMessage,
    ButtonClicked = LuaInterned::PanelEventButtonClicked,
    Activated = LuaInterned::PanelEventActivated,
    BrowserLoadStarted = LuaInterned::PanelEventBrowserLoadStarted,
    JavaScriptCall = LuaInterned::PanelEventJavaScriptCall,
    BrowserStringEvent0 = LuaInterned::PanelEventBrowserStringEvent0,
    BrowserStringEvent3 = LuaInterned::PanelEventBrowserStringEvent3,
    BrowserStringEvent2 = LuaInterned::PanelEventBrowserStringEvent2,
    BrowserTwoStringEvent8 = LuaInterned::PanelEventBrowserTwoStringEvent8,
    CursorEntered = LuaInterned::PanelEventCursorEntered,
    CursorExited = LuaInterned::PanelEventCursorExited,
    CursorMoved = LuaInterned::PanelEventCursorMoved,
    Deactivated = LuaInterned::PanelEventDeactivated,
    BrowserStringEvent7 = LuaInterned::PanelEventBrowserStringEvent7,
    BrowserLoadFinished = LuaInterned::PanelEventBrowserLoadFinished,
    FocusChanged = LuaInterned::PanelEventFocusChanged,
    TextEntryFocusGained = LuaInterned::PanelEventTextEntryFocusGained,
    KeyPressed = LuaInterned::PanelEventKeyPressed,
    KeyReleased = LuaInterned::PanelEventKeyReleased,
    TextEntryKeyTyped = LuaInterned::PanelEventTextEntryKeyTyped,
    TextEntryFocusLost = LuaInterned::PanelEventTextEntryFocusLost,
    MousePressed = LuaInterned::PanelEventMousePressed,
    MouseReleased = LuaInterned::PanelEventMouseReleased,
    MouseWheeled = LuaInterned::PanelEventMouseWheeled,
    ScreenSizeChanged = LuaInterned::PanelEventScreenSizeChanged,
    SizeChanged = LuaInterned::PanelEventSizeChanged,
    TextChanged = LuaInterned::PanelEventTextChanged,
    TextClicked = LuaInterned::PanelEventTextClicked,
    PerformLayout = LuaInterned::PanelEventPerformLayout,
    HitTest = LuaInterned::PanelEventHitTest,
};
} // namespace PanelScriptEvent

// One argument of an event, after the panel itself.
struct PanelEventArg
{
    enum Kind
    {
        Number,
        Boolean,
        String,
        PanelValue,
    };
    PanelEventArg(double value) : kind(Number), number(value) {}
    PanelEventArg(int value) : kind(Number), number(value) {}
    PanelEventArg(bool value) : kind(Boolean), boolean(value) {}
    PanelEventArg(const char* value) : kind(String), text(value) {}
    PanelEventArg(vgui::Panel* value) : kind(PanelValue), panel(value) {}

    Kind kind;
    double number = 0;
    bool boolean = false;
    const char* text = nullptr;
    vgui::Panel* panel = nullptr;
};

// Whether events may reach the panel's script table now (menu state, a
// script table that holds a value, and, unless for the removal event, not
// marked for deletion).
bool PanelEventGuard(vgui::Panel* panel, bool removal = false);
// A call: the results are dropped; errors are reported by the runtime.
void CallPanelEvent(vgui::Panel* panel, int event, std::initializer_list<PanelEventArg> args = {});
// A bool call: the script's result read as a boolean (false when skipped).
bool CallPanelEventBool(vgui::Panel* panel, int event, std::initializer_list<PanelEventArg> args = {});
// A protected call leaving resultCount values (-1: all) on success; false
// when skipped, missing or failed (nothing is left then).
bool CallPanelEventProtected(vgui::Panel* panel, int event, int resultCount,
                             std::initializer_list<PanelEventArg> args = {});
// The removal event of the destructor (no deletion test).
void CallPanelRemovalEvent(vgui::Panel* panel);
// A cached function (vgui::CachedLuaFunction); asBool: its result as a
// boolean (false when it did not run).
bool CallCachedPanelFunction(vgui::Panel* panel, int cached, std::initializer_list<PanelEventArg> args = {},
                             bool asBool = false);

// True while a panel is painted on demand.
bool GetManualPaintActive();
void SetManualPaintActive(bool active);
