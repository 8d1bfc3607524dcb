// The enum registry in a bare script state: what it sets, and nothing else.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "lua/LuaEnums.h"
#include "luahost/LuaScriptFiles.h"
#include "luahost/StandInLuaObject.h"
#include "luahost/StandInLuaRuntime.h"
#include "luahost/StandInLuaStateService.h"

namespace
{
class EnumRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service = std::make_unique<StandInLuaStateService>(&files, nullptr);
        runtime = static_cast<StandInLuaRuntime*>(service->CreateLuaState(LuaRealm_Menu, false));
        callback.Attach(runtime);
        ASSERT_TRUE(runtime->InitState(&callback, false));
    }

    // The service goes while the callback is still alive; the members' reverse order of
    // destruction would take the callback first.
    void TearDown() override { service.reset(); }

    std::string Eval(const std::string& expression)
    {
        const int top = runtime->GetTop();
        std::string result = "<error>";
        const std::string code = "return tostring(" + expression + ")";
        // A failed run leaves "<error>", while an unset global gives "nil", because tostring turns
        // it into text.
        if (runtime->RunCode("eval", "", code.c_str(), true, true, false, false) && runtime->GetTop() > top)
            result = runtime->ToString(-1) ? runtime->ToString(-1) : "<not text>";
        // Drops what the run left above the starting height, so repeated calls don't grow the
        // stack.
        runtime->Pop(runtime->GetTop() - top);
        return result;
    }

    FolderScriptFiles files;
    std::unique_ptr<StandInLuaStateService> service;
    StandInLuaRuntime* runtime = nullptr;
    RecordingLuaCallback callback;
};

const char* const kCountNumbers = R"((function()
    local n = 0
    for _, v in pairs(_G) do if type(v) == "number" then n = n + 1 end end
    return n
end)())";

TEST_F(EnumRegistryTest, SetsTheNumbersMenuDllAndTexFilterAndNothingElse)
{
    ASSERT_EQ(Eval(kCountNumbers), "0");
    const std::string before = Eval("(function() local n = 0 for _ in pairs(_G) do n = n + 1 end return n end)()");

    GetLuaEnums().PushToState(runtime);

    // 268 distinct names, each set once as a number.
    size_t count = 0;
    const LuaEnumEntry* entries = CLuaEnums::Entries(&count);
    EXPECT_EQ(count, 268u);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.insert(entries[i].name);
    // The set folds equal names together, so a duplicate that the count alone would miss fails
    // here.
    EXPECT_EQ(names.size(), 268u);
    EXPECT_EQ(Eval(kCountNumbers), "268");
    // Besides the numbers, only the boolean MENU_DLL and the table TEXFILTER may appear: a state
    // with 40 globals must end with 310.
    EXPECT_EQ(Eval("(function() local n = 0 for _ in pairs(_G) do n = n + 1 end return n end)()"),
              std::to_string(std::stoi(before) + 268 + 2));

    // Values may repeat, as -1 does here; only names must differ. The nil rows show that the
    // filter names stay inside TEXFILTER.
    const std::pair<const char*, const char*> samples[] = {
        {"TYPE_FILE", "34"},          {"TYPE_PANEL", "22"},          {"TYPE_NONE", "-1"},
        {"TYPE_INVALID", "-1"},       {"TYPE_LIGHTUSERDATA", "2"},   {"TYPE_COUNT", "44"},
        {"KEY_ESCAPE", "70"},         {"KEY_F1", "92"},              {"KEY_SCROLLLOCKTOGGLE", "106"},
        {"MOUSE_LEFT", "107"},        {"MOUSE_COUNT", "7"},          {"BUTTON_CODE_COUNT", "1043"},
        {"JOYSTICK_LAST", "305"},     {"KEY_XSTICK2_UP", "267"},     {"KEY_XBUTTON_A", "114"},
        {"FCVAR_LUA_CLIENT", "67108864"}, {"FCVAR_LUA_SERVER", "134217728"}, {"FCVAR_CLIENTCMD_CAN_EXECUTE", "1073741824"},
        {"EF_NOFLASHLIGHT", "8192"},  {"BLEND_ONE_MINUS_SRC_COLOR", "10"}, {"BLENDFUNC_MAX", "4"},
        {"BOUNDS_HITBOXES", "2"},     {"BOX_BOTTOM", "5"},           {"FILL", "1"},
        {"LEFT", "2"},                {"NODOCK", "0"},
        {"type(MENU_DLL)", "boolean"}, {"MENU_DLL", "true"},
        {"TEXFILTER.NONE", "0"},      {"TEXFILTER.ANISOTROPIC", "3"},
        {"NONE", "nil"},              {"POINT", "nil"},              {"LINEAR", "nil"},
        {"ANISOTROPIC", "nil"},
    };
    for (const auto& [expression, expected] : samples)
        EXPECT_EQ(Eval(expression), expected) << expression;
}

TEST_F(EnumRegistryTest, IsOneActiveRegistry)
{
    ASSERT_NE(g_pLuaUsers, nullptr);
    size_t found = 0;
    for (CLuaUser* user : *g_pLuaUsers)
        found += user == &GetLuaEnums();
    // Zero would mean it is not in the list, two that it is there twice.
    EXPECT_EQ(found, 1u);
    EXPECT_TRUE(GetLuaEnums().IsActive());
}
} // namespace
