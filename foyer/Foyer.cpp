// The module object and its start-up, frame and shutdown paths.
#include "foyer/Foyer.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "GameUI/IGameUI.h"
#include "engine/IGameUIFuncs.h"
#include "engine/ienginevgui.h"
#include "engine/ivengineclient.h"
#include "filesystem.h"
#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "foyer/RootPanels.h"
#include "lua/ILuaStateService.h"
#include "lua/LuaClass.h"
#include "lua/LuaUser.h"
#include "lua/Timer.h"
#include "lualibs/HTTP.h"
#include "lualibs/MaterialAccess.h"
#include "materialsystem/imaterialsystem.h"
#include "services/IProblemReporter.h"
#include "services/ISharedServices.h"
#include "services/IMenuHost.h"
#include "steam/isteamuser.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"
#include "tier1/icvar.h"
#include "tier3/tier3.h"
#include "vgui/IInputInternal.h"
#include "vgui/ISurface.h"
#include "vgui/IVGui.h"
#include "vgui_controls/Controls.h"
#include "workshop/DownloadUGCManager.h"
#include "workshop/SteamUGCFavoritesCache.h"

// ---- module-wide globals ----------------------------------------------------

ISharedServices* g_pSharedServices = nullptr;
IMenuHost* g_pMenuHost = nullptr;
EngineGlobals* g_pEngineGlobals = nullptr;

IInputInternal* g_pInputInternal = nullptr;
IGameUIFuncs* g_pGameUIFuncs = nullptr;
IEngineVGui* g_pEngineVGui = nullptr;
IEngineClient* g_pEngineClient = nullptr;
IGameUI* g_pGameUI = nullptr;
INetworkStringTableContainer* g_pNetworkStringTableContainer = nullptr;

ILuaRuntime* g_pMenuLua = nullptr;
// A LuaGenerationStamp taken before a close compares unequal afterwards. For example, a stamp
// taken at 0 is stale once CloseMenuLua has raised this to 1.
uint32_t g_LuaGeneration = 0;
// Starts at 0, so a nonzero count found by the first CheckGameContentChanged already counts as a
// change.
uint32_t g_LastContentCounter = 0;

LuaRuntimeLookupFn g_LuaRuntimeLookup = nullptr;

ILuaStateService* GetLuaStateService()
{
    return g_pSharedServices->GetLuaStateService();
}

IEngineVGui* GetEngineVGui()
{
    return g_pEngineVGui;
}

// ---- the module object --------------------------------------------------------

CFoyer g_Foyer;
// Exposes g_Foyer itself under the version string, so the engine and the code in this module work
// on one object and one set of state.
EXPOSE_INTERFACE_OBJECT(IFoyer, FOYER_INTERFACE_VERSION, g_Foyer);

// The separately shipped game-UI module, loaded on first use.
static CModuleDemandLoader g_GameUIModule("GameUI");

// Opening, closing and assigning the script path must all use this same id, or CloseMenuLua would
// leave the path opened by StartLua in place.
static const char* const kMenuScriptPathId = "LuaMenu";

// StartLua runs these in array order, after the globals, users and classes are published, so an
// entry can rely on what the earlier ones defined.
static const char* const kMenuScripts[] = {
    "includes/init_menu.lua",
    "trellis/init.lua",
    "includes/vgui_base.lua",
    "skins/default.lua",
    "includes/menu.lua",
};

// ---- console objects ----------------------------------------------------------

[[maybe_unused]] static ConVar cl_enable_loadingurl(
    "cl_enable_loadingurl", "1", FCVAR_ARCHIVE,
    "Enable/disable viewing custom loading screens provided by joined servers.");

// Works through the file system's addon manager and refuses under -noworkshop before touching it.
static void MenuCleanupKvas(const CCommand&)
{
    if (CommandLine()->FindParm("-noworkshop"))
    {
        Warning("menu_cleanupkvas does not work with -noworkshop!\n");
        return;
    }
    g_pFullFileSystem->GetAddonManager()->CleanupArchives();
}

static ConCommand menu_cleanupkvas("menu_cleanupkvas", MenuCleanupKvas);

// ---- script access --------------------------------------------------------------

// Pushes the function global[name] and answers true; pushes nothing otherwise.
static bool PushGlobalFunction(ILuaRuntime* lua, const char* name)
{
    ILuaObject* global = lua->GlobalTable();
    if (!global)
        return false;
    global->Push();
    lua->GetField(-1, name);
    // The stack goes from [global, value] to [value]. The wrong-type branch therefore has one
    // entry to pop, and a true answer leaves just the function for the caller's Call to consume.
    lua->Remove(-2);
    if (lua->TypeAt(-1) != LuaType_Function)
    {
        lua->Pop();
        return false;
    }
    return true;
}

// Runs hook.Call(name) and answers whether hook.Call was there to run.
static bool RunMenuHook(const char* name)
{
    if (!g_pMenuLua || !PushHookFunction(g_pMenuLua, "Call"))
        return false;
    // A true answer means that hook.Call was found and run; what the hook returned is dropped,
    // since Call(1, 0) keeps no results. StartLua and Think both stop early on false.
    g_pMenuLua->PushString(name);
    g_pMenuLua->Call(1, 0);
    return true;
}

void CallMenuHook(const std::string& name)
{
    RunMenuHook(name.c_str());
}

// ---- lifecycle ------------------------------------------------------------------

bool CFoyer::Init(CreateInterfaceFn engineFactory, ISharedServices* services, IMenuHost* menuHost,
                  EngineGlobals* globals)
{
    // Stored first because GetLuaStateService and the rest of the module reach the host through
    // these globals, with no other path to them.
    g_pSharedServices = services;
    g_pMenuHost = menuHost;
    g_pEngineGlobals = globals;

    // The tiers connect from the lowest up, and Shutdown undoes them in reverse. The file system
    // and material system pointers tested further down are filled in by these calls.
    ConnectTier1Libraries(&engineFactory, 1);
    ConnectTier2Libraries(&engineFactory, 1);
    ConnectTier3Libraries(&engineFactory, 1);

    if (!vgui::InitPanelLibrary("FOYER", &engineFactory, 1))
        return false;

    // Error does not return, so each of these lookups either yields a usable pointer or ends
    // start-up. That is why later code uses the pointers without testing them.
    g_pInputInternal = static_cast<IInputInternal*>(engineFactory(VGUI_INPUTINTERNAL_INTERFACE_VERSION, nullptr));
    if (!g_pInputInternal)
        Error("Foyer: Couldn't load InputInternal");
    g_pGameUIFuncs = static_cast<IGameUIFuncs*>(engineFactory(VENGINE_GAMEUIFUNCS_VERSION, nullptr));
    if (!g_pGameUIFuncs)
        Error("Foyer: Couldn't load IGameUIFuncs");
    g_pEngineVGui = static_cast<IEngineVGui*>(engineFactory(VENGINE_VGUI_VERSION, nullptr));
    if (!g_pEngineVGui)
        Error("Foyer: Couldn't load enginevgui");
    g_pEngineClient = static_cast<IEngineClient*>(engineFactory(VENGINE_CLIENT_INTERFACE_VERSION, nullptr));
    if (!g_pEngineClient)
        Error("Foyer: Couldn't load engine");
    // The tier-2 interfaces that Init and the frame path use without a test.
    if (!g_pFullFileSystem)
        Error("Foyer: Couldn't load VFileSystem022");
    if (!g_pMaterialSystem)
        Error("Foyer: Couldn't load VMaterialSystem080");

    // The game-UI interface comes from its own module's factory, not from engineFactory, so the
    // module has to load before the lookup.
    CreateInterfaceFn gameUIFactory = g_GameUIModule.GetFactory();
    if (!gameUIFactory)
        Error("Couldn't begin to load custom GameUI");
    g_pGameUI = static_cast<IGameUI*>(gameUIFactory(GAMEUI_INTERFACE_VERSION, nullptr));
    if (!g_pGameUI)
        Error("Couldn't load custom GameUI");

    // The addon manager is given the address of a member of g_Foyer, so Shutdown must detach it
    // before the module goes away.
    g_pFullFileSystem->GetAddonManager()->SetDownloadNotification(&addonDownloadNotifications);

    // Registers the console objects constructed statically in this module, such as
    // menu_cleanupkvas. It needs the cvar interface from ConnectTier1Libraries, and is not reached
    // if the panel library fails to initialise.
    ConVar_Register();
    return true;
}

void CFoyer::Shutdown()
{
    // Detached first, so no download notification can reach the menu while its state and panels
    // are being taken down.
    g_pFullFileSystem->GetAddonManager()->SetDownloadNotification(nullptr);
    // Closing the state raises the generation, so jobs stamped earlier already read as stale while
    // the remaining steps release them.
    CloseMenuLua();
    // No HTTP completion may arrive once the module is gone.
    ReleaseHTTPRequests();
    // CloseMenuLua returns early when there is no state, so timers are shut down here as well. On
    // a normal shutdown this runs twice.
    ShutdownTimers();
    DestroyLoadingPanel();
    DestroyMenuPanels();
    g_pVGui->FlushPending();
    // Held textures go back while the material system is still connected.
    ReleaseErrorTexture();
    DisconnectTier3Libraries();
    DisconnectTier2Libraries();
    // Must precede DisconnectTier1Libraries, because unregistering goes through the cvar interface
    // that call drops.
    ConVar_Unregister();
    DisconnectTier1Libraries();
}

void CFoyer::SetNetworkStringTableContainer(INetworkStringTableContainer* container)
{
    g_pNetworkStringTableContainer = container;
}

void CloseMenuLua()
{
    if (!g_pMenuLua)
        return;
    // Raised before the state closes, so anything that checks its stamp during the close already
    // sees it as stale. With no open state the early return leaves the number alone, so it counts
    // real closes.
    ++g_LuaGeneration;
    ILuaStateService* service = GetLuaStateService();
    service->CloseScriptPath(kMenuScriptPathId);
    service->CloseLuaState(g_pMenuLua);
    g_pMenuLua = nullptr;
    // Pending timers hold references into the closed state; none of them may
    // run in the next one.
    ShutdownTimers();
}

void CFoyer::StartLua()
{
    // Any earlier state is closed first, so calling StartLua again acts as a restart and the new
    // state begins without old timers.
    CloseMenuLua();
    CreateMenuPanels();

    ILuaStateService* service = GetLuaStateService();
    g_LuaRuntimeLookup = service->GetRuntimeLookup();
    service->OpenScriptPath(kMenuScriptPathId);
    g_pMenuLua = service->CreateLuaState(LuaRealm_Menu, false);
    // FindParm gives the position of the switch, or 0 when it is absent. If -withjit is the third
    // argument, 3 becomes true.
    g_pMenuLua->InitState(&g_LuaMenuCallback, CommandLine()->FindParm("-withjit") != 0);
    g_pMenuLua->SetScriptPathId(kMenuScriptPathId);
    g_pMenuLua->SetRealm(LuaRealm_Menu);

    // A runtime that could not build its state has no global table: there is
    // nothing to publish into and no script to run.
    if (ILuaObject* global = g_pMenuLua->GlobalTable())
    {
        global->SetMemberBool("CLIENT", true);
        global->SetMemberBool("SERVER", false);
        global->SetMemberDouble("VERSION", g_pSharedServices->GetVersion());
        global->SetMemberString("VERSIONSTR", g_pSharedServices->GetVersionString());
        global->SetMemberString("NETVERSIONSTR", g_pEngineClient->GetNetworkVersionString());
        global->SetMemberString("BRANCH", g_pSharedServices->GetBranch());

        // With [global, debug] on the stack, pushing the key and nil puts debug at -3, and
        // SetTable consumes both, removing debug.getupvalue before the first menu script runs.
        // Pop(2) then clears global and debug, and is right even when debug is not a table because
        // GetField still pushed a value.
        global->Push();
        g_pMenuLua->GetField(-1, "debug");
        if (g_pMenuLua->TypeAt(-1) == LuaType_Table)
        {
            g_pMenuLua->PushString("getupvalue");
            g_pMenuLua->PushNil();
            g_pMenuLua->SetTable(-3);
        }
        g_pMenuLua->Pop(2);

        PushLuaUsers(g_pMenuLua);
        InitLuaClasses(g_pMenuLua);

        for (const char* script : kMenuScripts)
            g_pMenuLua->RunScriptFile(script, true, true, "!UNKNOWN", true);
    }

    // Outside the block above, so the loading panel exists even when the runtime has no global
    // table.
    CreateLoadingPanel();

    // If hook.Call cannot be found, start-up ends here and neither the favourites cache nor the
    // settings-file check runs.
    if (g_pMenuLua && !RunMenuHook("MenuStart"))
        return;

    GetFavoritesCache()->Start();
    CheckSettingsFilesWritable();
}

void CFoyer::Think()
{
    // Without a usable state the script part is skipped and the rest of the frame still runs. With
    // one, a missing hook.Call ends the frame early and leaves wasInGame as it was.
    if (g_pMenuLua && g_pMenuLua->GlobalTable())
    {
        g_pMenuLua->Cycle();
        Timer::Cycle();
        if (!RunMenuHook("Think"))
            return;
    }

    if (g_pMenuHost)
        g_pMenuHost->RunFrame();

    CheckGameContentChanged();

    const bool inGame = g_pEngineClient->IsInGame();
    // True just for the frame in which the player leaves a game, because wasInGame still holds the
    // previous frame's answer.
    if (wasInGame && !inGame)
    {
        const ConVarRef uncacheTest("kvod_uncache_test", true);
        // A missing variable reads as 0. A value of 2 uncaches all materials and runs UncacheTest,
        // 0 or 1 runs UncacheTest alone, and -1 runs neither. The surface caches are cleared in
        // every case.
        const int value = uncacheTest.IsValid() ? uncacheTest.GetInt() : 0;
        if (value > 1)
            g_pMaterialSystem->UncacheAllMaterials(1);
        if (value >= 0)
            g_pSharedServices->GetFileSystem()->GetAddonManager()->UncacheTest();
        g_pVGuiSurface->ClearTemporaryCaches();
    }
    wasInGame = inGame;

    GetDownloadUGCManager()->Think();
}

// ---- engine events ----------------------------------------------------------------

void CFoyer::GameDetails(const char* a1, const char* a2, const char* a3, int a4, const char* gamemode)
{
    // Set before the script check, so the active gamemode changes even when no menu state is there
    // to be told. A null name becomes an empty string.
    g_pFullFileSystem->GetGamemodeManager()->SetActive(std::string(gamemode ? gamemode : ""));

    if (!g_pMenuLua || !PushGlobalFunction(g_pMenuLua, "GameDetails"))
        return;

    // Without a Steam user (offline) the id reads as 0.
    ISteamUser* steamUser = g_pSharedServices->GetSteamUser();
    const uint64_t steamId = steamUser ? steamUser->GetSteamID().ConvertToUint64() : 0;
    // The largest 64-bit value has 20 digits, which with the terminator needs 21 bytes. The id
    // goes to scripts as text because a double is exact for every whole number only up to 2^53.
    char steamIdText[24];
    snprintf(steamIdText, sizeof(steamIdText), "%" PRIu64, steamId);

    g_pMenuLua->PushString(a1);
    g_pMenuLua->PushString(a2);
    g_pMenuLua->PushString(a3);
    g_pMenuLua->PushNumber(a4);
    g_pMenuLua->PushString(steamIdText);
    g_pMenuLua->PushString(gamemode);
    g_pMenuLua->Call(6, 0);
}

void CFoyer::ForwardLuaError(const LuaErrorReport* report, const AddonRecord* addon)
{
    // A null title makes ReportLuaErrorHook leave out both addon arguments, so scripts can tell
    // the two cases apart by argument count.
    if (addon)
        ReportLuaErrorHook(report, addon->title.c_str(), addon->workshopId);
    else
        ReportLuaErrorHook(report, nullptr, 0);
}

void CFoyer::FireProblemFromEngine(const char* id, int severity, const char* text)
{
    if (!g_pMenuLua || !PushGlobalFunction(g_pMenuLua, "FireProblemFromEngine"))
        return;
    g_pMenuLua->PushString(id);
    g_pMenuLua->PushNumber(severity);
    g_pMenuLua->PushString(text);
    g_pMenuLua->Call(3, 0);
}

bool CFoyer::IsServerBlacklisted(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5)
{
    // With no state or no such function the answer is false, so a server counts as blacklisted
    // just when a script says so.
    if (!g_pMenuLua || !PushGlobalFunction(g_pMenuLua, "IsServerBlacklisted"))
        return false;
    g_pMenuLua->PushString(a1);
    g_pMenuLua->PushString(a2);
    // The last three go over in reverse, so the script function receives a1, a2, a5, a4, a3.
    g_pMenuLua->PushString(a5);
    g_pMenuLua->PushString(a4);
    g_pMenuLua->PushString(a3);

    // Any answer but nil is a match (false included); a failed call leaves nil.
    ILuaObject* result = g_pMenuLua->CreateObject();
    // The result object comes from CreateObject and has to go back through DestroyObject, so the
    // answer is copied into a bool first.
    g_pMenuLua->CallForObject(5, result);
    const bool blacklisted = !result->IsNil();
    g_pMenuLua->DestroyObject(result);
    return blacklisted;
}

void CFoyer::OnPauseMenuBlockedTooManyTimes()
{
    CallMenuHook("OnPauseMenuBlockedTooManyTimes");
}

// ---- checks -----------------------------------------------------------------------

void CheckGameContentChanged()
{
    const uint32_t count = g_pFullFileSystem->GetContentChangeCount();
    if (count == g_LastContentCounter)
        return;
    // Stored before the hook runs, so a change made by the hook itself is seen on the next check.
    // Several changes between two checks raise one hook: going from 4 to 7 calls it once.
    g_LastContentCounter = count;
    CallMenuHook("GameContentChanged");
}

void CheckFileWritable(const char* path, const char* consequence, bool tryFix)
{
    // A file that does not exist is no problem to report, since there is nothing that refuses a
    // write.
    if (!g_pFullFileSystem->FileExists(path, "MOD") || g_pFullFileSystem->IsFileWritable(path, "MOD"))
        return;
    // A successful repair is silent. A failed one falls through to the report, just like a file
    // with tryFix unset.
    if (tryFix && g_pFullFileSystem->SetFileWritable(path, true, "MOD"))
        return;

    char text[512];
    // snprintf cuts the text to 511 characters if the path and consequence are longer, and still
    // terminates it.
    snprintf(text, sizeof(text), "'%s' is not writable! %s", path, consequence);
    Msg("%s\n", text);
    if (IProblemReporter* reporter = g_pSharedServices->GetProblemReporter())
        reporter->ReportProblem("readonly_file", 1, text);
}

void CheckSettingsFilesWritable()
{
    struct SettingsFile
    {
        const char* path;
        const char* consequence;
        bool tryFix;
    };
    static const SettingsFile kFiles[] = {
        {"cache/map_pack.bsp", "Expect errors on workshop maps!", true},
        {"cfg/config.cfg", "User settings will not save!", false},
        {"cfg/client.vdf", "Lua user settings will not save!", false},
        {"cfg/server.vdf", "Lua server settings will not save!", false},
        {"cfg/mountdepots.txt", "Mountable game status will not save!", false},
        {"cfg/addonnomount.txt", "Disabled status of Workshop Addons will not save!", false},
        {"settings/addonpresets.txt", "Addon presets will not save!", false},
        {"korvane.ver", "You might not be able to join online servers!", false},
        {"cl.db", "Certain Client addon data will not save!", false},
        {"sv.db", "Certain Server addon data will not save!", false},
        {"mn.db", "Certain Menu preferences will not save!", false},
    };
    for (const SettingsFile& file : kFiles)
        CheckFileWritable(file.path, file.consequence, file.tryFix);
}
