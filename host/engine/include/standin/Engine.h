// The stand-in engine: every interface the module fetches by version string,
// answered by recorders that tests script. One Engine exists at a time; its
// Factory is the engine interface factory handed to the module.
//
// Every stand-in writes what it was asked to the shared call log
// (standin/Tier0Control.h) as "<component>.<Method>(<arguments>)", e.g.
// "material.UncacheAllMaterials(1)", "factory.CreateInterface(VEngineClient015)".
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "Color.h"
#include "GameUI/IGameUI.h"
#include "engine/IGameUIFuncs.h"
#include "engine/iachievementmgr.h"
#include "engine/ienginevgui.h"
#include "engine/ivengineclient.h"
#include "engine/networkstringtabledefs.h"
#include "inputsystem/iinputsystem.h"
#include "materialsystem/imaterialsystem.h"
#include "standin/Console.h"
#include "tier1/convar.h"
#include "standin/FileSystem.h"
#include "standin/Materials.h"
#include "standin/PanelWorld.h"
#include "tier1/interface.h"
#include "vgui/IInput.h"
#include "vgui/IInputInternal.h"
#include "vgui/ILocalize.h"
#include "vgui/IPanel.h"
#include "vgui/IScheme.h"
#include "vgui/ISurface.h"
#include "vgui/ISystem.h"
#include "vgui/IVGui.h"

namespace StandIn
{
class RenderContext final : public IRenderContext
{
public:
    int AddRef() override;
    int Release() override;
    void ClearBuffers(bool clearColour, bool clearDepth, bool clearStencil) override;
    void ClearColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a) override;
    void ClearColor3ub(unsigned char r, unsigned char g, unsigned char b) override;
    void ClearBuffersObeyStencil(bool clearColour, bool clearDepth) override;
    void Viewport(int x, int y, int width, int height) override;
    void PushCustomClipPlane(const float* plane) override;
    void PopCustomClipPlane() override;
    bool EnableClipping(bool enable) override;
    void SetStencilEnable(bool enable) override;
    void SetStencilFailOperation(int operation) override;
    void SetStencilZFailOperation(int operation) override;
    void SetStencilPassOperation(int operation) override;
    void SetStencilCompareFunction(int function) override;
    void SetStencilReferenceValue(int value) override;
    void SetStencilTestMask(unsigned int mask) override;
    void SetStencilWriteMask(unsigned int mask) override;
    void ClearStencilBufferRectangle(int x0, int y0, int x1, int y1, int value) override;
    void PerformFullScreenStencilOperation() override;
    void CullMode(int mode) override;
    void SetScissorRect(int x0, int y0, int x1, int y1, bool enable) override;
    void OverrideDepthEnable(bool enable, bool depthWrite) override;
    void OverrideAlphaWriteEnable(bool enable, bool alphaWrite) override;
    void OverrideColorWriteEnable(bool enable, bool colourWrite) override;
    void OverrideBlendColor(bool override, bool blend, int source, int destination, int operation) override;
    void OverrideBlendAlpha(bool override, bool blend, int source, int destination, int operation) override;
    void SetTextureFilterOverride(int kind, int mode) override;

    // Every call is logged ("render.<Method>(...)"); references are counted.
    int references = 0;
    int clears = 0;
    int clipPlanes = 0;         // pushed and not yet popped
    bool clipping = true;       // what EnableClipping answers next
};

// Materials and textures by name (compared without regard to case, either
// slash), an error material and the error texture "error" for names it does
// not know, and a render context that counts references.
class MaterialSystem final : public IMaterialSystem
{
public:
    MaterialSystem();

    void UncacheAllMaterials(int flags) override;
    IRenderContext* GetRenderContext() override;
    IMaterial* FindMaterial(const char* name, const char* textureGroup, bool complain) override;
    ITexture* FindTexture(const char* name, const char* textureGroup, bool complain) override;
    bool UsesTextureVarsDirectly() override { return usesTextureVarsDirectly; }

    // Adds (or replaces the shader of) a material.
    Material& AddMaterial(const std::string& name, const std::string& shader = "UnlitGeneric");
    // Adds (or resizes) a texture; its pixels start transparent black.
    Texture& AddTexture(const std::string& name, int wide, int tall);
    Material* KnownMaterial(const std::string& name);
    Texture* KnownTexture(const std::string& name);
    // A material of the media services' dynamic kind: made on first use with
    // its own texture of the same name as "$basetexture".
    Material& DynamicMaterial(const std::string& name);

    RenderContext context;
    int uncaches = 0;
    bool usesTextureVarsDirectly = true;
    Material errorMaterial{"__error", "Wireframe", true};
    Texture errorTexture{"error", 16, 16, true};

private:
    std::map<std::string, std::unique_ptr<Texture>> m_Textures;    // by key
    std::map<std::string, std::unique_ptr<Material>> m_Materials;  // by key
};

class MaterialHardwareConfig final : public IMaterialSystemHardwareConfig
{
public:
    int GetDXSupportLevel() const override { return dxLevel; }
    int SupportsHDR() const override { return hdr; }
    bool GetHDREnabled() const override { return hdrEnabled; }
    bool SupportsPixelShaders_1_4() const override { return pixelShaders14; }
    bool SupportsPixelShaders_2_0() const override { return pixelShaders20; }
    bool SupportsVertexShaders_2_0() const override { return vertexShaders20; }
    int MaxTextureWidth() const override { return maxTextureWidth; }
    int MaxTextureHeight() const override { return maxTextureHeight; }

    // What the queries answer.
    int dxLevel = 95;
    int hdr = 1;
    bool hdrEnabled = false;
    bool pixelShaders14 = true;
    bool pixelShaders20 = true;
    bool vertexShaders20 = true;
    int maxTextureWidth = 4096;
    int maxTextureHeight = 4096;
};

// The localisation table: AddString keeps a copy of the text, Find answers
// it until the token is added again. Both are logged ("localize.").
class Localize final : public vgui::ILocalize
{
public:
    const wchar_t* Find(const char* token) override;
    void AddString(const char* token, const wchar_t* text, const char* fileName) override;
    vgui::StringIndex_t FindIndex(const char* token) override;
    const wchar_t* GetValueByIndex(vgui::StringIndex_t index) override;
    const char* GetNameByIndex(vgui::StringIndex_t index) override;

    // The source file name each token was last added with.
    std::map<std::string, std::string> sources;

private:
    struct Entry
    {
        std::string name;     // as first added, without "#"
        std::wstring text;
    };
    std::map<std::string, size_t> m_Index;   // token without "#", lower case
    std::vector<Entry> m_Entries;            // never shrinks: indices stay valid
};

// One achievement as the achievement manager holds it.
class Achievement final : public IAchievement
{
public:
    Achievement(std::string apiName, int goalValue = 1, int countValue = 0, bool achievedValue = false)
        : name(std::move(apiName)), goal(goalValue), count(countValue), achieved(achievedValue) {}

    const char* GetName() override { return nameNull ? nullptr : name.c_str(); }
    int GetGoal() override { return goal; }
    int GetCount() override { return count; }
    bool IsAchieved() override { return achieved; }

    std::string name;
    bool nameNull = false;   // GetName answers null
    int goal;
    int count;
    bool achieved;
};

// The engine's achievement manager: a list that tests fill (a null entry is
// an index that holds no achievement) and the panels waiting for icons.
class AchievementManager final : public IAchievementManager
{
public:
    explicit AchievementManager(VGui& vgui) : m_VGui(vgui) {}

    int GetAchievementCount() override;
    IAchievement* GetAchievementByIndex(int index) override;
    void AddIconListener(vgui::VPANEL panel) override;
    void RemoveIconListener(vgui::VPANEL panel) override;

    // Appends an achievement (or a null entry) and answers it.
    Achievement* Add(const std::string& apiName, int goal = 1, int count = 0, bool achieved = false);
    void AddNull() { list.emplace_back(); }
    // Steam has fetched an icon: every listener receives
    // "NotifyAchIconDownloaded" with "icon" and "achievement".
    void IconArrived(int icon, const std::string& achievement);

    std::vector<std::unique_ptr<Achievement>> list;
    std::vector<vgui::VPANEL> iconListeners;

private:
    VGui& m_VGui;
};

class NetChannel final : public INetChannelInfo
{
public:
    const char* GetAddress() const override { return address.c_str(); }
    bool IsLoopback() const override { return loopback; }
    std::string address = "127.0.0.1:27015";
    bool loopback = false;
};

class EngineClient final : public IEngineClient
{
public:
    explicit EngineClient(ConsoleRegistry& console) : m_Console(console) {}

    const char* GetNetworkVersionString() override;
    bool IsInGame() override;
    bool IsConnected() override;
    bool IsHostingGame() override;
    const char* GetLevelName() override;
    void ExecuteClientCommand(const char* commandLine) override;
    void ExecuteClientCommandUnrestricted(const char* commandLine) override;
    void PrintDebugLine(int line, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    bool IsActiveApp() override;
    bool IsWindowed() override;
    void FlashWindow() override;
    int GetAppId() override;
    IAchievementManager* GetAchievementManager() override { return achievements; }
    INetChannelInfo* GetNetChannelInfo() override;
    void StartKeyTrapping() override;
    bool CheckKeyTrapping(ButtonCode_t& code) override;
    const char* GetBindingForKey(ButtonCode_t code) override;
    const char* LookupBinding(const char* binding) override;
    const char* LookupBindingExact(const char* binding) override;
    bool IsPlayingDemo() override { return playingDemo; }
    bool IsRecordingDemo() override { return recordingDemo; }
    int GetDemoPlaybackTick() override { return demoTick; }
    int GetDemoPlaybackStartTick() override { return demoStartTick; }
    float GetDemoPlaybackTimeScale() override { return demoTimeScale; }
    int GetDemoPlaybackTotalTicks() override { return demoTotalTicks; }

    // A key pressed while trapping is on is kept for CheckKeyTrapping (the
    // first one; trapping then ends). False when trapping was off.
    bool TrapKey(ButtonCode_t code);
    bool IsTrapping() const { return m_bTrapping; }

    std::string networkVersion = "2024.06.01";
    bool inGame = false;
    bool connected = false;
    bool hosting = false;
    std::string levelName;
    bool activeApp = true;
    bool windowed = true;
    int appId = 4000;
    IAchievementManager* achievements = nullptr;
    NetChannel channel;
    std::map<int, std::string> bindings;        // button code -> command
    // Bindings, key trapping and FlashWindow are logged ("engine."); the
    // window queries are counted here.
    int activeAppQueries = 0;
    int flashes = 0;
    std::vector<std::string> debugLines;       // index = line number
    // Every line handed to ExecuteClientCommand, exactly as given.
    std::vector<std::string> clientCommands;
    bool playingDemo = false;
    bool recordingDemo = false;
    int demoTick = 0;
    int demoStartTick = 0;
    float demoTimeScale = 1.0f;
    int demoTotalTicks = 0;

private:
    // The key ("KEY_<code>") whose command holds the text, or equals it.
    const char* KeyBoundTo(const char* binding, bool exact);

    ConsoleRegistry& m_Console;
    bool m_bTrapping = false;
    bool m_bTrapped = false;
    ButtonCode_t m_Trapped = BUTTON_CODE_NONE;
    std::string m_Binding;
};

class GameUIFuncs final : public IGameUIFuncs
{
public:
    explicit GameUIFuncs(EngineClient& client) : m_Client(client) {}
    const char* GetBindingForButtonCode(ButtonCode_t code) override;
    bool IsKeyDown(const char* keyName, bool& isDown) override;

private:
    EngineClient& m_Client;
};

class EngineVGui final : public IEngineVGui
{
public:
    // The engine's roots: PANEL_ROOT is the panel system's root; the others
    // are screen-sized panels without a client under it.
    explicit EngineVGui(VGui& vgui);
    vgui::VPANEL GetRootPanel(VGuiPanel_t type) override;
    bool IsGameUIVisible() override;
    bool IsConsoleVisible() override;
    void ShowConsole() override;

    // Root panels by index; a test may replace one.
    std::map<int, vgui::VPANEL> roots;
    bool gameUIVisible = true;
    bool consoleVisible = false;
};

// The input system: buttons held down, analog values and the names of the
// codes (keys and mouse buttons by name, joystick buttons "JOY<n>", the
// rest ""). Every query is logged ("inputsystem.").
class InputSystem final : public IInputSystem
{
public:
    bool IsButtonDown(ButtonCode_t code) const override;
    int GetAnalogValue(AnalogCode_t code) const override;
    const char* ButtonCodeToString(ButtonCode_t code) const override;
    ButtonCode_t StringToButtonCode(const char* name) const override;

    std::set<int> down;
    std::map<int, int> analog;          // analog code -> value (0 when missing)
    std::map<int, std::string> names;   // replaces the built-in name of a code

private:
    mutable std::string m_Name;
};

class StringTable final : public INetworkStringTable
{
public:
    explicit StringTable(std::string name) : m_Name(std::move(name)) {}
    const char* GetTableName() const override { return m_Name.c_str(); }
    int GetNumStrings() const override { return int(strings.size()); }
    const char* GetString(int index) const override;

    std::vector<std::string> strings;

private:
    std::string m_Name;
};

class StringTableContainer final : public INetworkStringTableContainer
{
public:
    INetworkStringTable* FindTable(const char* name) const override;
    int GetNumTables() const override { return int(m_Tables.size()); }
    INetworkStringTable* GetTable(int index) const override;

    // Adds (or finds) a table of that name.
    StringTable& AddTable(const std::string& name);
    void Clear() { m_Tables.clear(); }

private:
    std::vector<std::unique_ptr<StringTable>> m_Tables;
};

// The whole engine. Constructing it makes it the current engine, points the
// host's tier globals (g_pCVar, g_pFullFileSystem, ...) at its objects and
// sets up the folders of the game directory.
class Engine
{
public:
    explicit Engine(const std::string& gameDir);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();
    // The engine interface factory (answers null when there is no engine).
    static void* Factory(const char* name, int* returnCode);
    CreateInterfaceFn GetFactory() const { return &Engine::Factory; }
    // The same interfaces for the other stand-in libraries, not recorded.
    static void* QuietFactory(const char* name, int* returnCode);

    // A version string the factory answers null for (and logs as absent).
    void SetAbsent(const std::string& versionName, bool absent = true);
    bool IsAbsent(const std::string& versionName) const;
    // The panel library's set-up fails (one of its interfaces is withheld).
    void SetPanelLibraryAvailable(bool available);
    // The interface object of a version string (ignores the absent switch).
    void* Lookup(const char* name) const;
    // Version strings asked for, in order.
    const std::vector<std::string>& Requests() const { return m_Requests; }

    ConsoleRegistry console;
    // The engine's frame rate limit, registered in the console.
    ConVar fpsMax{"fps_max", "300", 0, "Frame rate limiter"};
    FileSystem fileSystem;
    MaterialSystem materials;
    MaterialHardwareConfig hardwareConfig;
    // The panel system (declared in the order they are built).
    VGui vgui;
    PanelQueries panels{vgui};
    MatSystemSurface matSystemSurface;
    Surface surface{vgui, matSystemSurface};
    PanelInput panelInput{vgui};
    InputInternal inputInternal{vgui, panels, panelInput};
    SchemeManager schemes;
    PanelSystem system;
    Localize localize;
    EngineClient client{console};
    GameUIFuncs gameUIFuncs{client};
    EngineVGui engineVGui{vgui};
    InputSystem inputSystem;
    StringTableContainer stringTables;
    // What GetAchievementManager answers by default (client.achievements).
    AchievementManager achievementManager{vgui};

    // The engine's input loop, one button at a time: the input system sees
    // it held down; while key trapping is on a key or mouse press is kept for
    // CheckKeyTrapping and goes no further; otherwise the press or release
    // reaches the panel system (keys and mouse buttons).
    void ButtonPressed(ButtonCode_t code);
    void ButtonReleased(ButtonCode_t code);

private:
    std::set<std::string> m_Absent;       // lower case
    std::vector<std::string> m_Requests;
};
} // namespace StandIn
