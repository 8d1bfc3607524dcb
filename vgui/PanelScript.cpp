// The module's extension of every panel: its fields and their defaults, the
// added virtual operations, the script table and userdata, their release,
// and what the destructor does around the library's teardown.
#include <cstring>

#include "foyer/Globals.h"
#include "lua/LuaClass.h"
#include "lua/LuaObject.h"
#include "tier0/dbg.h"
#include "vgui/IPanel.h"
#include "vgui/IVGui.h"
#include "vgui/PanelScript.h"
#include "vgui_controls/Controls.h"

// Every CLuaObject held here is made as exactly a CLuaObject (its slot
// layout is shared with the runtime, so its destructor stays non-virtual).
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"

namespace vgui
{
void Panel::Init(int x, int y, int wide, int tall)
{
    LuaTable = nullptr;
    LuaObject = nullptr;
    PaintedManually = false;
    RenderInScreenshots = true;
    DrawOnTop = false;
    NoClipping = false;
    AlphaMultiplier = 1.0f;
    LayoutDepth = 0;
    DockType = NODOCK;
    DockDirty = false;
    WorldClicker = false;
    for (CLuaObject*& cached : CachedLuaFunctions)
        cached = nullptr;
    HandleCell = nullptr;
    for (int i = 0; i < 4; ++i)
        DockPadding[i] = DockMargin[i] = 0;
    CreatedByLua = false;
    BeingRemoved = false;

    EngineInit(x, y, wide, tall);
    SetWorldClicker(false);
}

Panel::~Panel()
{
    // 1. the removal event, while the panel still looks alive to scripts
    BeingRemoved = true;
    CallPanelRemovalEvent(this);
    BeingRemoved = false;
    // 2. the library's teardown (children are deleted or detached here)
    EngineTeardown();
    // 3. out of the draw-on-top list
    SetDrawOnTop(false);
    // 4. every script value of the panel becomes a dead handle
    ReleaseLuaObjects();
}

// ---- added virtual operations ----------------------------------------------------------

bool Panel::IsMarkedForDeletion()
{
    return HasFlag(MARKED_FOR_DELETION);
}

void Panel::SetText(const char*) {}

void Panel::GetText(char*, int) {}

bool Panel::IsPaintedManually()
{
    return PaintedManually;
}

void Panel::SetPaintedManually(bool state)
{
    PaintedManually = state;
}

void Panel::DoModal() {}

void Panel::SetCommand(const char*) {}

int Panel::UnusedQuery()
{
    return 0;
}

bool Panel::HasLuaTable()
{
    return LuaTable != nullptr;
}

int Panel::GetCaretPos()
{
    return 0;
}

void Panel::SetCaretPos(int) {}

void Panel::OnActivate()
{
    CallPanelEvent(this, PanelScriptEvent::Activated);
}

void Panel::OnDeactivate()
{
    CallPanelEvent(this, PanelScriptEvent::Deactivated);
}

void Panel::SetWorldClicker(bool state)
{
    WorldClicker = state;
}

bool Panel::IsWorldClicker()
{
    return WorldClicker;
}

// ---- script objects ------------------------------------------------------------------------

CLuaObject* Panel::GetLuaTable()
{
    if (LuaTable)
        return LuaTable;
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
        return nullptr;
    if (LuaObject && LuaObject->GetType() != LuaType_Panel)
    {
        delete LuaObject;
        LuaObject = nullptr;
    }
    // A userdata kept from a closed state would be released while the new
    // table is being set up: let go of it first, as a push would.
    if (LuaObject && LuaObject->IsNil())
    {
        Msg("Panel object is fucked - might be using an older Lua interface.. why wasn't it cleared??\n");
        ReleaseLuaObjects();
    }
    ILuaObject* table = lua->NewTableObject();
    if (!table)
        return nullptr;
    LuaTable = new CLuaObject(table);
    PushPanel(this);
    // The push cannot release the table now, but stay safe if it did.
    if (!LuaTable)
        return nullptr;
    LuaTable->SetMemberObject("Panel", lua->ObjectAt(-1));
    // The userdata stays on the calling function's stack.
    return LuaTable;
}

void Panel::PushLuaObject(CLuaClass* panelClass)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (LuaObject)
    {
        if (LuaObject->IsNil())
        {
            Msg("Panel object is fucked - might be using an older Lua interface.. why wasn't it cleared??\n");
            ReleaseLuaObjects();
        }
        else if (LuaObject->GetType() == LuaType_Panel && HandleCell)
        {
            LuaObject->Push();
            return;
        }
        else if (LuaObject->GetType() == LuaType_Panel)
        {
            // Its cell was collected under it (a script ran __gc by hand):
            // the kept value is a dead handle, so a new one is made.
            delete LuaObject;
            LuaObject = nullptr;
        }
        else
        {
            Msg("NOT A PANEL!!!\n");
            delete LuaObject;
            LuaObject = nullptr;
        }
    }
    if (HandleCell)
        HandleCell->panel = nullptr;
    HandleCell = new PanelHandle{this};
    panelClass->Push(lua, HandleCell);
    LuaObject = new CLuaObject(-1, LuaType_None);
}

void Panel::ReleaseLuaObjects()
{
    static const int kReleaseOrder[CACHED_COUNT] = {
        CACHED_THINK, CACHED_PAINT, CACHED_PAINTOVER, CACHED_ANIMATIONTHINK, CACHED_ONCHILDREMOVED, CACHED_ONCHILDADDED,
    };
    for (int index : kReleaseOrder)
    {
        delete CachedLuaFunctions[index];
        CachedLuaFunctions[index] = nullptr;
    }
    if (HandleCell)
    {
        HandleCell->panel = nullptr;
        HandleCell = nullptr;
    }
    CLuaObject* table = LuaTable;
    LuaTable = nullptr;
    delete table;
    CLuaObject* object = LuaObject;
    LuaObject = nullptr;
    delete object;
}

void Panel::ReleaseLuaObjectsRecursive()
{
    ReleaseLuaObjects();
    // The children are walked by handle, so a release that changes the tree
    // (it runs no script itself) cannot leave a stale pointer behind.
    if (!m_VPanel || !ipanel() || !ivgui())
        return;
    std::vector<HPanel> children;
    for (int i = 0, count = ipanel()->GetChildCount(m_VPanel); i < count; ++i)
        children.push_back(ivgui()->PanelToHandle(ipanel()->GetChild(m_VPanel, i)));
    for (HPanel handle : children)
    {
        VPANEL child = ivgui()->HandleToPanel(handle);
        if (Panel* panel = child ? ipanel()->GetPanel(child, GetControlsModuleName()) : nullptr)
            panel->ReleaseLuaObjectsRecursive();
    }
}

void Panel::RefreshLuaFunctionCache()
{
    if (!g_pMenuLua || !LuaTable || !LuaTable->IsTable() || IsMarkedForDeletion())
        return;
    static const struct
    {
        const char* name;
        int index;
    } kCached[] = {
        {"Paint", CACHED_PAINT},
        {"PaintOver", CACHED_PAINTOVER},
        {"Think", CACHED_THINK},
        {"AnimationThink", CACHED_ANIMATIONTHINK},
        {"OnChildRemoved", CACHED_ONCHILDREMOVED},
        {"OnChildAdded", CACHED_ONCHILDADDED},
    };
    for (const auto& entry : kCached)
    {
        // The table read may run a script __index that releases this
        // panel's script objects: test again on every step.
        if (!LuaTable)
            return;
        CLuaObject member;
        LuaTable->GetMember(entry.name, &member);
        CLuaObject*& cached = CachedLuaFunctions[entry.index];
        if (member.IsFunction())
        {
            if (!cached)
                cached = new CLuaObject();
            cached->AssignFrom(&member);
        }
        else
        {
            delete cached;
            cached = nullptr;
        }
    }
}

void Panel::CallLuaChildRemoved(Panel* child)
{
    CallCachedPanelFunction(this, CACHED_ONCHILDREMOVED, {child});
}
} // namespace vgui
