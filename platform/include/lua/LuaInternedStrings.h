// The pool of interned strings that the host's Lua service keeps in every
// state. The module names script methods by index (ILuaRuntime::
// PushInternedString); the runtime maps each index to its name. This table is
// the single place where both sides agree on the numbers: add an entry here
// before pushing a new index (the runtime refuses unknown indices).
#pragma once

namespace LuaInterned
{
// Indices the runtime knows. The panel script events use 256 to 305.
enum Index : int
{
    // A fixed entry used by the runtime's own tests of the pool.
    PoolSelfTest = 1,

    // The panel script events. Each calls the script method "On" followed by
    // the event's name ("OnMousePressed" for PanelEventMousePressed), except
    // PerformLayout, whose name the layout warning fixes.
    PanelEventRemoving = 256,
    PanelEventNamedSignal = 271,
    PanelEventCharacterInput = 272,
    PanelEventSchemeApplied = 273,
    PanelEventBrowserConsoleMessage = 274,
    PanelEventButtonClicked = 275,
    PanelEventActivated = 276,
    PanelEventBrowserLoadStarted = 277,
    PanelEventJavaScriptCall = 278,
    PanelEventBrowserStringEvent0 = 279,
    PanelEventBrowserStringEvent3 = 280,
    PanelEventBrowserStringEvent2 = 281,
    PanelEventBrowserTwoStringEvent8 = 282,
    PanelEventCursorEntered = 283,
    PanelEventCursorExited = 284,
    PanelEventCursorMoved = 285,
    PanelEventDeactivated = 286,
    PanelEventBrowserStringEvent7 = 288,
    PanelEventBrowserLoadFinished = 289,
    PanelEventFocusChanged = 290,
    PanelEventTextEntryFocusGained = 291,
    PanelEventKeyPressed = 292,
    PanelEventKeyReleased = 293,
    PanelEventTextEntryKeyTyped = 294,
    PanelEventTextEntryFocusLost = 295,
    PanelEventMousePressed = 296,
    PanelEventMouseReleased = 297,
    PanelEventMouseWheeled = 298,
    PanelEventScreenSizeChanged = 299,
    PanelEventSizeChanged = 300,
    PanelEventTextChanged = 301,
    PanelEventTextClicked = 302,
    PanelEventPerformLayout = 303,
    PanelEventHitTest = 305,
    // The layout warning names this method: its name is fixed.
    PerformLayout = PanelEventPerformLayout,
};

struct Entry
{
    int index;
    const char* name;
};

inline constexpr Entry kEntries[] = {
    {PoolSelfTest, "InternedPoolSelfTest"},
    {PanelEventRemoving, "OnRemoving"},
    {PanelEventNamedSignal, "OnNamedSignal"},
    {PanelEventCharacterInput, "OnCharacterInput"},
    {PanelEventSchemeApplied, "OnSchemeApplied"},
    {PanelEventBrowserConsoleMessage, "OnBrowserConsoleMessage"},
    {PanelEventButtonClicked, "OnButtonClicked"},
    {PanelEventActivated, "OnActivated"},
    {PanelEventBrowserLoadStarted, "OnBrowserLoadStarted"},
    {PanelEventJavaScriptCall, "OnJavaScriptCall"},
    {PanelEventBrowserStringEvent0, "OnBrowserStringEvent0"},
    {PanelEventBrowserStringEvent3, "OnBrowserStringEvent3"},
    {PanelEventBrowserStringEvent2, "OnBrowserStringEvent2"},
    {PanelEventBrowserTwoStringEvent8, "OnBrowserTwoStringEvent8"},
    {PanelEventCursorEntered, "OnCursorEntered"},
    {PanelEventCursorExited, "OnCursorExited"},
    {PanelEventCursorMoved, "OnCursorMoved"},
    {PanelEventDeactivated, "OnDeactivated"},
    {PanelEventBrowserStringEvent7, "OnBrowserStringEvent7"},
    {PanelEventBrowserLoadFinished, "OnBrowserLoadFinished"},
    {PanelEventFocusChanged, "OnFocusChanged"},
    {PanelEventTextEntryFocusGained, "OnTextEntryFocusGained"},
    {PanelEventKeyPressed, "OnKeyPressed"},
    {PanelEventKeyReleased, "OnKeyReleased"},
    {PanelEventTextEntryKeyTyped, "OnTextEntryKeyTyped"},
    {PanelEventTextEntryFocusLost, "OnTextEntryFocusLost"},
    {PanelEventMousePressed, "OnMousePressed"},
    {PanelEventMouseReleased, "OnMouseReleased"},
    {PanelEventMouseWheeled, "OnMouseWheeled"},
    {PanelEventScreenSizeChanged, "OnScreenSizeChanged"},
    {PanelEventSizeChanged, "OnSizeChanged"},
    {PanelEventTextChanged, "OnTextChanged"},
    {PanelEventTextClicked, "OnTextClicked"},
    {PanelEventPerformLayout, "PerformLayout"},
    {PanelEventHitTest, "OnHitTest"},
};

// Indices run from 0 to kMaxIndex.
inline constexpr int kMaxIndex = 511;

// The name of an index, or null when the pool has no such entry.
constexpr const char* NameOf(int index)
{
    for (const Entry& entry : kEntries)
        if (entry.index == index)
            return entry.name;
    return nullptr;
}
} // namespace LuaInterned
