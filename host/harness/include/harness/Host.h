// The headless engine around the module: loads foyer.so as the engine does,
// hands it the stand-in engine and host services, and drives it frame by
// frame. Shared by foyer-host and the scenario tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "IFoyer.h"
#include "harness/LoggedLuaStateService.h"
#include "harness/ScriptFiles.h"
#include "luahost/StandInLuaStateService.h"
#include "standin/Engine.h"
#include "standin/Services.h"

class ILuaRuntime;

namespace Harness
{
// The folder of the running executable (where foyer.so and the stand-in
// libraries are built).
std::string ExecutableDir();

class Host
{
public:
    // gameDir: the game folder (its "lua" folder holds the menu scripts).
    explicit Host(const std::string& gameDir);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Replaces the engine's command line ("-noworkshop -withjit").
    static void SetCommandLine(const std::vector<std::string>& switches);

    // dlopen of foyer.so (beside the executable unless a path is given) and
    // CreateInterface("Foyer002"). False, with the reason, when it fails.
    // The module stays loaded until the process ends.
    bool LoadModule(std::string* error = nullptr, const std::string& path = std::string());
    CreateInterfaceFn ModuleFactory() const { return m_pCreateInterface; }
    IFoyer* Foyer() const { return m_pFoyer; }

    // The module's Init with the engine factory and the host services.
    bool Init();
    void StartLua();
    // One frame: the engine clock moves by the frame time, Steam delivers
    // what is queued, the console buffer runs its queued commands (up to a
    // "wait"), then the panel system's frame, in which the overlay panel's
    // think runs the module's Think and its paint measures the frame time.
    void Frame();
    void Frames(int count);
    void Shutdown();
    bool IsInitialised() const { return m_bInitialised; }

    // The open menu state, or null.
    ILuaRuntime* MenuState();
    // Runs code in the menu state; false when it did not compile or raised
    // (the runtime has reported it).
    bool RunLua(const std::string& code, const char* name = "foyer-host");
    // tostring of a Lua expression in the menu state; false when it failed.
    bool Eval(const std::string& expression, std::string* result);
    // The same, "<error>" on failure.
    std::string Eval(const std::string& expression);

    // Before the menu scripts of each new menu state run, installs the
    // script function calllog(text), which writes "lua.<text>" to the
    // stand-ins' call log, so scripts and engine calls share one order.
    void EnableScriptCallLog(bool enabled = true);

    float frameSeconds = 1.0f / 60.0f;

    StandIn::Engine engine;
    EngineScriptFiles scriptFiles;
    StandInLuaStateService luaService;
    // What the module is handed: the service above, with its requests logged.
    LoggedLuaStateService loggedLuaService;
    StandIn::SharedServices services;
    StandIn::MenuHost menuHost;
    StandIn::Globals globals;

private:
    void InstallScriptHelpers(ILuaRuntime* runtime);

    void* m_hModule = nullptr;
    CreateInterfaceFn m_pCreateInterface = nullptr;
    IFoyer* m_pFoyer = nullptr;
    bool m_bInitialised = false;
    bool m_bScriptCallLog = false;
    ILuaRuntime* m_pEquippedState = nullptr;
};
} // namespace Harness
