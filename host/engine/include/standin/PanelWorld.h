// The stand-in panel system: panel nodes with self-clearing handles, posted
// messages, deferred deletion, the frame pump (the order is written down in
// vgui/IVGui.h), a drawing surface that records every call with its state,
// input state with its driver, schemes and the panel system's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Color.h"
#include "vgui/IClientPanel.h"
#include "vgui/IInput.h"
#include "vgui/IInputInternal.h"
#include "vgui/IPanel.h"
#include "vgui/IScheme.h"
#include "vgui/ISurface.h"
#include "vgui/ISystem.h"
#include "vgui/IVGui.h"

class KeyValues;

namespace StandIn
{
class Surface;
class PanelInput;
class PanelSystem;

// One panel of the panel system.
struct PanelNode
{
    vgui::IClientPanel* client = nullptr;
    std::string module;
    PanelNode* parent = nullptr;
    std::vector<PanelNode*> children;   // z ascending, stable
    int x = 0, y = 0, wide = 64, tall = 24;
    int minWide = 0, minTall = 0;
    int z = 0;
    bool visible = true;
    bool enabled = true;
    bool popup = false;
    bool topmost = false;
    bool keyboardInput = true;
    bool mouseInput = true;
    bool proportional = false;
    bool clipOverride = false;
    int clip[4] = {0, 0, 0, 0};
    vgui::HPanel handle = vgui::INVALID_PANEL;
};

// "VGUI_ivgui008": nodes, handles, messages, deletion, the frame.
class VGui final : public vgui::IVGui
{
public:
    VGui();
    ~VGui();
    void Attach(Surface* surface, PanelInput* input, PanelSystem* system);

    void FlushPending() override;
    bool IsRunning() override { return true; }
    vgui::VPANEL AllocPanel(vgui::IClientPanel* client, const char* moduleName) override;
    void FreePanel(vgui::VPANEL panel) override;
    vgui::HPanel PanelToHandle(vgui::VPANEL panel) override;
    vgui::VPANEL HandleToPanel(vgui::HPanel handle) override;
    void PostMessage(vgui::VPANEL target, KeyValues* message, vgui::VPANEL from, float delaySeconds) override;
    void MarkPanelForDeletion(vgui::VPANEL panel) override;
    void RunFrame() override;

    // A screen-sized node without a client under the root (the engine's
    // own roots); it lives as long as the panel system.
    vgui::VPANEL AllocRootNode();
    // The live node of a handle, or null.
    PanelNode* Resolve(vgui::HPanel handle) const;
    // The node behind a VPANEL, or null when it is not a live node.
    PanelNode* Node(vgui::VPANEL panel) const;
    PanelNode* Root() const { return m_pRoot; }
    vgui::VPANEL RootPanel() const { return vgui::VPANEL(m_pRoot); }
    // The root covers the screen.
    void RootSize(int& wide, int& tall) const;
    // Handles of the subtree (root included), parents before children.
    std::vector<vgui::HPanel> SnapshotTree(PanelNode* root) const;
    // Every node whose client name is name (tests).
    std::vector<vgui::VPANEL> FindByName(const std::string& name) const;
    size_t NodeCount() const { return m_Live.size(); }
    // The panel system's shutdown: every panel still alive is deleted
    // through its client, and nodes the client left behind are freed.
    void DeleteRemainingPanels();
    size_t QueuedMessages() const { return m_Messages.size(); }

    // Messages that reached a panel, "<name>:<message>" (kept while recording).
    bool recordMessages = false;
    std::vector<std::string> delivered;
    int flushes = 0;
    int frames = 0;

private:
    struct Message
    {
        vgui::HPanel target;
        vgui::HPanel from;
        KeyValues* message;
        long due;   // system clock, milliseconds
    };

    void DeliverDue(bool all);
    void RunDeletions();
    void Deliver(const Message& message);

    PanelNode* m_pRoot = nullptr;
    std::unordered_set<PanelNode*> m_Live;
    std::vector<PanelNode*> m_Slots;        // index = slot
    std::vector<uint32_t> m_Serials;
    std::deque<uint32_t> m_FreeSlots;       // reused oldest first
    std::deque<Message> m_Messages;
    std::vector<vgui::HPanel> m_Deletions;
    Surface* m_pSurface = nullptr;
    PanelInput* m_pInput = nullptr;
    PanelSystem* m_pSystem = nullptr;
};

// "VGUI_Panel009".
class PanelQueries final : public vgui::IPanel
{
public:
    explicit PanelQueries(VGui& vgui) : m_VGui(vgui) {}

    int GetChildCount(vgui::VPANEL panel) override;
    vgui::VPANEL GetChild(vgui::VPANEL panel, int index) override;
    vgui::VPANEL GetParent(vgui::VPANEL panel) override;
    bool SetParent(vgui::VPANEL panel, vgui::VPANEL newParent) override;
    bool HasParent(vgui::VPANEL panel, vgui::VPANEL potentialParent) override;
    void MoveToFront(vgui::VPANEL panel) override;
    void MoveToBack(vgui::VPANEL panel) override;
    const char* GetName(vgui::VPANEL panel) override;
    const char* GetClassName(vgui::VPANEL panel) override;
    const char* GetModuleName(vgui::VPANEL panel) override;
    vgui::IClientPanel* Client(vgui::VPANEL panel) override;
    vgui::Panel* GetPanel(vgui::VPANEL panel, const char* moduleName) override;
    void SetPos(vgui::VPANEL panel, int x, int y) override;
    void GetPos(vgui::VPANEL panel, int& x, int& y) override;
    void SetSize(vgui::VPANEL panel, int wide, int tall) override;
    void GetSize(vgui::VPANEL panel, int& wide, int& tall) override;
    void SetMinimumSize(vgui::VPANEL panel, int wide, int tall) override;
    void GetMinimumSize(vgui::VPANEL panel, int& wide, int& tall) override;
    void SetZPos(vgui::VPANEL panel, int z) override;
    int GetZPos(vgui::VPANEL panel) override;
    void GetAbsPos(vgui::VPANEL panel, int& x, int& y) override;
    void GetClipRect(vgui::VPANEL panel, int& x0, int& y0, int& x1, int& y1) override;
    void SetClipRectOverride(vgui::VPANEL panel, bool enabled, int x0, int y0, int x1, int y1) override;
    void Solve(vgui::VPANEL) override {}
    void SetVisible(vgui::VPANEL panel, bool state) override;
    bool IsVisible(vgui::VPANEL panel) override;
    void SetEnabled(vgui::VPANEL panel, bool state) override;
    bool IsEnabled(vgui::VPANEL panel) override;
    void SetPopup(vgui::VPANEL panel, bool state) override;
    bool IsPopup(vgui::VPANEL panel) override;
    void SetTopmostPopup(vgui::VPANEL panel, bool state) override;
    bool IsTopmostPopup(vgui::VPANEL panel) override;
    void SetKeyBoardInputEnabled(vgui::VPANEL panel, bool state) override;
    bool IsKeyBoardInputEnabled(vgui::VPANEL panel) override;
    void SetMouseInputEnabled(vgui::VPANEL panel, bool state) override;
    bool IsMouseInputEnabled(vgui::VPANEL panel) override;
    void SetProportional(vgui::VPANEL panel, bool state) override;
    bool IsProportional(vgui::VPANEL panel) override;
    void PaintTraverse(vgui::VPANEL panel, bool repaint, bool allowForce) override;
    void Think(vgui::VPANEL panel) override;
    void SendMessage(vgui::VPANEL panel, const KeyValues* message, vgui::VPANEL from) override;

private:
    VGui& m_VGui;
};

// One call on the surface with the state it was made in. Besides the drawing
// calls, the steps of the paint traversal are recorded: "PushMakeCurrent" and
// "PopMakeCurrent" (target), "Invalidate", "FinishPanelPaint", "PaintPanelTree"
// and "SolveTraverse" (target: the panel asked about), "DisableClipping"
// (values: 1 off, 0 on again).
struct DrawRecord
{
    std::string call;   // "DrawFilledRect"
    int x0, y0, x1, y1;
    Color colour;       // current draw colour
    vgui::VPANEL target = 0;      // current drawing target (0: none)
    float alpha = 1.0f;           // current alpha multiplier
    bool clippingDisabled = false;
    int texture = -1;             // current texture id (-1: none)
    Color textColour{};           // current text colour
    vgui::HFont font = 0;         // current text font
    // Float arguments: line ends, texture coordinates, circle radius and
    // segments; vertices of polygons; text of DrawPrintText with its draw
    // type (x0, y0 hold the text position then).
    std::vector<float> values{};
    std::vector<vgui::Vertex_t> vertices{};
    std::wstring text{};
    int drawType = 0;
};

class Surface;

// "MatSystemSurface008": the same surface seen by the material system.
class MatSystemSurface final : public IMatSystemSurface
{
public:
    void DisableClipping(bool disable) override;
    void GetClippingRect(int& left, int& top, int& right, int& bottom, bool& disabled) override;
    void DrawSetTextureMaterial(int id, IMaterial* material) override;
    void DrawOutlinedCircle(int x, int y, int radius, int segments) override;

    void Attach(Surface* surface) { m_pSurface = surface; }

    bool clippingDisabled = false;
    int clippingSwitches = 0;

private:
    Surface* m_pSurface = nullptr;
};

// A font of the surface with the arguments of its last glyph set.
struct SurfaceFont
{
    std::string face;
    int tall = 0;
    int weight = 0;
    int blur = 0;
    int scanlines = 0;
    int flags = 0;
    bool extended = false;
    int glyphSets = 0;    // SetFontGlyphSet calls on it
};

// A texture id of the surface: bound to a file, a material, or nothing.
struct SurfaceTexture
{
    bool hasFile = false;
    std::string file;
    IMaterial* material = nullptr;
    bool procedural = false;
};

// "VGUI_Surface030", headless: records instead of drawing.
class Surface final : public vgui::ISurface
{
public:
    Surface(VGui& vgui, MatSystemSurface& matSurface);

    void ClearTemporaryCaches() override;
    void GetScreenSize(int& wide, int& tall) override;
    vgui::VPANEL GetEmbeddedPanel() override;
    void MovePanelToTop(vgui::VPANEL panel) override;
    void DrawSetColor(int r, int g, int b, int a) override;
    void DrawSetColor(Color colour) override;
    void DrawFilledRect(int x0, int y0, int x1, int y1) override;
    void PushMakeCurrent(vgui::VPANEL panel, bool useInsets) override;
    void PopMakeCurrent(vgui::VPANEL panel) override;
    float DrawGetAlphaMultiplier() override { return alphaMultiplier; }
    void DrawSetAlphaMultiplier(float alpha) override { alphaMultiplier = alpha; }
    bool ShouldPaintChildPanel(vgui::VPANEL child) override;
    void Invalidate(vgui::VPANEL panel) override;
    void FinishPanelPaint(vgui::VPANEL panel) override;
    void PaintPanelTree(vgui::VPANEL panel, bool unused) override;
    void SolveTraverse(vgui::VPANEL panel, bool forceApplySchemeSettings) override;
    bool IsCursorVisible() override { return cursorVisible; }
    void PlaySound(const char* fileName) override;
    Color DrawGetColor() override { return drawColour; }
    void DrawSetTextColor(Color colour) override { textColour = colour; }
    Color DrawGetTextColor() override { return textColour; }
    void DrawOutlinedRect(int x0, int y0, int x1, int y1) override;
    void DrawLine(float x0, float y0, float x1, float y1) override;
    void DrawSetTextPos(int x, int y) override;
    void DrawGetTextPos(int& x, int& y) override;
    void GetPaintTranslation(int& x, int& y) override;
    void GetClippingRect(int& left, int& top, int& right, int& bottom, bool& disabled) override;
    int DrawGetTextureId(const char* fileName) override;
    int CreateNewTextureID(bool procedural) override;
    void DrawSetTextureFile(int id, const char* fileName, int hardwareFilter, bool forceReload) override;
    bool DrawGetTextureFile(int id, char* out, int outSize) override;
    void DrawSetTexture(int id) override;
    void DrawGetTextureSize(int id, int& wide, int& tall) override;
    void DrawTexturedRect(int x0, int y0, int x1, int y1) override;
    void DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1) override;
    void DrawTexturedPolygon(int count, vgui::Vertex_t* vertices, bool clipVertices) override;
    vgui::HFont CreateFont() override;
    bool SetFontGlyphSet(vgui::HFont font, const char* faceName, int tall, int weight, int blur, int scanlines,
                         int flags, bool extended) override;
    void ResetFontCaches() override;
    const char* GetFontName(vgui::HFont font) override;
    void DrawSetTextFont(vgui::HFont font) override { textFont = font; }
    void DrawPrintText(const wchar_t* text, int length, vgui::FontDrawType_t drawType) override;
    void GetTextSize(vgui::HFont font, const wchar_t* text, int& wide, int& tall) override;

    // The material side binds materials and draws circles through these.
    void BindMaterial(int id, IMaterial* material);
    void RecordCircle(int x, int y, int radius, int segments);
    // A font of the panel system that is not made through CreateFont (the
    // scheme's fonts).
    void AddFont(vgui::HFont font, const std::string& face, int tall);
    const SurfaceFont* Font(vgui::HFont font) const;
    const SurfaceTexture* Texture(int id) const;

    // Test-only: changes the screen size and posts "OnScreenSizeChanged"
    // {"oldwide", "oldtall"} to the root's children.
    void SetScreenSize(int wide, int tall);
    // The frame's paint: the panels at the top of the tree (the root's
    // children, the panels under the engine's own roots in their place), in
    // order, each from alpha 1.
    void PaintFrame();
    vgui::VPANEL CurrentTarget() const { return m_Targets.empty() ? 0 : m_Targets.back(); }

    int screenWide = 1280;
    int screenTall = 720;
    Color drawColour{255, 255, 255, 255};
    float alphaMultiplier = 1.0f;
    bool cursorVisible = true;
    std::vector<DrawRecord> draws;
    std::vector<std::string> sounds;
    int cacheClears = 0;
    Color textColour{255, 255, 255, 255};
    int textX = 0;
    int textY = 0;
    vgui::HFont textFont = 0;
    int currentTexture = -1;
    int fontCacheResets = 0;
    // Faces that SetFontGlyphSet refuses (tests).
    std::set<std::string> refusedFaces;
    // Sizes of texture files (tests); files not listed are 32 by 32.
    std::map<std::string, std::pair<int, int>> textureFileSizes;
    // A test may refuse children (ShouldPaintChildPanel).
    std::function<bool(vgui::VPANEL)> childPaintFilter;
    // Off, nothing is kept in draws (benchmarks of the paint traversal).
    bool recording = true;

    // A record of the call with the current state (a scratch one, not kept,
    // while recording is off).
    DrawRecord& RecordDraw(const char* call, int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0);

private:
    void Record(const char* call, int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0);

    DrawRecord m_Scratch;

    VGui& m_VGui;
    MatSystemSurface& m_MatSurface;
    std::vector<vgui::VPANEL> m_Targets;
    std::map<vgui::HFont, SurfaceFont> m_Fonts;
    vgui::HFont m_NextFont = 1;
    std::map<int, SurfaceTexture> m_Textures;
    int m_NextTexture = 1;
};

// "VGUI_Input005".
class PanelInput final : public vgui::IInput
{
public:
    explicit PanelInput(VGui& vgui) : m_VGui(vgui) {}

    void GetCursorPos(int& x, int& y) override;
    void SetCursorPos(int x, int y) override;
    vgui::VPANEL GetFocus() override;
    void RequestFocus(vgui::VPANEL panel) override;
    vgui::VPANEL GetMouseOver() override;
    void SetMouseCapture(vgui::VPANEL panel) override;
    vgui::VPANEL GetMouseCapture() override;
    void SetAppModalSurface(vgui::VPANEL panel) override;
    void ReleaseAppModalSurface() override;
    vgui::VPANEL GetAppModalSurface() override;
    // The button queries and the cursor calls are logged ("input.").
    bool IsMouseDown(int code) override;
    bool WasMousePressed(int code) override;
    bool WasMouseDoublePressed(int code) override;
    bool WasMouseReleased(int code) override;
    bool IsKeyDown(int code) override;
    bool WasKeyPressed(int code) override;
    bool WasKeyReleased(int code) override;
    bool WasKeyTyped(int code) override;

    // The driver's side.
    void MoveCursor(int x, int y)
    {
        cursorX = x;
        cursorY = y;
    }
    void SetMouseOver(vgui::VPANEL panel) { m_hMouseOver = m_VGui.PanelToHandle(panel); }
    void ButtonPressed(int code, bool isDouble);
    void ButtonReleased(int code);
    void KeyTyped(int code) { m_Typed.insert(code); }
    // End of a frame: the edges are cleared.
    void ResetEdges();

    int cursorX = 0;
    int cursorY = 0;

private:
    VGui& m_VGui;
    vgui::HPanel m_hFocus = vgui::INVALID_PANEL;
    vgui::HPanel m_hMouseOver = vgui::INVALID_PANEL;
    vgui::HPanel m_hCapture = vgui::INVALID_PANEL;
    vgui::HPanel m_hAppModal = vgui::INVALID_PANEL;
    std::set<int> m_Down, m_Pressed, m_DoublePressed, m_Released, m_Typed;
};

// "VGUI_InputInternal001": the engine's feed of input into the panel system.
class InputInternal final : public IInputInternal
{
public:
    InputInternal(VGui& vgui, PanelQueries& panels, PanelInput& input) : m_VGui(vgui), m_Panels(panels), m_Input(input) {}

    void SetMouseButtonState(int mouseCode, bool pressed) override;
    void GetCursorPos(int& x, int& y) override;
    void SetCursorPos(int x, int y) override;
    bool InternalCursorMoved(int x, int y) override;
    bool InternalMousePressed(int mouseCode) override;
    bool InternalMouseDoublePressed(int mouseCode) override;
    bool InternalMouseReleased(int mouseCode) override;
    bool InternalMouseWheeled(int delta) override;
    bool InternalKeyCodePressed(int keyCode) override;
    void InternalKeyCodeTyped(int keyCode) override;
    void InternalKeyTyped(wchar_t unichar) override;
    bool InternalKeyCodeReleased(int keyCode) override;

    // The panel under a screen point (children walked from the top down:
    // visible, mouse input enabled, the client's IsWithin), 0 for none.
    vgui::VPANEL PanelAt(int x, int y);

    int cursorX = 0;
    int cursorY = 0;

private:
    vgui::VPANEL FindUnder(vgui::VPANEL panel, int x, int y, int depth);
    // The capture panel, else the hovered one; 0 when input is blocked by
    // an application-modal panel elsewhere.
    vgui::VPANEL MouseTarget();
    vgui::VPANEL KeyTarget();
    void Send(vgui::VPANEL target, KeyValues* message);

    VGui& m_VGui;
    PanelQueries& m_Panels;
    PanelInput& m_Input;
};

// One scheme: colours and fonts by name.
class Scheme final : public vgui::IScheme
{
public:
    Color GetColor(const char* name, Color defaultColour) override;
    vgui::HFont GetFont(const char* name, bool proportional) override;
    const char* GetFontName(vgui::HFont font) override;

    std::map<std::string, Color> colours;
    std::map<std::string, vgui::HFont> fonts;
};

class SchemeManager final : public vgui::ISchemeManager
{
public:
    SchemeManager();
    vgui::HScheme LoadSchemeFromFileEx(vgui::VPANEL sizingPanel, const char* fileName, const char* tag) override;
    vgui::HScheme GetScheme(const char* tag) override;
    vgui::IScheme* GetIScheme(vgui::HScheme) override { return &scheme; }
    vgui::HScheme GetDefaultScheme() override { return 1; }

    Scheme scheme;

private:
    std::map<std::string, vgui::HScheme> m_Schemes;
};

// "VGUI_System010": the panel system's clock follows the engine clock
// unless a test sets it; the clipboard is recorded.
class PanelSystem final : public vgui::ISystem
{
public:
    double GetCurrentTime() override;
    long GetTimeMillis() override;
    void ShellExecute(const char* command, const char* file) override;
    void SetClipboardText(const wchar_t* text, int length) override;

    // A fixed clock in milliseconds (negative: the engine clock).
    long fixedMillis = -1;
    // The clipboard as it was given, and as UTF-8 for tests.
    std::wstring clipboardWide;
    std::string clipboard;
    int clipboardSets = 0;
};

// A client panel of another module ("OTHER"), for tests of code that must
// skip panels it does not own.
class ForeignPanel final : public vgui::IClientPanel
{
public:
    ForeignPanel(VGui& vgui, const char* name);
    ~ForeignPanel();

    vgui::VPANEL GetVPanel() override { return m_VPanel; }
    vgui::Panel* GetPanel() override { return reinterpret_cast<vgui::Panel*>(this); }
    const char* GetModuleName() override { return "OTHER"; }
    const char* GetName() override { return m_Name.c_str(); }
    const char* GetClassName() override { return "ForeignPanel"; }
    void Think() override { ++thinks; }
    void PerformApplySchemeSettings() override {}
    void PaintTraverse(bool, bool) override { ++paints; }
    void OnChildAdded(vgui::VPANEL) override {}
    void OnSizeChanged(int, int) override {}
    void OnMessage(const KeyValues* params, vgui::VPANEL from) override;
    bool IsWithin(int x, int y) override;
    bool RequestFocusPrev(vgui::VPANEL) override { return false; }
    bool RequestFocusNext(vgui::VPANEL) override { return false; }
    void InternalFocusChanged(bool) override {}
    void DeletePanel() override { delete this; }
    bool IsAutoDeleteSet() override { return false; }

    int thinks = 0;
    int paints = 0;
    std::vector<std::string> messages;

private:
    VGui& m_VGui;
    vgui::VPANEL m_VPanel = 0;
    std::string m_Name;
};
} // namespace StandIn
