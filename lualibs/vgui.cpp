// The vgui library: making panels from scripts and finding them again, and
// the global SetClipboardText.
#include <strings.h>

#include <cstdint>
#include <vector>

#include "foyer/Globals.h"
#include "foyer/RootPanels.h"
#include "lua/LuaUser.h"
#include "lualibs/PanelClass.h"
#include "vgui/IInput.h"
#include "vgui/IPanel.h"
#include "vgui/ISurface.h"
#include "vgui/ISystem.h"
#include "vgui/IVGui.h"
#include "vgui/LuaEditablePanel.h"
#include "vgui_controls/Controls.h"
#include "vgui_controls/Frame.h"
#include "vgui_controls/Panel.h"

// Lets scripts make panels by class name, find the panel under the mouse or with the keyboard
// focus, list the panels scripts have made, and set the clipboard. Creation looks the name up in a
// factory table, then marks the panel with CreatedByLua, the flag GetAll filters on. The lookups
// start from a VPANEL and go through ModulePanel to get an object that can be pushed to a script.
// The surface, input and system interfaces are tested before use, so without them a call gives
// false, an empty table or nothing.
LUA_LIBRARY(vgui);

namespace
{
vgui::Panel* CreateFrame()
{
    auto* frame = new vgui::Frame(nullptr, "Frame", true, true);
    frame->SetKeyBoardInputFlag(true);
    return frame;
}

vgui::Panel* CreateEditablePanel()
{
    return new vgui::LuaEditablePanel(nullptr, "EditablePanel");
}

vgui::Panel* CreatePlainPanel()
{
    return new vgui::Panel(nullptr, "Panel");
}

// Pairs a script-visible class name with the function that makes it; names are matched without
// regard to case.
struct FactoryRow
{
    const char* className;
    vgui::Panel* (*create)();
};

// Every class name scripts may ask for. A row without a creator names a
// class this build does not carry yet: it makes nothing, as an unknown name.
const FactoryRow kFactory[] = {
    {"Frame", CreateFrame},
    {"EditablePanel", CreateEditablePanel},
    {"Panel", CreatePlainPanel},
    {"Divider", CreatePlainPanel},
    {"Label", nullptr},
    {"URLLabel", nullptr},
    {"Button", nullptr},
    {"TextEntry", nullptr},
    {"RichText", nullptr},
    {"TGAImage", nullptr},
    {"AchievementIcon", nullptr},
    {"HTML", nullptr},
};

// Handles of the subtree in depth-first pre-order, the root first; without
// recursion, so a deep chain of panels cannot run the native stack out.
std::vector<vgui::HPanel> CollectPanels(vgui::VPANEL root)
{
    std::vector<vgui::HPanel> handles;
    vgui::IPanel* panels = vgui::ipanel();
    vgui::IVGui* core = vgui::ivgui();
    if (!root || !panels || !core)
        return handles;
    // An explicit stack of nodes still to visit. With children A and B under the root and C under
    // A, the handles come out as root, A, C, B.
    std::vector<vgui::VPANEL> pending{root};
    while (!pending.empty())
    {
        vgui::VPANEL node = pending.back();
        pending.pop_back();
        // A handle is kept instead of the raw VPANEL, because it can be resolved again later and
        // gives nothing once the panel is gone.
        handles.push_back(core->PanelToHandle(node));
        // Last child first on the stack, so the first child comes out first.
        for (int i = panels->GetChildCount(node) - 1; i >= 0; --i)
            if (vgui::VPANEL child = panels->GetChild(node, i))
                pending.push_back(child);
    }
    return handles;
}

// Panels can belong to different modules; the module name limits the result to objects of this
// one. A zero node or an absent panel interface also gives null, so callers have one case to test.
vgui::Panel* ModulePanel(vgui::VPANEL node)
{
    return node && vgui::ipanel() ? vgui::ipanel()->GetPanel(node, vgui::GetControlsModuleName()) : nullptr;
}

// UTF-8 to wide characters, up to the first zero byte; a byte that does not
// begin a valid sequence gives U+FFFD.
std::vector<wchar_t> WideFromUtf8(const unsigned char* text, size_t length)
{
    std::vector<wchar_t> wide;
    // Each pass uses up at least one byte and adds one character, so this room, with one more for
    // the caller's terminator, is enough.
    wide.reserve(length + 1);
    size_t i = 0;
    while (i < length && text[i] != 0)
    {
        unsigned char lead = text[i];
        uint32_t c = 0;
        int extra = 0;
        uint32_t minimum = 0;
        // The lead byte sets how many bytes follow and the smallest code point that length may
        // encode. Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot begin a sequence
        // and get -1.
        if (lead < 0x80)
            c = lead;
        else if (lead >= 0xC2 && lead <= 0xDF)
            c = lead & 0x1F, extra = 1, minimum = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            c = lead & 0x0F, extra = 2, minimum = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            c = lead & 0x07, extra = 3, minimum = 0x10000;
        else
            extra = -1;
        bool valid = extra >= 0;
        // Each following byte adds six bits: E2 82 AC starts at 0x2, becomes 0x82 and ends as
        // 0x20AC.
        for (int k = 1; valid && k <= extra; ++k)
        {
            // The length is tested first, so a sequence cut off at the end is invalid and nothing
            // past the text is read.
            if (i + k >= length || (text[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (text[i + k] & 0x3F);
        }
        // Refuses overlong forms, values beyond Unicode and surrogates. E0 80 80, for one, decodes
        // to 0, which is below the 0x800 minimum for three bytes.
        if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid)
        {
            // Only one byte is skipped, so a good character right after a broken lead survives: E2
            // 41 gives U+FFFD and then A.
            wide.push_back(wchar_t(0xFFFD));
            ++i;
            continue;
        }
        // One element holds a whole code point, which relies on a 32-bit wchar_t as on Linux.
        wide.push_back(wchar_t(c));
        i += size_t(extra) + 1;
    }
    return wide;
}
} // namespace

vgui::Panel* CreateLuaPanelByClassName(const char* className)
{
    if (!className)
        return nullptr;
    // Both names lead to the HTML row, which has no creator, so they currently give null.
    if (strcasecmp(className, "Awesomium") == 0 || strcasecmp(className, "Chromium") == 0)
        className = "HTML";
    for (const FactoryRow& row : kFactory)
        if (strcasecmp(className, row.className) == 0)
            return row.create ? row.create() : nullptr;
    return nullptr;
}

static int VguiCreate(ILuaRuntime* lua)
{
    const char* className = lua->CheckString(1);
    vgui::Panel* panel = CreateLuaPanelByClassName(className);
    if (!panel)
    {
        // Reporting does not end the call by itself; returning no results gives the script nil.
        lua->ReportErrorFormatted("vgui.Create failed to create the VGUI component (%s)", className);
        return 0;
    }
    panel->CreatedByLua = true;
    // With auto-delete set, the panel is freed together with its parent.
    panel->SetAutoDelete(true);
    if (lua->TypeAt(2) == LuaType_Panel)
    {
        // A refused parent, or a dead one, leaves the panel without a parent.
        vgui::Panel* parent = PanelArg(lua, 2);
        if (IsValidLuaParent(parent))
            panel->SetParent(parent);
    }
    else
    {
        if (lua->TypeAt(2) != LuaType_Nil)
            lua->ReportErrorFormatted("bad argument #2 to 'Create' (Panel expected, got %s)", lua->TypeNameAt(2));
        // Reached for nil and also for a wrong type, which is reported but still yields a panel
        // under the menu's base panel.
        panel->SetParent(GetMenuBasePanel());
    }
    if (lua->TypeAt(3) == LuaType_String)
        panel->SetName(lua->ToString(3));
    else if (lua->TypeAt(3) != LuaType_Nil)
        lua->ReportErrorFormatted("bad argument #3 to 'Create' (string expected, got %s)", lua->TypeNameAt(3));
    PushPanel(panel);
    panel->InvalidateLayout(false, false);
    return 1;
}
LUA_FUNCTION(vgui, Create, VguiCreate);

static int VguiGetWorldPanel(ILuaRuntime* lua)
{
    vgui::Panel* base = GetMenuBasePanel();
    if (!base)
    {
        lua->PushNil();
        return 1;
    }
    PushPanel(base);
    return 1;
}
LUA_FUNCTION(vgui, GetWorldPanel, VguiGetWorldPanel);

static int VguiCursorVisible(ILuaRuntime* lua)
{
    lua->PushBoolean(vgui::surface() && vgui::surface()->IsCursorVisible());
    return 1;
}
LUA_FUNCTION(vgui, CursorVisible, VguiCursorVisible);

static int VguiIsHoveringWorld(ILuaRuntime* lua)
{
    bool hovering = false;
    if (vgui::surface() && vgui::input() && vgui::surface()->IsCursorVisible())
    {
        vgui::Panel* base = GetMenuBasePanel();
        // True only when the mouse is over the base panel itself; a panel lying on top of it makes
        // this false.
        hovering = base && vgui::input()->GetMouseOver() == base->GetVPanel();
    }
    lua->PushBoolean(hovering);
    return 1;
}
LUA_FUNCTION(vgui, IsHoveringWorld, VguiIsHoveringWorld);

static int VguiGetHoveredPanel(ILuaRuntime* lua)
{
    vgui::Panel* panel = vgui::input() ? ModulePanel(vgui::input()->GetMouseOver()) : nullptr;
    if (!panel)
        return 0;
    PushPanel(panel);
    return 1;
}
LUA_FUNCTION(vgui, GetHoveredPanel, VguiGetHoveredPanel);

static int VguiGetKeyboardFocus(ILuaRuntime* lua)
{
    vgui::Panel* panel = vgui::input() ? ModulePanel(vgui::input()->GetFocus()) : nullptr;
    if (!panel)
        return 0;
    PushPanel(panel);
    return 1;
}
LUA_FUNCTION(vgui, GetKeyboardFocus, VguiGetKeyboardFocus);

static int VguiFocusedHasParent(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    if (!panel)
        return 0;
    vgui::VPANEL focus = vgui::input() ? vgui::input()->GetFocus() : 0;
    // Without a focused panel the answer is false; an invalid argument has already returned no
    // value at all.
    lua->PushBoolean(focus && vgui::ipanel() && vgui::ipanel()->HasParent(focus, panel->GetVPanel()));
    return 1;
}
LUA_FUNCTION(vgui, FocusedHasParent, VguiFocusedHasParent);

static int VguiGetAll(ILuaRuntime* lua)
{
    std::vector<vgui::HPanel> handles;
    if (vgui::surface())
        handles = CollectPanels(vgui::surface()->GetEmbeddedPanel());
    // The count is an upper bound used to reserve room, as panels not made by scripts are skipped
    // below.
    lua->CreateTable(int(handles.size()), 0);
    int table = lua->GetTop();
    // Advances only for panels that are kept, so the script gets an array from 1 without holes.
    int next = 1;
    for (vgui::HPanel handle : handles)
    {
        // The handle is resolved only now, so a panel that has gone since the walk comes back as
        // null and is skipped.
        vgui::Panel* panel = ModulePanel(vgui::ivgui()->HandleToPanel(handle));
        if (!panel || !panel->CreatedByLua)
            continue;
        lua->PushNumber(next++);
        PushPanel(panel);
        // Takes the key and the panel off the stack; the table index is absolute, so the pushes
        // before it do not shift it.
        lua->SetTable(table);
    }
    return 1;
}
LUA_FUNCTION(vgui, GetAll, VguiGetAll);

static int GlobalSetClipboardText(ILuaRuntime* lua)
{
    size_t length = 0;
    const char* text = lua->CheckString(1, &length);
    // Texts of 0xFFFFF bytes or more are ignored.
    if (length + 1 > 0xFFFFF || !vgui::system())
        return 0;
    // Read as UTF-8 whatever the process locale is.
    std::vector<wchar_t> wide = WideFromUtf8(reinterpret_cast<const unsigned char*>(text), length);
    // The terminator is stored but not counted: "hi" makes three elements and a length of 2.
    wide.push_back(L'\0');
    vgui::system()->SetClipboardText(wide.data(), int(wide.size() - 1));
    return 0;
}
LUA_GLOBAL_FUNCTION(SetClipboardText, GlobalSetClipboardText);
