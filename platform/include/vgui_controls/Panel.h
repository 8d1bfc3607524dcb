// vgui::Panel, the base of every panel of the panel library.
//
// One class, two halves: the panel library's own behaviour (fields, the
// engine's handlers, the Engine... steps) lives in platform/vgui_controls/;
// every member function that the module changes or adds is defined in the
// module's vgui/ files. Library code never touches a field of the module's
// block below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Color.h"
#include "vgui/IClientPanel.h"
#include "vgui/VGUI.h"

class KeyValues;
class CLuaObject;
class CLuaClass;

namespace vgui
{
class Panel;
class IScheme;
class BuildGroup;

// The heap cell a script Panel value points at: the panel it stands for,
// null once the panel let go of its script objects.
struct PanelHandle
{
    Panel* panel;
};

// ---- message maps -------------------------------------------------------------

// Pulls the typed parameters out of the message and calls the panel.
typedef void (*PanelMessageHandler)(Panel* panel, const KeyValues* params);

struct PanelMessageMapEntry
{
    const char* name;            // compared ignoring case
    PanelMessageHandler handler;
};

// One class's map, linked to its base class's map by name ("X" and
// "vgui::X" name the same class).
struct PanelMessageMap
{
    std::string className;
    std::string baseName;
    PanelMessageMap* base = nullptr;
    bool baseResolved = false;
    std::vector<PanelMessageMapEntry> entries;

    PanelMessageMap* Base();
};

// The registry: the map of a class, made on first use. A base name given
// later fills an empty one. Key-binding and animation maps use the same
// registry under their own kinds.
enum class PanelMapKind
{
    Message,
    KeyBinding,
    Animation,
};
PanelMessageMap* PanelMapOf(PanelMapKind kind, const char* className, const char* baseName = nullptr);
// Names of messages no map handled (the latest 64, for debugging).
const std::vector<std::string>& UnhandledPanelMessages();

// Adds an entry while the library loads.
struct PanelMessageRegistration
{
    PanelMessageRegistration(const char* className, const char* message, PanelMessageHandler handler);
};

// Inside a class body: names the class and its base for the class machinery.
// Each map first makes its base class's map (a qualified call), so the chain
// up to vgui::Panel is linked even when no panel of the base class was made.
#define DECLARE_PANEL_CLASS(className, baseClassName)                                                            \
public:                                                                                                          \
    const char* GetClassName() override { return #className; }                                                   \
    vgui::PanelMessageMap* GetMessageMap() override                                                              \
    {                                                                                                            \
        static vgui::PanelMessageMap* s_Map =                                                                    \
            (baseClassName::GetMessageMap(),                                                                     \
             vgui::PanelMapOf(vgui::PanelMapKind::Message, #className, #baseClassName));                         \
        return s_Map;                                                                                            \
    }                                                                                                            \
    vgui::PanelMessageMap* GetKeyBindingMap() override                                                           \
    {                                                                                                            \
        static vgui::PanelMessageMap* s_Map =                                                                    \
            (baseClassName::GetKeyBindingMap(),                                                                  \
             vgui::PanelMapOf(vgui::PanelMapKind::KeyBinding, #className, #baseClassName));                      \
        return s_Map;                                                                                            \
    }                                                                                                            \
    vgui::PanelMessageMap* GetAnimationMap() override                                                            \
    {                                                                                                            \
        static vgui::PanelMessageMap* s_Map =                                                                    \
            (baseClassName::GetAnimationMap(),                                                                   \
             vgui::PanelMapOf(vgui::PanelMapKind::Animation, #className, #baseClassName));                       \
        return s_Map;                                                                                            \
    }                                                                                                            \
                                                                                                                 \
private:

// At file scope: Class handles "Message" with a function(Panel*, const KeyValues*).
#define PANEL_MESSAGE_ENTRY(className, message, handler)                                                         \
    static const vgui::PanelMessageRegistration s_PanelMessage_##className##_##handler(#className, message, handler)

// ---- build factories ----------------------------------------------------------------

typedef Panel* (*PanelFactoryFn)();

// Registers a creator under a class name while the library loads.
struct PanelFactoryRegistration
{
    PanelFactoryRegistration(const char* className, PanelFactoryFn creator);
};
// A new panel of the class (name compared ignoring case), or null.
Panel* CreateControlByName(const char* className);

#define DECLARE_BUILD_FACTORY(className)                                                                         \
    static vgui::Panel* Create_##className() { return new className(nullptr, nullptr); }                         \
    static const vgui::PanelFactoryRegistration s_PanelFactory_##className(#className, &Create_##className)

// ---- the panel ----------------------------------------------------------------------

class Panel : public IClientPanel
{
public:
    // Bits of the library's 16-bit flag word.
    enum PanelFlag : uint16_t
    {
        MARKED_FOR_DELETION = 0x0001,
        NEEDS_LAYOUT = 0x0002,
        NEEDS_SCHEME_UPDATE = 0x0004,
        IN_PERFORM_LAYOUT = 0x0008,
        NEEDS_REPAINT = 0x0010,
        PAINT_ENABLED = 0x0020,
        PAINT_BACKGROUND_ENABLED = 0x0040,
        PAINT_BORDER_ENABLED = 0x0080,
        BORDER_PAINTS_FIRST = 0x0100,
        POST_CHILD_PAINT_ENABLED = 0x0200,
        AUTODELETE_ENABLED = 0x0400,
        PASS_UNHANDLED_INPUT = 0x0800,
        TRIPLE_PRESS_ALLOWED = 0x1000,
    };

    // Cursor codes: 1 is "none" (such a panel takes no hover), 2 the arrow.
    enum : int
    {
        CURSOR_NONE = 1,
        CURSOR_ARROW = 2,
    };

    Panel();
    explicit Panel(Panel* parent);
    Panel(Panel* parent, const char* name);

    // ---- IClientPanel ---------------------------------------------------------
    VPANEL GetVPanel() override { return m_VPanel; }
    Panel* GetPanel() override { return this; }
    const char* GetModuleName() override;
    const char* GetName() override { return m_Name.c_str(); }
    const char* GetClassName() override { return "Panel"; }
    void Think() override;
    void PerformApplySchemeSettings() override;
    void PaintTraverse(bool repaint, bool allowForce) override;
    void OnChildAdded(VPANEL child) override;
    void OnSizeChanged(int wide, int tall) override;
    void OnMessage(const KeyValues* params, VPANEL from) override;
    bool IsWithin(int x, int y) override;
    bool RequestFocusPrev(VPANEL panel = 0) override;
    bool RequestFocusNext(VPANEL panel = 0) override;
    void InternalFocusChanged(bool lost) override;
    void DeletePanel() override;
    bool IsAutoDeleteSet() override;

    // ---- the library's virtual operations ------------------------------------
    virtual ~Panel();
    virtual PanelMessageMap* GetMessageMap();
    virtual PanelMessageMap* GetKeyBindingMap();
    virtual PanelMessageMap* GetAnimationMap();
    virtual void OnThink();
    virtual void PerformLayout();
    virtual void ApplySchemeSettings(IScheme* scheme);
    virtual void ApplySettings(KeyValues* settings);
    virtual void GetSettings(KeyValues* settings);
    virtual void Paint();
    virtual void PaintBackground();
    virtual void PaintBorder();
    virtual void PostChildPaint();
    virtual void PaintAt(int x, int y);
    virtual void SetDrawOnTop(bool state);
    virtual void InvalidateLayout(bool layoutNow = false, bool reloadScheme = false);
    virtual void MarkForDeletion();
    virtual void OnScreenSizeChanged(int oldWide, int oldTall);
    virtual void OnCursorEntered();
    virtual void OnCursorExited();
    virtual void OnCursorMoved(int x, int y);
    virtual void OnMousePressed(int code);
    virtual void OnMouseDoublePressed(int code);
    virtual void OnMouseTriplePressed(int code);
    virtual void OnMouseReleased(int code);
    virtual void OnMouseWheeled(int delta);
    virtual void OnKeyCodePressed(int code);
    virtual void OnKeyCodeTyped(int code);
    virtual void OnKeyCodeReleased(int code);
    virtual void OnKeyTyped(wchar_t unichar);
    // Notices: the panel gained / lost the keyboard focus.
    virtual void SetFocus();
    virtual void KillFocus();

    // ---- the module's virtual operations (after the library's own) ----------
    virtual bool IsMarkedForDeletion();
    virtual void SetText(const char* text);
    virtual void GetText(char* buffer, int bufferSize);
    virtual bool IsPaintedManually();
    virtual void SetPaintedManually(bool state);
    virtual void DoModal();
    virtual void SetCommand(const char* command);
    virtual int UnusedQuery();
    virtual CLuaObject* GetLuaTable();
    virtual bool HasLuaTable();
    virtual int GetCaretPos();
    virtual void SetCaretPos(int position);
    virtual void PushLuaObject(CLuaClass* panelClass);
    virtual void OnActivate();
    virtual void OnDeactivate();
    virtual void InvalidateParentDock();
    virtual void InvalidateDock();
    virtual void SetWorldClicker(bool state);
    virtual bool IsWorldClicker();
    virtual void ReleaseLuaObjects();
    virtual void ReleaseLuaObjectsRecursive();

    // ---- tree and names -----------------------------------------------------------
    void SetName(const char* name);
    Panel* GetParent();
    VPANEL GetVParent();
    void SetParent(Panel* newParent);
    void SetParent(VPANEL newParent);
    // Re-parents with the module's rules (docking, child notices).
    void SetParentVPanel(VPANEL newParent);
    int GetChildCount();
    // A child of this module, or null (other modules' children read as null).
    Panel* GetChild(int index);
    bool HasParent(VPANEL potentialParent);

    // ---- geometry ------------------------------------------------------------------
    void SetPos(int x, int y);
    void GetPos(int& x, int& y);
    void SetSize(int wide, int tall);
    void GetSize(int& wide, int& tall);
    void SetWide(int wide);
    void SetTall(int tall);
    int GetWide();
    int GetTall();
    void SetBounds(int x, int y, int wide, int tall);
    void GetBounds(int& x, int& y, int& wide, int& tall);
    void SetMinimumSize(int wide, int tall);
    void GetMinimumSize(int& wide, int& tall);
    void LocalToScreen(int& x, int& y);
    void ScreenToLocal(int& x, int& y);
    void SetZPos(int z);
    int GetZPos();
    void MoveToFront();
    void MoveToBack();
    void GetClipRect(int& x0, int& y0, int& x1, int& y1);

    // ---- state ------------------------------------------------------------------------
    void SetVisible(bool state);
    bool IsVisible();
    void SetEnabled(bool state);
    bool IsEnabled();
    void SetAutoDelete(bool state);
    void SetProportional(bool state);
    bool IsProportional();
    void SetMouseInputEnabled(bool state);
    bool IsMouseInputEnabled();
    void SetKeyBoardInputEnabled(bool state);
    bool IsKeyBoardInputEnabled();
    void MakePopup(bool showTaskbarIcon = true, bool disabled = false);
    void SetPopup(bool state);
    bool IsPopup();
    void RequestFocus(int direction = 0);
    bool HasFocus();
    void SetTabPosition(int position) { m_TabPosition = position; }
    int GetTabPosition() const { return m_TabPosition; }
    void SetCursor(int cursor) { m_Cursor = cursor; }
    int GetCursor() const { return m_Cursor; }
    bool IsCursorNone() const { return m_Cursor == CURSOR_NONE; }
    void SetKeyBoardInputFlag(bool state) { m_bKeyBoardInputFlag = state; }
    bool GetKeyBoardInputFlag() const { return m_bKeyBoardInputFlag; }
    bool IsBuildGroupEnabled();
    BuildGroup* GetBuildGroup() const { return m_pBuildGroup; }
    void SetAllowTriplePress(bool state) { SetFlag(TRIPLE_PRESS_ALLOWED, state); }
    void SetPassUnhandledInput(bool state) { SetFlag(PASS_UNHANDLED_INPUT, state); }

    // ---- scheme and colours ------------------------------------------------------------
    void SetScheme(HScheme scheme);
    HScheme GetScheme();
    void SetFgColor(Color colour) { m_FgColor = colour; }
    void SetBgColor(Color colour) { m_BgColor = colour; }
    Color GetFgColor() const { return m_FgColor; }
    Color GetBgColor() const { return m_BgColor; }
    HFont GetSchemeFont() const { return m_Font; }
    // The library's own opacity of the panel (0..255).
    int GetEngineAlpha() const { return m_EngineAlpha; }
    void SetPaintEnabled(bool state) { SetFlag(PAINT_ENABLED, state); }
    void SetPaintBackgroundEnabled(bool state) { SetFlag(PAINT_BACKGROUND_ENABLED, state); }
    void SetPaintBorderEnabled(bool state) { SetFlag(PAINT_BORDER_ENABLED, state); }
    void SetPostChildPaintEnabled(bool state) { SetFlag(POST_CHILD_PAINT_ENABLED, state); }

    // ---- messages -------------------------------------------------------------------------
    void Repaint();
    // Posts (ownership passes to the panel system).
    void PostMessage(VPANEL target, KeyValues* message, float delaySeconds = 0.0f);
    void PostMessage(Panel* target, KeyValues* message, float delaySeconds = 0.0f);
    // A copy to every action-signal target; the message is deleted.
    void PostActionSignal(KeyValues* message);
    void AddActionSignalTarget(Panel* target);
    void AddActionSignalTarget(VPANEL target);
    // Delivered to the parent at once; the message is deleted.
    void CallParentFunction(KeyValues* message);
    // The named-pin machinery is not carried: both are no-ops.
    void ResolveNamedTarget() {}
    void UpdatePins() {}

    // ---- the library's flag word -------------------------------------------------------------
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool state = true)
    {
        m_Flags = state ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag);
    }

    // ---- the module's non-virtual operations ----------------------------------------------------
    void RefreshLuaFunctionCache();
    void CallLuaChildRemoved(Panel* child);
    void DockLayout();
    void LayoutPass();
    void SetAlpha(int alpha);
    int GetAlpha();
    // Paints the panels set to draw on top, in their order.
    static void PaintDrawOnTopList();

    // The library's input dispatchers (messages "CursorEntered", ...).
    void CursorEntered();
    void CursorExited();
    void CursorMoved(int x, int y);
    void MousePressed(int code);
    void MouseDoublePressed(int code);
    void MouseReleased(int code);
    void KeyCodeTyped(int code);
    void KeyTyped(wchar_t unichar);

protected:
    // The module's initialisation: its defaults, then EngineInit, then
    // SetWorldClicker(false) through the virtual table.
    void Init(int x, int y, int wide, int tall);

    // ---- the library's steps that changed functions call ---------------------------------------
    void EngineInit(int x, int y, int wide, int tall);
    // Tooltip, build group, detaching from the parent, deleting or detaching
    // the children, freeing the node and the names.
    void EngineTeardown();
    // Keyboard navigation to a neighbour; whether the focus moved.
    bool EngineKeyNavigate(int code);
    // Whether the cursor may enter (not cursor-none, mouse input on, no build group).
    bool EngineCursorEnterChecks();
    void EngineTooltipEnter() {}
    void EngineTooltipExit() {}
    void EngineDragDropCursorMoved(int x, int y) {}
    void EngineBuildGroupCursorMoved(int x, int y) {}
    // Double and triple press timing, the open-menu check, then the press.
    void EngineMouseDispatch(int code, bool isDouble);
    void EngineKeyTypedDispatch(wchar_t unichar);
    bool EngineTabNavigate(bool next);
    void EngineApplySchemeColors(IScheme* scheme);
    // Proportional setting and input states copied from the parent.
    void EngineParentRules();
    // When not repainting but forcing is allowed, a pending repaint request
    // turns into a repaint (and is cleared).
    void EngineRepaintRule(bool& repaint, bool allowForce);

    static bool IsMouseCode(int code);

    // ---- the library's fields ---------------------------------------------------------------
    VPANEL m_VPanel = 0;
    std::string m_Name;
    Color m_FgColor{255, 255, 255, 255};
    Color m_BgColor{0, 0, 0, 0};
    int m_EngineAlpha = 255;
    uint16_t m_Flags = 0;
    int m_Cursor = CURSOR_ARROW;
    int m_TabPosition = 0;
    BuildGroup* m_pBuildGroup = nullptr;
    std::vector<HPanel> m_ActionSignalTargets;
    HScheme m_Scheme = 0;
    HFont m_Font = 0;
    bool m_bKeyBoardInputFlag = false;
    long m_LastDoublePressMillis = -1000000;

public:
    // ---- the module's fields ------------------------------------------------------------------
    CLuaObject* LuaTable;
    CLuaObject* LuaObject;
    bool PaintedManually;
    bool RenderInScreenshots;
    bool DrawOnTop;
    bool NoClipping;
    float AlphaMultiplier;
    int16_t LayoutDepth;
    uint8_t DockType;
    bool DockDirty;
    bool WorldClicker;
    // AnimationThink, Think, Paint, PaintOver, OnChildRemoved, OnChildAdded.
    CLuaObject* CachedLuaFunctions[6];
    PanelHandle* HandleCell;
    int DockPadding[4];   // left, top, right, bottom
    int DockMargin[4];
    bool CreatedByLua;
    bool BeingRemoved;
};

// Dock types.
enum : uint8_t
{
    NODOCK = 0,
    FILL = 1,
    LEFT = 2,
    RIGHT = 3,
    TOP = 4,
    BOTTOM = 5,
};

// Index of each cached script function in Panel::CachedLuaFunctions.
enum CachedLuaFunction : int
{
    CACHED_ANIMATIONTHINK = 0,
    CACHED_THINK,
    CACHED_PAINT,
    CACHED_PAINTOVER,
    CACHED_ONCHILDREMOVED,
    CACHED_ONCHILDADDED,
    CACHED_COUNT,
};
} // namespace vgui
