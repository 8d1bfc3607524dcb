// The stand-in engine's interfaces and its interface factory.
#include "standin/Engine.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <strings.h>

#include "standin/Tier0Control.h"
#include "tier0/platform.h"
#include "tier1/KeyValues.h"
#include "tier1/icvar.h"
#include "tier3/tier3.h"

namespace StandIn
{
namespace
{
// The engine that the static factories answer for. The engine constructed last takes this place,
// and it is null once that engine is destroyed.
Engine* g_pCurrentEngine = nullptr;

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = char(tolower(static_cast<unsigned char>(c)));
    return out;
}

// Null must not reach a "%s" in a log format, so it is shown as the word "null".
const char* Show(const char* text)
{
    return text ? text : "null";
}

// A localisation token as stored: without its "#", in lower case.
std::string TokenKey(const char* token)
{
    // "#Menu_OK" and "menu_ok" give the same key. The token must not be null; an empty one gives
    // the empty key.
    return Lower(token[0] == '#' ? token + 1 : token);
}
} // namespace

// ---- material system ----------------------------------------------------------

int RenderContext::AddRef()
{
    return ++references;
}

// The count stops at zero and nothing is deleted, because the context is a member of
// MaterialSystem and lives as long as it does.
int RenderContext::Release()
{
    if (references > 0)
        --references;
    return references;
}

void RenderContext::ClearBuffers(bool clearColour, bool clearDepth, bool clearStencil)
{
    // This counter is shared with ClearBuffersObeyStencil, so it gives the number of clears of
    // either kind.
    ++clears;
    LogCallf("render.ClearBuffers(%d,%d,%d)", clearColour, clearDepth, clearStencil);
}

void RenderContext::ClearColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    LogCallf("render.ClearColor4ub(%d,%d,%d,%d)", r, g, b, a);
}

void RenderContext::ClearColor3ub(unsigned char r, unsigned char g, unsigned char b)
{
    LogCallf("render.ClearColor3ub(%d,%d,%d)", r, g, b);
}

void RenderContext::ClearBuffersObeyStencil(bool clearColour, bool clearDepth)
{
    ++clears;
    LogCallf("render.ClearBuffersObeyStencil(%d,%d)", clearColour, clearDepth);
}

void RenderContext::Viewport(int x, int y, int width, int height)
{
    LogCallf("render.Viewport(%d,%d,%d,%d)", x, y, width, height);
}

void RenderContext::PushCustomClipPlane(const float* plane)
{
    // Tracks how many planes are pushed and not yet popped. It is back at its earlier value only
    // when pushes and pops balance.
    ++clipPlanes;
    // The plane must point to four floats.
    LogCallf("render.PushCustomClipPlane(%g,%g,%g,%g)", double(plane[0]), double(plane[1]), double(plane[2]),
             double(plane[3]));
}

void RenderContext::PopCustomClipPlane()
{
    --clipPlanes;
    LogCall("render.PopCustomClipPlane()");
}

bool RenderContext::EnableClipping(bool enable)
{
    LogCallf("render.EnableClipping(%d)", enable);
    // The old state is returned so that a caller can put it back afterwards.
    const bool previous = clipping;
    clipping = enable;
    return previous;
}

void RenderContext::SetStencilEnable(bool enable)
{
    LogCallf("render.SetStencilEnable(%d)", enable);
}

void RenderContext::SetStencilFailOperation(int operation)
{
    LogCallf("render.SetStencilFailOperation(%d)", operation);
}

void RenderContext::SetStencilZFailOperation(int operation)
{
    LogCallf("render.SetStencilZFailOperation(%d)", operation);
}

void RenderContext::SetStencilPassOperation(int operation)
{
    LogCallf("render.SetStencilPassOperation(%d)", operation);
}

void RenderContext::SetStencilCompareFunction(int function)
{
    LogCallf("render.SetStencilCompareFunction(%d)", function);
}

void RenderContext::SetStencilReferenceValue(int value)
{
    LogCallf("render.SetStencilReferenceValue(%d)", value);
}

void RenderContext::SetStencilTestMask(unsigned int mask)
{
    LogCallf("render.SetStencilTestMask(%u)", mask);
}

void RenderContext::SetStencilWriteMask(unsigned int mask)
{
    LogCallf("render.SetStencilWriteMask(%u)", mask);
}

void RenderContext::ClearStencilBufferRectangle(int x0, int y0, int x1, int y1, int value)
{
    LogCallf("render.ClearStencilBufferRectangle(%d,%d,%d,%d,%d)", x0, y0, x1, y1, value);
}

void RenderContext::PerformFullScreenStencilOperation()
{
    LogCall("render.PerformFullScreenStencilOperation()");
}

void RenderContext::CullMode(int mode)
{
    LogCallf("render.CullMode(%d)", mode);
}

void RenderContext::SetScissorRect(int x0, int y0, int x1, int y1, bool enable)
{
    LogCallf("render.SetScissorRect(%d,%d,%d,%d,%d)", x0, y0, x1, y1, enable);
}

void RenderContext::OverrideDepthEnable(bool enable, bool depthWrite)
{
    LogCallf("render.OverrideDepthEnable(%d,%d)", enable, depthWrite);
}

void RenderContext::OverrideAlphaWriteEnable(bool enable, bool alphaWrite)
{
    LogCallf("render.OverrideAlphaWriteEnable(%d,%d)", enable, alphaWrite);
}

void RenderContext::OverrideColorWriteEnable(bool enable, bool colourWrite)
{
    LogCallf("render.OverrideColorWriteEnable(%d,%d)", enable, colourWrite);
}

void RenderContext::OverrideBlendColor(bool override, bool blend, int source, int destination, int operation)
{
    LogCallf("render.OverrideBlendColor(%d,%d,%d,%d,%d)", override, blend, source, destination, operation);
}

void RenderContext::OverrideBlendAlpha(bool override, bool blend, int source, int destination, int operation)
{
    LogCallf("render.OverrideBlendAlpha(%d,%d,%d,%d,%d)", override, blend, source, destination, operation);
}

void RenderContext::SetTextureFilterOverride(int kind, int mode)
{
    LogCallf("render.SetTextureFilterOverride(%d,%d)", kind, mode);
}

void MaterialSystem::UncacheAllMaterials(int flags)
{
    ++uncaches;
    LogCallf("material.UncacheAllMaterials(%d)", flags);
}

IRenderContext* MaterialSystem::GetRenderContext()
{
    // Each call adds a reference that the caller gives back with Release. All callers get the same
    // context, so state such as clipping carries over from one to the next.
    context.AddRef();
    return &context;
}

// ---- localisation ------------------------------------------------------------

const wchar_t* Localize::Find(const char* token)
{
    LogCallf("localize.Find(%s)", Show(token));
    // The returned pointer leads into the stored entry, so a later AddString for the same token
    // can make it stale.
    vgui::StringIndex_t index = FindIndex(token);
    return index == vgui::INVALID_LOCALIZE_STRING_INDEX ? nullptr : m_Entries[index].text.c_str();
}

void Localize::AddString(const char* token, const wchar_t* text, const char* fileName)
{
    LogCallf("localize.AddString(%s,%zu,%s)", Show(token), text ? wcslen(text) : size_t(0), Show(fileName));
    if (!token)
        return;
    // A copy: the caller's text may change or be freed afterwards.
    auto [it, added] = m_Index.emplace(TokenKey(token), m_Entries.size());
    // The new index is the entry count before the push, so the entry has to be appended right here
    // for the two to agree: the first token gets index 0 and becomes entry 0. A known token keeps
    // its index and its first spelling, and only its text is replaced.
    if (added)
        m_Entries.push_back({token[0] == '#' ? token + 1 : token, L""});
    m_Entries[it->second].text = text ? text : L"";
    // Kept under the same key as the index, so it names the file given last for the token, or is
    // empty if none was given.
    sources[TokenKey(token)] = fileName ? fileName : "";
}

vgui::StringIndex_t Localize::FindIndex(const char* token)
{
    if (!token)
        return vgui::INVALID_LOCALIZE_STRING_INDEX;
    auto it = m_Index.find(TokenKey(token));
    return it == m_Index.end() ? vgui::INVALID_LOCALIZE_STRING_INDEX : vgui::StringIndex_t(it->second);
}

const wchar_t* Localize::GetValueByIndex(vgui::StringIndex_t index)
{
    // Indices are handed out from 0 without gaps and entries are not removed here, so comparing
    // with the size is enough to refuse an unknown index.
    return index < m_Entries.size() ? m_Entries[index].text.c_str() : nullptr;
}

const char* Localize::GetNameByIndex(vgui::StringIndex_t index)
{
    return index < m_Entries.size() ? m_Entries[index].name.c_str() : nullptr;
}

// ---- achievements ---------------------------------------------------------------

int AchievementManager::GetAchievementCount()
{
    LogCall("achievements.GetAchievementCount()");
    return int(list.size());
}

IAchievement* AchievementManager::GetAchievementByIndex(int index)
{
    LogCallf("achievements.GetAchievementByIndex(%d)", index);
    if (index < 0 || size_t(index) >= list.size())
        return nullptr;
    return list[size_t(index)].get();
}

void AchievementManager::AddIconListener(vgui::VPANEL panel)
{
    LogCallf("achievements.AddIconListener(%zu)", size_t(panel));
    // Duplicates are accepted: a panel added twice gets two messages from IconArrived until
    // RemoveIconListener drops both entries.
    iconListeners.push_back(panel);
}

void AchievementManager::RemoveIconListener(vgui::VPANEL panel)
{
    LogCallf("achievements.RemoveIconListener(%zu)", size_t(panel));
    // The iterator returned by erase already points at the next element, so it is advanced only
    // when nothing was erased.
    for (auto it = iconListeners.begin(); it != iconListeners.end();)
        it = *it == panel ? iconListeners.erase(it) : it + 1;
}

Achievement* AchievementManager::Add(const std::string& apiName, int goal, int count, bool achieved)
{
    // The list owns the achievement. It lives on the heap, so the returned pointer stays valid
    // when the list grows.
    list.push_back(std::make_unique<Achievement>(apiName, goal, count, achieved));
    return list.back().get();
}

void AchievementManager::IconArrived(int icon, const std::string& achievement)
{
    // A listener may remove itself (or others) while it is told.
    const std::vector<vgui::VPANEL> listeners = iconListeners;
    for (vgui::VPANEL panel : listeners)
    {
        // Each listener gets a message of its own, which is handed to PostMessage and not touched
        // again here.
        auto* message = new KeyValues("NotifyAchIconDownloaded");
        message->SetInt("icon", icon);
        message->SetString("achievement", achievement.c_str());
        m_VGui.PostMessage(panel, message, 0, 0.0f);
    }
}

// ---- input system ------------------------------------------------------------------

namespace
{
// The built-in name of a button code.
std::string ButtonName(int code)
{
    // Indexed by code minus KEY_PAD_0, so the order must follow the button codes from KEY_PAD_0 to
    // MOUSE_LAST.
    static const char* const kNamed[] = {
        "PAD_0", "PAD_1", "PAD_2", "PAD_3", "PAD_4", "PAD_5", "PAD_6", "PAD_7", "PAD_8", "PAD_9",
        "PAD_DIVIDE", "PAD_MULTIPLY", "PAD_MINUS", "PAD_PLUS", "PAD_ENTER", "PAD_DECIMAL",
        "[", "]", "SEMICOLON", "'", "`", ",", ".", "/", "\\", "-", "=", "ENTER", "SPACE", "BACKSPACE",
        "TAB", "CAPSLOCK", "NUMLOCK", "ESCAPE", "SCROLLLOCK", "INS", "DEL", "HOME", "END", "PGUP", "PGDN",
        "PAUSE", "SHIFT", "RSHIFT", "ALT", "RALT", "CTRL", "RCTRL", "LWIN", "RWIN", "APP",
        "UPARROW", "LEFTARROW", "DOWNARROW", "RIGHTARROW",
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
        "CAPSLOCKTOGGLE", "NUMLOCKTOGGLE", "SCROLLLOCKTOGGLE",
        "MOUSE1", "MOUSE2", "MOUSE3", "MOUSE4", "MOUSE5", "MWHEELUP", "MWHEELDOWN",
    };
    // This checks the number of names only. Two names in the wrong order would still compile and
    // be returned for each other's codes.
    static_assert(sizeof(kNamed) / sizeof(kNamed[0]) == MOUSE_LAST - KEY_PAD_0 + 1);
    // Digits and letters are worked out from their distance to the first code of the range: KEY_0
    // + 7 gives "7" and KEY_A + 2 gives "c".
    if (code >= KEY_0 && code <= KEY_9)
        return std::string(1, char('0' + code - KEY_0));
    if (code >= KEY_A && code <= KEY_Z)
        return std::string(1, char('a' + code - KEY_A));
    if (code >= KEY_PAD_0 && code <= MOUSE_LAST)
        return kNamed[code - KEY_PAD_0];
    // Joystick names count from 1, so the first button is "JOY1", not "JOY0". The POV and axis
    // names below do the same.
    if (code >= JOYSTICK_FIRST_BUTTON && code <= JOYSTICK_LAST_BUTTON)
        return "JOY" + std::to_string(code - JOYSTICK_FIRST_BUTTON + 1);
    if (code >= JOYSTICK_FIRST_POV_BUTTON && code <= JOYSTICK_LAST_POV_BUTTON)
        return "POV" + std::to_string(code - JOYSTICK_FIRST_POV_BUTTON + 1);
    if (code >= JOYSTICK_FIRST_AXIS_BUTTON && code <= JOYSTICK_LAST_AXIS_BUTTON)
        return "AXIS" + std::to_string(code - JOYSTICK_FIRST_AXIS_BUTTON + 1);
    // A code outside the ranges has an empty name. StringToButtonCode refuses empty input before
    // it compares, so such a code is never found by name.
    return std::string();
}
} // namespace

bool InputSystem::IsButtonDown(ButtonCode_t code) const
{
    LogCallf("inputsystem.IsButtonDown(%d)", int(code));
    return down.count(int(code)) != 0;
}

int InputSystem::GetAnalogValue(AnalogCode_t code) const
{
    LogCallf("inputsystem.GetAnalogValue(%d)", int(code));
    auto it = analog.find(int(code));
    // An axis without a set value reads as 0.
    return it == analog.end() ? 0 : it->second;
}

const char* InputSystem::ButtonCodeToString(ButtonCode_t code) const
{
    LogCallf("inputsystem.ButtonCodeToString(%d)", int(code));
    // An entry in names takes the place of the built-in name. The result is kept in m_Name, so the
    // returned pointer holds only until the next call.
    auto it = names.find(int(code));
    m_Name = it != names.end() ? it->second : ButtonName(int(code));
    return m_Name.c_str();
}

ButtonCode_t InputSystem::StringToButtonCode(const char* name) const
{
    LogCallf("inputsystem.StringToButtonCode(%s)", Show(name));
    if (!name || !*name)
        return BUTTON_CODE_INVALID;
    // Replaced names are tried before built-in ones, without regard to letter case. If KEY_A is
    // renamed "q", then "q" finds KEY_A and not KEY_Q.
    for (const auto& entry : names)
        if (strcasecmp(entry.second.c_str(), name) == 0)
            return ButtonCode_t(entry.first);
    // A renamed code no longer answers to its built-in name, so codes with an entry in names are
    // passed over.
    for (int code = KEY_FIRST; code < BUTTON_CODE_LAST; ++code)
        if (!names.count(code) && strcasecmp(ButtonName(code).c_str(), name) == 0)
            return ButtonCode_t(code);
    return BUTTON_CODE_INVALID;
}

// ---- engine client ------------------------------------------------------------

const char* EngineClient::GetNetworkVersionString()
{
    return networkVersion.c_str();
}

bool EngineClient::IsInGame()
{
    LogCall("engine.IsInGame()");
    return inGame;
}

bool EngineClient::IsConnected()
{
    // Being in a game counts as being connected, even when the connected flag is not set.
    return connected || inGame;
}

bool EngineClient::IsHostingGame()
{
    return hosting;
}

const char* EngineClient::GetLevelName()
{
    return levelName.c_str();
}

void EngineClient::ExecuteClientCommand(const char* commandLine)
{
    LogCallf("engine.ExecuteClientCommand(%s)", Show(commandLine));
    // The command is only queued here and runs when the console's Execute is called. Null is
    // recorded as an empty string, but AddText ignores it.
    clientCommands.push_back(commandLine ? commandLine : "");
    m_Console.AddText(commandLine);
}

void EngineClient::ExecuteClientCommandUnrestricted(const char* commandLine)
{
    LogCallf("engine.ExecuteClientCommandUnrestricted(%s)", Show(commandLine));
    // Goes into the same queue as ExecuteClientCommand but is not added to clientCommands, so that
    // list shows only the commands sent the other way.
    m_Console.AddText(commandLine);
}

void EngineClient::PrintDebugLine(int line, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off, and a null format gives an empty line.
    vsnprintf(buffer, sizeof(buffer), format ? format : "", args);
    va_end(args);
    // A line number outside 0 to 1023 is still logged but not stored, which also bounds how far
    // debugLines can grow.
    if (line >= 0 && line < 1024)
    {
        if (debugLines.size() <= size_t(line))
            debugLines.resize(size_t(line) + 1);
        debugLines[size_t(line)] = buffer;
    }
    LogCallf("engine.PrintDebugLine(%d,%s)", line, buffer);
}

bool EngineClient::IsActiveApp()
{
    ++activeAppQueries;
    return activeApp;
}

bool EngineClient::IsWindowed()
{
    return windowed;
}

void EngineClient::FlashWindow()
{
    ++flashes;
    LogCall("engine.FlashWindow()");
}

int EngineClient::GetAppId()
{
    return appId;
}

INetChannelInfo* EngineClient::GetNetChannelInfo()
{
    // The channel is a member of the client, so the caller does not own it. It is given out under
    // the same condition that makes IsConnected true.
    return connected || inGame ? &channel : nullptr;
}

void EngineClient::StartKeyTrapping()
{
    // Trapping takes three steps: this call arms it, TrapKey catches one key, and CheckKeyTrapping
    // hands that key out. Starting again drops a caught key that was not yet collected.
    m_bTrapping = true;
    m_bTrapped = false;
    LogCall("engine.StartKeyTrapping()");
}

bool EngineClient::TrapKey(ButtonCode_t code)
{
    // True tells Engine::ButtonPressed that the key has been used up. Trapping ends with the first
    // key, so the next press goes its normal way.
    if (!m_bTrapping)
        return false;
    m_bTrapping = false;
    m_bTrapped = true;
    m_Trapped = code;
    return true;
}

bool EngineClient::CheckKeyTrapping(ButtonCode_t& code)
{
    LogCallf("engine.CheckKeyTrapping(%d)", int(code));
    if (!m_bTrapped)
        return false;
    // A caught key is reported once. Until there is one, the call returns false and leaves the
    // caller's code unchanged.
    m_bTrapped = false;
    code = m_Trapped;
    return true;
}

const char* EngineClient::GetBindingForKey(ButtonCode_t code)
{
    LogCallf("engine.GetBindingForKey(%d)", int(code));
    // An unbound key gives null, not an empty string.
    auto it = bindings.find(int(code));
    return it == bindings.end() ? nullptr : it->second.c_str();
}

const char* EngineClient::LookupBinding(const char* binding)
{
    LogCallf("engine.LookupBinding(%s)", Show(binding));
    return KeyBoundTo(binding, false);
}

const char* EngineClient::LookupBindingExact(const char* binding)
{
    LogCallf("engine.LookupBindingExact(%s)", Show(binding));
    return KeyBoundTo(binding, true);
}

const char* EngineClient::KeyBoundTo(const char* binding, bool exact)
{
    if (!binding)
        return nullptr;
    for (const auto& entry : bindings)
    {
        // The exact test needs the whole binding, while the other accepts a part: "jump" finds a
        // key bound to "+jump" only when exact is false. An empty binding then matches the first
        // entry.
        if (exact ? entry.second == binding : entry.second.find(binding) != std::string::npos)
        {
            // The text is kept in m_Binding because the caller gets a bare pointer. The next
            // successful lookup overwrites it.
            m_Binding = "KEY_" + std::to_string(entry.first);
            return m_Binding.c_str();
        }
    }
    return nullptr;
}

const char* GameUIFuncs::GetBindingForButtonCode(ButtonCode_t code)
{
    // Reads the client's own bindings, so both interfaces agree, but this path writes no log
    // entry.
    auto it = m_Client.bindings.find(int(code));
    return it == m_Client.bindings.end() ? nullptr : it->second.c_str();
}

bool GameUIFuncs::IsKeyDown(const char*, bool& isDown)
{
    // No key state is looked up: the output is set to false so that the caller does not read an
    // unset value, and the result is false for every name.
    isDown = false;
    return false;
}

EngineVGui::EngineVGui(VGui& vgui)
{
    // PANEL_ROOT shares the root panel of vgui, while each other type gets a root node of its own.
    // The loop relies on the types from PANEL_GAMEUIDLL to PANEL_CLIENTDLL_TOOLS being consecutive
    // numbers.
    roots[PANEL_ROOT] = vgui.RootPanel();
    for (int type = PANEL_GAMEUIDLL; type <= PANEL_CLIENTDLL_TOOLS; ++type)
        roots[type] = vgui.AllocRootNode();
}

vgui::VPANEL EngineVGui::GetRootPanel(VGuiPanel_t type)
{
    auto it = roots.find(int(type));
    // A type without a root gives 0, the null panel handle.
    return it == roots.end() ? 0 : it->second;
}

bool EngineVGui::IsGameUIVisible()
{
    return gameUIVisible;
}

bool EngineVGui::IsConsoleVisible()
{
    return consoleVisible;
}

void EngineVGui::ShowConsole()
{
    consoleVisible = true;
    LogCall("enginevgui.ShowConsole()");
}

const char* StringTable::GetString(int index) const
{
    if (index < 0 || size_t(index) >= strings.size())
        return nullptr;
    return strings[size_t(index)].c_str();
}

INetworkStringTable* StringTableContainer::FindTable(const char* name) const
{
    if (!name)
        return nullptr;
    // Unlike interface names, table names must match in letter case.
    for (const auto& table : m_Tables)
        if (std::string(table->GetTableName()) == name)
            return table.get();
    return nullptr;
}

INetworkStringTable* StringTableContainer::GetTable(int index) const
{
    if (index < 0 || size_t(index) >= m_Tables.size())
        return nullptr;
    return m_Tables[size_t(index)].get();
}

StringTable& StringTableContainer::AddTable(const std::string& name)
{
    // Adding a known name returns the table already there, so names stay unique and its strings
    // are kept. The downcast holds because this method puts only StringTable objects in the list.
    if (INetworkStringTable* existing = FindTable(name.c_str()))
        return *static_cast<StringTable*>(existing);
    m_Tables.push_back(std::make_unique<StringTable>(name));
    // The table is held through a pointer, so this reference stays valid when more tables are
    // added.
    return *m_Tables.back();
}

// ---- the engine -----------------------------------------------------------------

Engine::Engine(const std::string& gameDir) : fileSystem(gameDir)
{
    g_pCurrentEngine = this;
    // Lookups through this factory leave no trace, so they do not mix with the requests that
    // Factory records.
    SetEngineFactory(&Engine::QuietFactory);
    vgui.Attach(&surface, &panelInput, &system);
    // The host's own tier globals answer this engine.
    g_pCVar = cvar = &console;
    // The variable is a member of the engine, registered so that the console can find it by name
    // like any other.
    console.RegisterConCommand(&fpsMax);
    g_pFullFileSystem = &fileSystem;
    g_pMaterialSystem = &materials;
    g_pMaterialSystemHardwareConfig = &hardwareConfig;
    g_pInputSystem = &inputSystem;
    g_pVGui = &vgui;
    g_pVGuiPanel = &panels;
    g_pVGuiSurface = &surface;
    g_pMatSystemSurface = &matSystemSurface;
    g_pVGuiInput = &panelInput;
    g_pVGuiSchemeManager = &schemes;
    g_pVGuiSystem = &system;
    g_pVGuiLocalize = &localize;
    // The client gets a plain pointer to another member of the same engine and does not own it.
    client.achievements = &achievementManager;
}

Engine::~Engine()
{
    // Only the current engine undoes the global setup. If a newer engine has taken over, the
    // factory and the tier globals are that engine's and must stay.
    if (g_pCurrentEngine == this)
    {
        g_pCurrentEngine = nullptr;
        SetEngineFactory(nullptr);
        // The libraries are disconnected from the highest tier down, since the higher tiers build
        // on the lower ones.
        DisconnectTier3Libraries();
        DisconnectTier2Libraries();
        DisconnectTier1Libraries();
    }
}

void Engine::ButtonPressed(ButtonCode_t code)
{
    // The button is marked as down before trapping is tried, so IsButtonDown also reports a key
    // that was trapped.
    inputSystem.down.insert(int(code));
    // A trapped key stops here and does not reach the panels.
    if (client.TrapKey(code))
        return;
    // A key sends a press and then a typed event, while a mouse button sends only a press. A code
    // in neither range just changes the set of buttons held down.
    if (code >= KEY_FIRST && code <= KEY_LAST)
    {
        inputInternal.InternalKeyCodePressed(code);
        inputInternal.InternalKeyCodeTyped(code);
    }
    else if (code >= MOUSE_FIRST && code <= MOUSE_LAST)
        inputInternal.InternalMousePressed(code);
}

void Engine::ButtonReleased(ButtonCode_t code)
{
    // Releases are not trapped: the panels are told of a key's release even when its press was
    // caught by TrapKey.
    inputSystem.down.erase(int(code));
    if (code >= KEY_FIRST && code <= KEY_LAST)
        inputInternal.InternalKeyCodeReleased(code);
    else if (code >= MOUSE_FIRST && code <= MOUSE_LAST)
        inputInternal.InternalMouseReleased(code);
}

Engine* Engine::Current()
{
    return g_pCurrentEngine;
}

void Engine::SetAbsent(const std::string& versionName, bool absent)
{
    // Stored in lower case because Lookup ignores letter case, so a name is hidden however a
    // caller spells it.
    if (absent)
        m_Absent.insert(Lower(versionName));
    else
        m_Absent.erase(Lower(versionName));
}

bool Engine::IsAbsent(const std::string& versionName) const
{
    return m_Absent.count(Lower(versionName)) != 0;
}

void Engine::SetPanelLibraryAvailable(bool available)
{
    // This hides the interface from the two factories only. The global g_pVGuiPanel set by the
    // constructor still points to the panels.
    SetAbsent("VGUI_Panel009", !available);
}

void* Engine::Lookup(const char* name) const
{
    if (!name)
        return nullptr;
    // Lookup changes nothing itself, but it hands out interfaces through which the engine can be
    // changed, so const has to be dropped.
    Engine* self = const_cast<Engine*>(this);
    struct Entry
    {
        const char* name;
        void* object;
    };
    // Each object is cast to its interface before it becomes a void pointer. The caller casts back
    // to that interface, whose address may differ from the object's own when a class has several
    // bases. Absent names are not checked here; the factories do that first.
    const Entry entries[] = {
        {"VEngineCvar007", static_cast<ICvar*>(&self->console)},
        {"VFileSystem022", static_cast<IFileSystem*>(&self->fileSystem)},
        {"VMaterialSystem080", static_cast<IMaterialSystem*>(&self->materials)},
        {"MaterialSystemHardwareConfig012", static_cast<IMaterialSystemHardwareConfig*>(&self->hardwareConfig)},
        {"InputSystemVersion001", static_cast<IInputSystem*>(&self->inputSystem)},
        {"VGUI_ivgui008", static_cast<vgui::IVGui*>(&self->vgui)},
        {"VGUI_Panel009", static_cast<vgui::IPanel*>(&self->panels)},
        {"VGUI_Surface030", static_cast<vgui::ISurface*>(&self->surface)},
        {"MatSystemSurface008", static_cast<IMatSystemSurface*>(&self->matSystemSurface)},
        {"VGUI_Input005", static_cast<vgui::IInput*>(&self->panelInput)},
        {"VGUI_InputInternal001", static_cast<IInputInternal*>(&self->inputInternal)},
        {"VGUI_Scheme010", static_cast<vgui::ISchemeManager*>(&self->schemes)},
        {"VGUI_System010", static_cast<vgui::ISystem*>(&self->system)},
        {"VguiLocalize004", static_cast<vgui::ILocalize*>(&self->localize)},
        {"VENGINE_GAMEUIFUNCS_VERSION005", static_cast<IGameUIFuncs*>(&self->gameUIFuncs)},
        {"VEngineVGui001", static_cast<IEngineVGui*>(&self->engineVGui)},
        {"VEngineClient015", static_cast<IEngineClient*>(&self->client)},
        {"VEngineClientStringTable001", static_cast<INetworkStringTableContainer*>(&self->stringTables)},
    };
    for (const Entry& e : entries)
        if (strcasecmp(e.name, name) == 0)
            return e.object;
    return nullptr;
}

void* Engine::QuietFactory(const char* name, int* returnCode)
{
    Engine* engine = g_pCurrentEngine;
    // Gives the same answer as Factory, but without a log entry or a record in m_Requests. Without
    // a current engine, or for a null name, the result is null.
    void* object = engine && name && !engine->IsAbsent(name) ? engine->Lookup(name) : nullptr;
    // The return code is optional; callers may pass null and test the pointer instead.
    if (returnCode)
        *returnCode = object ? IFACE_OK : IFACE_FAILED;
    return object;
}

void* Engine::Factory(const char* name, int* returnCode)
{
    Engine* engine = g_pCurrentEngine;
    void* object = nullptr;
    if (engine && name)
    {
        // Recorded before the checks, so m_Requests also lists names that turn out to be absent or
        // unknown.
        engine->m_Requests.emplace_back(name);
        if (engine->IsAbsent(name))
            LogCallf("factory.CreateInterface(%s) absent", name);
        else
        {
            object = engine->Lookup(name);
            // Both formats take the name as their single argument. The log therefore tells an
            // unknown name from one hidden by SetAbsent, while the caller gets null and
            // IFACE_FAILED in either case.
            LogCallf(object ? "factory.CreateInterface(%s)" : "factory.CreateInterface(%s) unknown", name);
        }
    }
    if (returnCode)
        *returnCode = object ? IFACE_OK : IFACE_FAILED;
    return object;
}
} // namespace StandIn
