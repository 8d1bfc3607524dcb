// The module's exported factory.
#include "MenuFixture.h"

#include <dlfcn.h>

TEST_F(MenuTest, CreateInterfaceAnswersFoyer002WithoutRegardToCase)
{
    MakeHost();
    CreateInterfaceFn factory = host->ModuleFactory();
    ASSERT_NE(factory, nullptr);
    // Serves as the reference: each accepted spelling must give this same object, not another one.
    IFoyer* foyer = host->Foyer();
    ASSERT_NE(foyer, nullptr);

    struct Case
    {
        const char* name;
        bool found;
    };
    // Besides the spellings in other case there are near misses. "Foyer0020" is one character too
    // long and "Foyer00" one too short, so a comparison of prefixes in either direction would
    // show.
    const Case cases[] = {
        {"Foyer002", true}, {"foyer002", true}, {"FOYER002", true},
        {"Foyer001", false}, {"", false}, {"Foyer0020", false}, {"Foyer00", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A value that is neither IFACE_OK nor IFACE_FAILED, so the factory has to write the code
        // itself in both outcomes.
        int returnCode = 12345;
        void* object = factory(c.name, &returnCode);
        if (c.found)
        {
            EXPECT_EQ(object, static_cast<void*>(foyer));
            EXPECT_EQ(returnCode, IFACE_OK);
        }
        else
        {
            EXPECT_EQ(object, nullptr);
            EXPECT_EQ(returnCode, IFACE_FAILED);
        }
        // Without a return code the answer is the same.
        EXPECT_EQ(factory(c.name, nullptr), c.found ? static_cast<void*>(foyer) : nullptr);
    }
}

TEST_F(MenuTest, ModuleExportsOnlyItsInterfaceSymbols)
{
    MakeHost();
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so MakeHost must
    // come first. The handle counts as a reference, which dlclose gives back.
    void* module = dlopen((Harness::ExecutableDir() + "/foyer.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(dlsym(module, "CreateInterface"), nullptr);
    EXPECT_NE(dlsym(module, "cvar"), nullptr);
    EXPECT_NE(dlsym(module, "g_pFullFileSystem"), nullptr);
    EXPECT_NE(dlsym(module, "_ZN12InterfaceReg16s_pInterfaceRegsE"), nullptr);
    // Module internals stay hidden.
    EXPECT_EQ(dlsym(module, "g_LuaGeneration"), nullptr);
    EXPECT_EQ(dlsym(module, "g_pMenuLua"), nullptr);
    // dlsym knows C++ functions by their mangled names, which include the parameter types. When
    // the signature changes, this string has to change with it.
    EXPECT_EQ(dlsym(module, "_Z12CallMenuHookRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"), nullptr);
    dlclose(module);
}
