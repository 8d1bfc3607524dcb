// The stand-in host services handed to the module at Init: ISharedServices
// (every accessor settable to an object or null), a recording
// IProblemReporter, a frame-counting IMenuHost and an EngineGlobals block
// that tests advance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lua/LuaTypes.h"
#include "services/EngineGlobals.h"
#include "services/IMenuHost.h"
#include "services/IProblemReporter.h"
#include "services/ISharedServices.h"
#include "standin/MediaServices.h"

namespace StandIn
{
class ProblemReporter final : public IProblemReporter
{
public:
    struct Problem
    {
        std::string id;
        int severity;
        std::string text;
    };

    void ReportLuaError(const LuaErrorReport* report, int unused) override;
    void ReportProblem(const char* id, int severity, const char* text) override;

    std::vector<LuaErrorReport> luaErrors;
    std::vector<Problem> problems;
};

class MenuHost final : public IMenuHost
{
public:
    void RunFrame() override;
    void BeginVideoFrame(int width, int height, float frameTime) override;
    void EndVideoFrame(int width, int height) override;

    int frames = 0;
    int videoFramesBegun = 0;
    int videoFramesEnded = 0;
};

// The engine's globals block; Advance moves time and ticks forward.
struct Globals : EngineGlobals
{
    // realtime += seconds, absoluteframetime = seconds, tickcount += whole
    // ticks of interval_per_tick that the step covers.
    void Advance(float seconds);

private:
    double m_TickRemainder = 0.0;
};

class Engine;

class SharedServices final : public ISharedServices
{
public:
    // Answers the engine's file system and game folder (the current engine
    // when none is given).
    explicit SharedServices(Engine* engine = nullptr);

    ILuaStateService* GetLuaStateService() override;
    IProblemReporter* GetProblemReporter() override;
    IFileSystem* GetFileSystem() override;
    IHtmlSystem* GetHtmlSystem() override;
    IMediaServices* GetMaterialServices() override;
    IMotionSensor* GetMotionSensor() override;
    ISteamHTTP* GetSteamHTTP() override;
    ISteamRemoteStorage* GetSteamRemoteStorage() override;
    ISteamUtils* GetSteamUtils() override;
    ISteamUser* GetSteamUser() override;
    ISteamFriends* GetSteamFriends() override;
    ISteamUGC* GetSteamUGC() override;
    const char* GetBaseDirectory() override;
    int GetVersion() override;
    const char* GetVersionString() override;
    const char* GetBranch() override;

    // What each accessor answers (null makes it missing). The defaults are
    // the recording problem reporter and media services below, the engine's
    // file system and game folder, and the Steam interfaces of libsteam_api.so (SteamUser(),
    // SteamHTTP(), SteamUGC(), SteamFriends(), SteamUtils(),
    // SteamRemoteStorage(): the scripted ones unless the host chose).
    ILuaStateService* luaStateService = nullptr;
    IProblemReporter* problemReporter = nullptr;
    IFileSystem* fileSystem = nullptr;
    IHtmlSystem* htmlSystem = nullptr;
    IMediaServices* mediaServices = nullptr;
    IMotionSensor* motionSensor = nullptr;
    ISteamHTTP* steamHTTP = nullptr;
    ISteamRemoteStorage* steamRemoteStorage = nullptr;
    ISteamUtils* steamUtils = nullptr;
    ISteamUser* steamUser = nullptr;
    ISteamFriends* steamFriends = nullptr;
    ISteamUGC* steamUGC = nullptr;
    std::string baseDirectory;
    int version = 240601;
    std::string versionString = "2024.06.01";
    std::string branch = "dev";

    ProblemReporter reporter;  // the default problem reporter
    MediaServices media;       // the default media services, over the engine's materials
};
} // namespace StandIn
