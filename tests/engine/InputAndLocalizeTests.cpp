// The stand-in engine's input system names, its input loop with key
// trapping, the localisation table's copies and the achievement manager's
// icon notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "standin/Engine.h"
#include "standin/Tier0Control.h"
#include "tier1/KeyValues.h"

namespace
{
class EngineInput : public ::testing::Test
{
protected:
    TempDir dir;
    StandIn::Engine engine{dir.Path()};
};

TEST_F(EngineInput, EveryNamedCodeReadsBackFromItsName)
{
    int named = 0;
    for (int code = KEY_FIRST; code < BUTTON_CODE_LAST; ++code)
    {
        const std::string name = engine.inputSystem.ButtonCodeToString(ButtonCode_t(code));
        if (name.empty())
            continue;
        ++named;
        EXPECT_EQ(engine.inputSystem.StringToButtonCode(name.c_str()), code) << name;
    }
    EXPECT_EQ(named, JOYSTICK_LAST);   // every key, mouse and joystick code but KEY_NONE
    engine.inputSystem.names[KEY_A] = "Alpha";
    EXPECT_EQ(engine.inputSystem.StringToButtonCode("alpha"), KEY_A);
    EXPECT_EQ(engine.inputSystem.StringToButtonCode("a"), BUTTON_CODE_INVALID);
    EXPECT_EQ(engine.inputSystem.StringToButtonCode(""), BUTTON_CODE_INVALID);
    EXPECT_STREQ(engine.inputSystem.ButtonCodeToString(ButtonCode_t(5000)), "");
}

TEST_F(EngineInput, TrappingTakesOnePressAwayFromThePanels)
{
    StandIn::ClearCallLog();
    engine.client.StartKeyTrapping();
    engine.ButtonPressed(KEY_Q);
    engine.ButtonPressed(KEY_W);   // trapping ended with the first key
    ButtonCode_t code = BUTTON_CODE_INVALID;
    EXPECT_TRUE(engine.client.CheckKeyTrapping(code));
    EXPECT_EQ(code, KEY_Q);
    EXPECT_FALSE(engine.client.CheckKeyTrapping(code));
    EXPECT_EQ(StandIn::CallLogWithPrefix("inputinternal.InternalKeyCodePressed"),
              std::vector<std::string>{"inputinternal.InternalKeyCodePressed(33)"});
    EXPECT_TRUE(engine.inputSystem.IsButtonDown(KEY_Q));
    engine.ButtonReleased(KEY_Q);
    EXPECT_FALSE(engine.inputSystem.IsButtonDown(KEY_Q));
}

TEST_F(EngineInput, TheLocalisationTableKeepsItsOwnCopy)
{
    wchar_t text[] = L"first";
    engine.localize.AddString("#Token", text, "a.txt");
    text[0] = L'X';
    ASSERT_NE(engine.localize.Find("token"), nullptr);
    EXPECT_EQ(std::wstring(engine.localize.Find("token")), L"first");
    // A text freed after it was added (as a KeyValues tree frees its cached
    // wide text when the value changes) stays readable.
    KeyValues tree("LocalizedStrings");
    tree.SetString("t", "one");
    engine.localize.AddString("t", tree.GetWString("t"), "b.txt");
    tree.SetString("t", "two");
    EXPECT_EQ(std::wstring(engine.localize.Find("t")), L"one");
    EXPECT_EQ(engine.localize.sources["t"], "b.txt");
}
} // namespace
