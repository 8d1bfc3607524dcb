// Initialisation against the engine: what it fetches, registers, and how it
// fails.
#include "MenuFixture.h"

#include <filesystem>

#include "standin/Tier0Control.h"
#include "tier1/convar.h"

namespace
{
// The order of the rows matters: the test of the fetch order expects the requests to come in this
// order, so a new interface belongs at its place in Init's sequence.
const char* const kEngineInterfaces[] = {
    "VGUI_InputInternal001",
    "VENGINE_GAMEUIFUNCS_VERSION005",
    "VEngineVGui001",
    "VEngineClient015",
};

// Initialises a module whose engine withholds one interface; never returns
// normally when the module ends the process.
void InitWithout(MenuTest* test, Harness::Host& host, const char* absent)
{
    // Must come before Init, which is where the interfaces are requested.
    host.engine.SetAbsent(absent);
    host.Init();
}
} // namespace

// A death test's child ends inside Error, before the fixture's teardown: the
// hook removes the child's game folder on the way out.
class InitDeathTest : public MenuTest
{
protected:
    // The folder name is stored before the hook is set, since the hook reads it. A threadsafe
    // death test starts the test program again for its child, so the child passes through here too
    // and has its own folder name and hook.
    void SetUp() override
    {
        MenuTest::SetUp();
        s_GameDir = GameDir();
        StandIn::SetErrorHook(&RemoveGameDir);
    }
    // The hook goes first: it is global, and left in place it would still be called for errors in
    // later tests of the same process.
    void TearDown() override
    {
        StandIn::SetErrorHook(nullptr);
        MenuTest::TearDown();
    }

private:
    static void RemoveGameDir(const char*)
    {
        // The error_code form does not throw on a failed removal, so the process still ends by way
        // of Error with the status and text the test looks for.
        std::error_code ec;
        std::filesystem::remove_all(s_GameDir, ec);
    }
    // Static because the hook is a plain function pointer and gets no fixture object to read the
    // folder from.
    static inline std::string s_GameDir;
};

TEST_F(InitDeathTest, EachMissingEngineInterfaceEndsTheProcessWithItsText)
{
    // This style runs the test again from its start in a new process instead of going on from a
    // bare fork, which matters when the parent may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* absent;
        const char* text;
    };
    // The first four rows are the interfaces of kEngineInterfaces; the last two, the file and
    // material systems, are fetched elsewhere but end the process in the same way. The texts do
    // not follow one pattern: some give a short name, others the full version string, so each is
    // spelled out.
    const Case cases[] = {
        {"VGUI_InputInternal001", "Foyer: Couldn't load InputInternal"},
        {"VENGINE_GAMEUIFUNCS_VERSION005", "Foyer: Couldn't load IGameUIFuncs"},
        {"VEngineVGui001", "Foyer: Couldn't load enginevgui"},
        {"VEngineClient015", "Foyer: Couldn't load engine"},
        {"VFileSystem022", "Foyer: Couldn't load VFileSystem022"},
        {"VMaterialSystem080", "Foyer: Couldn't load VMaterialSystem080"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.absent);
        // Both the status and the whole of stderr must match. Should Init come back, the child
        // prints a line of its own and exits with 0, so it fails on both counts; the anchors ^ and
        // $ leave no room for text around the message.
        EXPECT_EXIT(
            {
                MakeHost();
                InitWithout(this, *host, c.absent);
                fprintf(stderr, "Init returned\n");
                exit(0);
            },
            ::testing::ExitedWithCode(1), std::string("^") + c.text + "\n$");
    }
}

TEST_F(InitDeathTest, OnlyTheFirstMissingInterfaceIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The two are withheld in the opposite order to that of the requests. VEngineVGui001 is asked
    // for before VEngineClient015, so its text is the one expected, and the anchored pattern shows
    // that no second report follows.
    EXPECT_EXIT(
        {
            MakeHost();
            host->engine.SetAbsent("VEngineClient015");
            host->engine.SetAbsent("VEngineVGui001");
            host->Init();
            exit(0);
        },
        ::testing::ExitedWithCode(1), "^Foyer: Couldn't load enginevgui\n$");
}

TEST_F(InitDeathTest, MissingGameUIModuleEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The folder exists but holds nothing, so it is the loading of the library that fails, not the
    // search for an interface in it.
    const std::string emptyFolder = GameDir() + "/no-modules";
    std::filesystem::create_directories(emptyFolder);
    // The variable is set inside the statement, so only the child's environment changes, and
    // before MakeHost, so it is there for all that the host does.
    EXPECT_EXIT(
        {
            ScopedEnv moduleDir("FOYER_MODULE_DIR", emptyFolder);
            MakeHost();
            host->Init();
            exit(0);
        },
        ::testing::ExitedWithCode(1), "^Couldn't begin to load custom GameUI\n$");
}

TEST_F(InitDeathTest, GameUIWithoutItsInterfaceEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here the library itself loads and only its interface is lacking, which has another text:
    // "Couldn't load" in place of "Couldn't begin to load".
    EXPECT_EXIT(
        {
            ScopedEnv noInterface("FOYER_GAMEUI_NO_INTERFACE", "1");
            MakeHost();
            host->Init();
            exit(0);
        },
        ::testing::ExitedWithCode(1), "^Couldn't load custom GameUI\n$");
}

TEST_F(MenuTest, PanelLibraryFailureMakesInitReturnFalseAndFetchNothingFurther)
{
    MakeHost();
    host->engine.SetPanelLibraryAvailable(false);
    // Emptied after MakeHost, so that the check for "addons." calls below speaks for Init alone.
    ClearLog();
    // This failure comes back to the caller as a return value. The process lives on, so no death
    // test is needed and the state left behind can be looked at.
    EXPECT_FALSE(host->Init());

    for (const char* name : kEngineInterfaces)
    {
        SCOPED_TRACE(name);
        for (const std::string& request : host->engine.Requests())
            EXPECT_NE(request, name);
    }
    // The receiver and both console objects are set up only after the panel libraries, so none of
    // them may be there now.
    EXPECT_EQ(host->engine.fileSystem.Addons().GetDownloadNotification(), nullptr);
    EXPECT_TRUE(Log("addons.").empty());
    EXPECT_EQ(host->engine.console.FindCommandBase("cl_enable_loadingurl"), nullptr);
    EXPECT_EQ(host->engine.console.FindCommandBase("menu_cleanupkvas"), nullptr);
    // Nothing fatal, nothing printed.
    EXPECT_EQ(ConsoleText(), "");
}

TEST_F(MenuTest, InitFetchesTheEngineInterfacesInOrderAndRegistersItself)
{
    MakeHost();
    ClearLog();
    ASSERT_TRUE(host->Init());

    // The four engine interfaces come after the tier and panel libraries, in order.
    const std::vector<std::string>& requests = host->engine.Requests();
    // Holds the index of the first request for each name, in the order of kEngineInterfaces.
    std::vector<size_t> positions;
    for (const char* name : kEngineInterfaces)
    {
        size_t at = 0;
        while (at < requests.size() && requests[at] != name)
            ++at;
        // The search stops at the size of the list when a name was never requested, so this
        // catches a missing name before its position is used.
        ASSERT_LT(at, requests.size()) << name;
        positions.push_back(at);
    }
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_LT(positions[i - 1], positions[i]);
    // These must each come before the first engine interface; no order among the four is demanded.
    for (const char* tierName : {"VEngineCvar007", "VFileSystem022", "VGUI_ivgui008", "VGUI_Surface030"})
    {
        size_t at = 0;
        while (at < requests.size() && requests[at] != tierName)
            ++at;
        ASSERT_LT(at, requests.size()) << tierName;
        EXPECT_LT(at, positions.front()) << tierName;
    }

    // The notification receiver is registered before the console objects.
    const long notification = StandIn::FindCall("addons.SetDownloadNotification(receiver)");
    const long registration = StandIn::FindCall("cvar.RegisterConCommand(menu_cleanupkvas)");
    // FindCall gives a negative number for a call that was not made. Without these two checks a
    // missing notification would count as earlier than the registration.
    ASSERT_GE(notification, 0);
    ASSERT_GE(registration, 0);
    EXPECT_LT(notification, registration);
    EXPECT_NE(host->engine.fileSystem.Addons().GetDownloadNotification(), nullptr);

    ConVar* loadingUrl = host->engine.console.FindVar("cl_enable_loadingurl");
    ASSERT_NE(loadingUrl, nullptr);
    EXPECT_STREQ(loadingUrl->GetDefault(), "1");
    EXPECT_STREQ(loadingUrl->GetString(), "1");
    // FCVAR_UNREGISTERED is masked out because it tells of the registration, not of the flags the
    // variable was made with. What is left must be exactly FCVAR_ARCHIVE, and nothing at all for
    // the command below.
    EXPECT_EQ(loadingUrl->GetFlags() & ~FCVAR_UNREGISTERED, FCVAR_ARCHIVE);
    EXPECT_STREQ(loadingUrl->GetHelpText(), "Enable/disable viewing custom loading screens provided by joined servers.");

    ConCommand* cleanup = host->engine.console.FindCommand("menu_cleanupkvas");
    ASSERT_NE(cleanup, nullptr);
    EXPECT_EQ(cleanup->GetFlags() & ~FCVAR_UNREGISTERED, 0);
    EXPECT_STREQ(cleanup->GetHelpText(), "");
    EXPECT_EQ(ConsoleText(), "");
}
