// The stand-in host services.
#include "standin/Services.h"

#include <cmath>

#include "standin/Engine.h"
#include "standin/Tier0Control.h"
#include "steam/steam_api.h"

namespace StandIn
{
// Records reported problems and menu frames, advances the game clock and hands out shared service
// pointers. SharedServices fills many of its pointers in the constructor; its getters only return
// the current fields, without logging, so a field changed later shows in the next call.
void ProblemReporter::ReportLuaError(const LuaErrorReport* report, int unused)
{
    // A null report is dropped before the log, so it leaves no trace.
    if (!report)
        return;
    luaErrors.push_back(*report);
    LogCallf("problems.ReportLuaError(%s,%d)", report->message.c_str(), unused);
}

void ProblemReporter::ReportProblem(const char* id, int severity, const char* text)
{
    problems.push_back({id ? id : "", severity, text ? text : ""});
    LogCallf("problems.ReportProblem(%s,%d,%s)", id ? id : "", severity, text ? text : "");
}

void MenuHost::RunFrame()
{
    ++frames;
    LogCall("menuhost.RunFrame()");
}

void MenuHost::BeginVideoFrame(int width, int height, float frameTime)
{
    ++videoFramesBegun;
    LogCallf("menuhost.BeginVideoFrame(%d,%d,%g)", width, height, double(frameTime));
}

void MenuHost::EndVideoFrame(int width, int height)
{
    ++videoFramesEnded;
    LogCallf("menuhost.EndVideoFrame(%d,%d)", width, height);
}

void Globals::Advance(float seconds)
{
    realtime += seconds;
    absoluteframetime = seconds;
    // With an interval of zero or less, time still moves but no ticks are counted, which also
    // avoids a division by zero.
    if (interval_per_tick > 0.0f)
    {
        // The fraction of a tick is carried over so that short frames add up. With an interval of
        // 0.5 and frames of 0.75 seconds, a remainder of 0 becomes 1.5, giving 1 tick and keeping
        // 0.5; the next frame reaches 2.0 and gives 2 ticks.
        m_TickRemainder += double(seconds) / double(interval_per_tick);
        double whole = std::floor(m_TickRemainder);
        tickcount += int32_t(whole);
        m_TickRemainder -= whole;
    }
}

SharedServices::SharedServices(Engine* engine)
{
    // The current engine is the fallback and may also be null; then the media services stay
    // unattached here and no file system or base directory is taken.
    if (!engine)
        engine = Engine::Current();
    problemReporter = &reporter;
    // The Steam pointers are read once, so an interface swapped in after construction is not
    // picked up here.
    steamUser = SteamUser();
    steamHTTP = SteamHTTP();
    steamUGC = SteamUGC();
    steamFriends = SteamFriends();
    steamUtils = SteamUtils();
    steamRemoteStorage = SteamRemoteStorage();
    mediaServices = &media;
    if (engine)
    {
        media.Attach(&engine->materials);
        fileSystem = &engine->fileSystem;
        baseDirectory = engine->fileSystem.GameDir();
    }
}

ILuaStateService* SharedServices::GetLuaStateService()
{
    return luaStateService;
}

IProblemReporter* SharedServices::GetProblemReporter()
{
    return problemReporter;
}

IFileSystem* SharedServices::GetFileSystem()
{
    return fileSystem;
}

IHtmlSystem* SharedServices::GetHtmlSystem()
{
    return htmlSystem;
}

IMediaServices* SharedServices::GetMaterialServices()
{
    return mediaServices;
}

IMotionSensor* SharedServices::GetMotionSensor()
{
    return motionSensor;
}

ISteamHTTP* SharedServices::GetSteamHTTP()
{
    return steamHTTP;
}

ISteamRemoteStorage* SharedServices::GetSteamRemoteStorage()
{
    return steamRemoteStorage;
}

ISteamUtils* SharedServices::GetSteamUtils()
{
    return steamUtils;
}

ISteamUser* SharedServices::GetSteamUser()
{
    return steamUser;
}

ISteamFriends* SharedServices::GetSteamFriends()
{
    return steamFriends;
}

ISteamUGC* SharedServices::GetSteamUGC()
{
    return steamUGC;
}

const char* SharedServices::GetBaseDirectory()
{
    // The text belongs to the member string, so the pointer must not be used after that string
    // changes or this object is destroyed.
    return baseDirectory.c_str();
}

int SharedServices::GetVersion()
{
    return version;
}

const char* SharedServices::GetVersionString()
{
    return versionString.c_str();
}

const char* SharedServices::GetBranch()
{
    return branch.c_str();
}
} // namespace StandIn
