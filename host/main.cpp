// foyer-host: the headless engine. Loads foyer.so, starts the menu on a game
// folder, runs frames and shuts the module down.
//
//   foyer-host --game DIR [--frames N] [--run-lua CODE] [engine switches...]
//
// Arguments it does not know (such as -noworkshop or -withjit) are left on
// the engine's command line for the module to read.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/Host.h"
#include "standin/SteamHTTP.h"
#include "standin/SteamUtils.h"
#include "standin/Tier0Control.h"

namespace
{
void Usage()
{
    fprintf(stderr, "usage: foyer-host --game DIR [--frames N] [--run-lua CODE] [engine switches...]\n");
}
} // namespace

int main(int argc, char** argv)
{
    std::string gameDir;
    int frames = 60;
    std::vector<std::string> luaCode;
    std::vector<std::string> engineSwitches;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--game" && hasValue)
            gameDir = argv[++i];
        else if (arg == "--frames" && hasValue)
        {
            char* end = nullptr;
            const long value = strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || value < 0 || value > 100000000)
            {
                fprintf(stderr, "foyer-host: bad frame count '%s'\n", argv[i]);
                Usage();
                return 2;
            }
            frames = int(value);
        }
        else if (arg == "--run-lua" && hasValue)
            luaCode.push_back(argv[++i]);
        else if (arg == "--help" || arg == "-h")
        {
            Usage();
            return 0;
        }
        else if (arg.rfind("--", 0) == 0)
        {
            Usage();
            return 2;
        }
        else
            engineSwitches.push_back(arg);
    }
    if (gameDir.empty())
    {
        Usage();
        return 2;
    }

    // Nothing here reads the stand-ins' call log; kept on, it would grow
    // with every frame for as long as the program runs.
    StandIn::SetCallLogging(false);
    Harness::Host::SetCommandLine(engineSwitches);
    // Scripts' HTTP requests really go out, through libcurl.
    StandIn::Steam::SetSteamHTTP(StandIn::Steam::RealSteamHTTP());
    // Server addresses given by name are looked up as the engine does.
    StandIn::UseSystemHostNameResolver(true);
    Harness::Host host(gameDir);
    // The game's achievements, as the engine's achievement manager and
    // Steam's user stats know them.
    struct SampleAchievement
    {
        const char* apiName;
        int goal, count;
        bool achieved;
        const char* name;
        const char* desc;
    };
    const SampleAchievement achievements[] = {
        {"KVOD_FIRST_STEPS", 1, 1, true, "First Steps", "Start the game for the first time."},
        {"KVOD_COLLECTOR", 50, 12, false, "Collector", "Subscribe to 50 Workshop items."},
        {"KVOD_MARATHON", 100, 0, false, "Marathon", "Play for 100 hours."},
    };
    for (const SampleAchievement& a : achievements)
    {
        host.engine.achievementManager.Add(a.apiName, a.goal, a.count, a.achieved);
        StandIn::Steam::ScriptedSteamUserStats().attributes[a.apiName] = {{"name", a.name}, {"desc", a.desc}};
    }

    std::string error;
    if (!host.LoadModule(&error))
    {
        fprintf(stderr, "foyer-host: could not load the module: %s\n", error.c_str());
        return 1;
    }
    if (!host.Init())
    {
        fprintf(stderr, "foyer-host: the module could not be initialised\n");
        return 1;
    }

    host.StartLua();
    int status = 0;
    for (const std::string& code : luaCode)
    {
        if (!host.RunLua(code, "--run-lua"))
            status = 3;
    }
    host.Frames(frames);
    host.Shutdown();
    return status;
}
