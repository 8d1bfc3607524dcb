// Interfaces by version string: a library's own list, the engine factory,
// tier connection, the panel library's set-up and the module loader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GameUI/IGameUI.h"
#include "../support/TempDir.h"
#include "standin/Engine.h"
#include "standin/Tier0Control.h"
#include "tier1/icvar.h"
#include "tier1/interface.h"
#include "tier3/tier3.h"
#include "vgui_controls/Controls.h"

namespace
{
// Checks how objects are found by version string, from the registry in this program to a module
// loaded at run time. A small object is exposed under "TestThing001" and looked up through
// CreateInterface. The engine fixture supplies a factory of the same shape, which the tier and
// panel library tests pass to the code that fills the global interface pointers. Those globals and
// the environment variables outlive a single test, so tests reset them before relying on them or
// undo them at the end.
class ITestThing
{
public:
    virtual int Answer() = 0;

protected:
    ~ITestThing() = default;
};

class CTestThing final : public ITestThing
{
public:
    int Answer() override { return 42; }
};

CTestThing g_TestThing;
EXPOSE_INTERFACE_OBJECT(ITestThing, "TestThing001", g_TestThing);

TEST(InterfaceRegistry, LooksUpWithoutRegardToCase)
{
    struct Case
    {
        const char* name;
        bool found;
    };
    // The whole name has to match: "TestThing00" is a prefix of the registered name and still
    // fails.
    const Case cases[] = {
        {"TestThing001", true}, {"testthing001", true}, {"TESTTHING001", true},
        {"TestThing002", false}, {"TestThing00", false}, {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at a value that is neither result, so a lookup that leaves it untouched fails the
        // check below.
        int rc = -7;
        void* object = CreateInterface(c.name, &rc);
        EXPECT_EQ(object != nullptr, c.found);
        EXPECT_EQ(rc, c.found ? IFACE_OK : IFACE_FAILED);
        if (object)
        {
            // A void pointer carries no type, so the cast has to name the interface used at
            // registration; the answer 42 shows that the pointer fits it.
            EXPECT_EQ(static_cast<ITestThing*>(object)->Answer(), 42);
        }
    }
    EXPECT_EQ(CreateInterface(nullptr, nullptr), nullptr);  // no return code: no crash
    EXPECT_NE(CreateInterface("TestThing001", nullptr), nullptr);
}

class EngineFactoryTest : public ::testing::Test
{
protected:
    // The fixture's members are built before SetUp runs, so this also drops calls logged while the
    // engine was being constructed.
    void SetUp() override { StandIn::ClearCallLog(); }
    TempDir dir;
    // Declared after dir because it takes the folder's path; members are destroyed in reverse, so
    // the engine goes before the folder.
    StandIn::Engine engine{dir.Path()};
};

TEST_F(EngineFactoryTest, AnswersEveryVersionStringUnlessMadeAbsent)
{
    const char* names[] = {
        "VEngineCvar007", "VFileSystem022", "VMaterialSystem080", "MaterialSystemHardwareConfig012",
        "InputSystemVersion001", "VGUI_ivgui008", "VGUI_Panel009", "VGUI_Surface030", "MatSystemSurface008",
        "VGUI_Input005", "VGUI_InputInternal001", "VGUI_Scheme010", "VGUI_System010", "VguiLocalize004",
        "VENGINE_GAMEUIFUNCS_VERSION005", "VEngineVGui001", "VEngineClient015",
    };
    CreateInterfaceFn factory = engine.GetFactory();
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        int rc = -1;
        EXPECT_NE(factory(name, &rc), nullptr);
        EXPECT_EQ(rc, IFACE_OK);
        // The factory pointer was fetched before this change and still has to honour it. The flag
        // is lifted at the end of the pass.
        engine.SetAbsent(name);
        EXPECT_EQ(factory(name, &rc), nullptr);
        EXPECT_EQ(rc, IFACE_FAILED);
        engine.SetAbsent(name, false);
    }
    // The factory returns a void pointer, so the client is converted to its interface first: a
    // base subobject can have another address than the whole object.
    EXPECT_EQ(factory("VEngineClient015", nullptr), static_cast<IEngineClient*>(&engine.client));
    EXPECT_EQ(factory("NoSuchThing001", nullptr), nullptr);
    EXPECT_GE(StandIn::FindCall("factory.CreateInterface(VEngineVGui001) absent"), 0);
    EXPECT_EQ(engine.Requests().front(), "VEngineCvar007");
}

TEST_F(EngineFactoryTest, TierConnectionFillsAndClearsTheGlobals)
{
    // An earlier test may have left the globals connected, so start from a disconnected state,
    // highest tier first.
    DisconnectTier3Libraries();
    DisconnectTier2Libraries();
    DisconnectTier1Libraries();
    // Has to come before connecting, since that is when the globals are filled.
    engine.SetAbsent("VGUI_Scheme010");
    CreateInterfaceFn factories[] = {nullptr, engine.GetFactory()};  // null factories are skipped
    ConnectTier1Libraries(factories, 2);
    ConnectTier2Libraries(factories, 2);
    ConnectTier3Libraries(factories, 2);
    EXPECT_EQ(g_pCVar, static_cast<ICvar*>(&engine.console));
    EXPECT_EQ(cvar, g_pCVar);
    EXPECT_EQ(g_pFullFileSystem, static_cast<IFileSystem*>(&engine.fileSystem));
    EXPECT_EQ(g_pMaterialSystem, static_cast<IMaterialSystem*>(&engine.materials));
    EXPECT_NE(g_pMaterialSystemHardwareConfig, nullptr);
    EXPECT_NE(g_pInputSystem, nullptr);
    EXPECT_EQ(g_pVGuiSurface, static_cast<vgui::ISurface*>(&engine.surface));
    EXPECT_EQ(g_pVGuiSchemeManager, nullptr);  // absent stays null
    EXPECT_NE(g_pVGuiLocalize, nullptr);
    DisconnectTier3Libraries();
    DisconnectTier2Libraries();
    DisconnectTier1Libraries();
    EXPECT_EQ(g_pCVar, nullptr);
    EXPECT_EQ(g_pFullFileSystem, nullptr);
    EXPECT_EQ(g_pVGuiSurface, nullptr);
}

TEST_F(EngineFactoryTest, PanelLibrarySetUpFailsWhenTheEngineWithholdsIt)
{
    CreateInterfaceFn factory = engine.GetFactory();
    ASSERT_TRUE(vgui::InitPanelLibrary("FOYER", &factory, 1));
    EXPECT_STREQ(vgui::GetControlsModuleName(), "FOYER");
    EXPECT_EQ(vgui::surface(), static_cast<vgui::ISurface*>(&engine.surface));
    EXPECT_EQ(vgui::ivgui(), static_cast<vgui::IVGui*>(&engine.vgui));
    vgui::ShutdownPanelLibrary();
    EXPECT_EQ(vgui::surface(), nullptr);

    engine.SetPanelLibraryAvailable(false);
    EXPECT_FALSE(vgui::InitPanelLibrary("FOYER", &factory, 1));
    EXPECT_EQ(vgui::surface(), nullptr);  // nothing kept
    // The earlier refusal leaves nothing that blocks a later set-up with the same factory.
    engine.SetPanelLibraryAvailable(true);
    EXPECT_TRUE(vgui::InitPanelLibrary("FOYER", &factory, 1));
    vgui::ShutdownPanelLibrary();
}

TEST(ModuleLoader, LoadsGameUIBesideTheProgramOnce)
{
    // Clear both variables in case the caller's environment sets them, as they change what the
    // loader finds.
    unsetenv("FOYER_MODULE_DIR");
    unsetenv("FOYER_GAMEUI_NO_INTERFACE");
    CModuleDemandLoader loader("GameUI");
    CreateInterfaceFn factory = loader.GetFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(loader.GetFactory(), factory);
    int rc = -1;
    auto* gameUI = static_cast<IGameUI*>(factory("GameUI011", &rc));
    ASSERT_NE(gameUI, nullptr);
    EXPECT_EQ(rc, IFACE_OK);
    EXPECT_NE(factory("gameui011", nullptr), nullptr);

    // The module writes to the same log that this test reads. Clearing it here lets the whole log
    // be compared exactly.
    StandIn::ClearCallLog();
    gameUI->SetMainMenuOverride(7);
    gameUI->SetLoadingBackgroundDialog(0);
    gameUI->SendMainMenuCommand("OpenOptionsDialog");
    EXPECT_EQ(StandIn::CallLog(), (std::vector<std::string>{"gameui.SetMainMenuOverride(7)",
                                                             "gameui.SetLoadingBackgroundDialog(0)",
                                                             "gameui.SendMainMenuCommand(OpenOptionsDialog)"}));

    // The refusal applies to a factory that has already handed out this interface, so the variable
    // takes effect after loading too.
    setenv("FOYER_GAMEUI_NO_INTERFACE", "1", 1);
    EXPECT_EQ(factory("GameUI011", &rc), nullptr);
    EXPECT_EQ(rc, IFACE_FAILED);
    unsetenv("FOYER_GAMEUI_NO_INTERFACE");

    CModuleDemandLoader missing("NoSuchModule");
    // Asked twice to show that a failed load gives null again on the next call.
    EXPECT_EQ(missing.GetFactory(), nullptr);
    EXPECT_EQ(missing.GetFactory(), nullptr);
}

TEST(ModuleLoader, ModuleFolderCanBeRedirected)
{
    TempDir empty;
    // Set before GetFactory, where the module is looked for; the folder is empty, so the name that
    // loads in the test above is not found.
    setenv("FOYER_MODULE_DIR", empty.Path().c_str(), 1);
    CModuleDemandLoader loader("GameUI");
    EXPECT_EQ(loader.GetFactory(), nullptr);
    unsetenv("FOYER_MODULE_DIR");
}
} // namespace
