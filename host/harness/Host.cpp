#include "harness/Host.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "lua/ILuaRuntime.h"
#include "standin/Tier0Control.h"
#include "steam/steam_api.h"
#include "tier0/icommandline.h"

namespace Harness
{
namespace
{
LuaRuntimeLookupFn s_RuntimeLookup = nullptr;

// calllog(text): one entry "lua.<text>" in the stand-ins' call log.
int ScriptCallLog(lua_State* L)
{
    ILuaRuntime* runtime = s_RuntimeLookup(L);
    runtime->BindState(L);
    size_t length = 0;
    const char* text = runtime->CheckString(1, &length);
    StandIn::LogCall("lua." + std::string(text, length));
    return 0;
}
} // namespace

std::string ExecutableDir()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    std::string text(path);
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string(".") : text.substr(0, slash);
}

Host::Host(const std::string& gameDir)
    : engine(gameDir),
      scriptFiles(&engine.fileSystem),
      luaService(&scriptFiles, &engine.console),
      loggedLuaService(&luaService),
      services(&engine)
{
    services.luaStateService = &loggedLuaService;
    scriptFiles.beforeRead = [this](const char*, const char* pathId) {
        if (!m_bScriptCallLog || !pathId || strcmp(pathId, "LuaMenu") != 0)
            return;
        ILuaRuntime* runtime = MenuState();
        if (runtime && runtime != m_pEquippedState)
            InstallScriptHelpers(runtime);
    };
}

Host::~Host()
{
    // The engine shuts the module down before it goes, and the menu state
    // calls back into the module while it closes. The module itself stays
    // loaded for the rest of the process, as the engine keeps it: its
    // process-wide registries live as long as it does.
    if (m_bInitialised)
        Shutdown();
    luaService.CloseAll();
    // Panels the module left without a parent go with the panel system.
    engine.vgui.DeleteRemainingPanels();
}

void Host::SetCommandLine(const std::vector<std::string>& switches)
{
    std::vector<const char*> argv;
    argv.push_back("foyer-host");
    for (const std::string& item : switches)
        argv.push_back(item.c_str());
    CommandLine()->CreateCmdLine(int(argv.size()), argv.data());
}

bool Host::LoadModule(std::string* error, const std::string& path)
{
    const std::string modulePath = path.empty() ? ExecutableDir() + "/foyer.so" : path;
    m_hModule = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_hModule)
    {
        if (error)
            *error = dlerror();
        return false;
    }
    m_pCreateInterface = reinterpret_cast<CreateInterfaceFn>(dlsym(m_hModule, "CreateInterface"));
    if (!m_pCreateInterface)
    {
        if (error)
            *error = modulePath + " has no CreateInterface";
        return false;
    }
    int returnCode = IFACE_FAILED;
    m_pFoyer = static_cast<IFoyer*>(m_pCreateInterface(FOYER_INTERFACE_VERSION, &returnCode));
    if (!m_pFoyer || returnCode != IFACE_OK)
    {
        m_pFoyer = nullptr;
        if (error)
            *error = modulePath + " does not answer " FOYER_INTERFACE_VERSION;
        return false;
    }
    return true;
}

bool Host::Init()
{
    m_bInitialised = m_pFoyer->Init(engine.GetFactory(), &services, &menuHost, &globals);
    return m_bInitialised;
}

void Host::StartLua()
{
    m_pFoyer->StartLua();
}

void Host::Frame()
{
    globals.Advance(frameSeconds);
    // The engine pumps Steam on its main thread, deferred file reads finish
    // and the commands queued in its console buffer run before the menu's
    // frame.
    SteamAPI_RunCallbacks();
    engine.fileSystem.CompleteAsyncReads();
    engine.console.Execute();
    // The engine's panel frame: messages, deletions, schemes, think (the
    // overlay panel's think runs the module's frame), paint (the overlay's
    // paint measures the menu's frame time).
    engine.vgui.RunFrame();
}

void Host::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

void Host::Shutdown()
{
    m_pFoyer->Shutdown();
    m_bInitialised = false;
}

ILuaRuntime* Host::MenuState()
{
    return luaService.GetLuaState(LuaRealm_Menu);
}

bool Host::RunLua(const std::string& code, const char* name)
{
    ILuaRuntime* runtime = MenuState();
    if (!runtime)
        return false;
    return runtime->RunCode(name, name, code.c_str(), true, true, true, true);
}

bool Host::Eval(const std::string& expression, std::string* result)
{
    ILuaRuntime* runtime = MenuState();
    if (!runtime)
        return false;
    const int top = runtime->GetTop();
    const std::string code = "return tostring(" + expression + ")";
    const bool ok = runtime->RunCode("eval", "eval", code.c_str(), true, true, true, false);
    if (ok && runtime->GetTop() > top)
    {
        size_t length = 0;
        const char* text = runtime->ToString(top + 1, &length);
        if (result)
            result->assign(text ? text : "", text ? length : 0);
    }
    if (runtime->GetTop() > top)
        runtime->Pop(runtime->GetTop() - top);
    return ok;
}

std::string Host::Eval(const std::string& expression)
{
    std::string result;
    return Eval(expression, &result) ? result : std::string("<error>");
}

void Host::EnableScriptCallLog(bool enabled)
{
    m_bScriptCallLog = enabled;
}

void Host::InstallScriptHelpers(ILuaRuntime* runtime)
{
    m_pEquippedState = runtime;
    s_RuntimeLookup = luaService.GetRuntimeLookup();
    if (ILuaObject* global = runtime->GlobalTable())
        global->SetMemberFunction("calllog", ScriptCallLog);
}
} // namespace Harness
