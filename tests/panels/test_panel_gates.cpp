// The panel gates: constant answers, and the script hook of a press.
#include "PanelFixture.h"

namespace
{
// Turns a symbol looked up by its mangled name into a callable pointer, which lets the tests call
// the gates directly as well as through the driver. Nothing checks Fn against the real function,
// so the caller must give the signature that the mangled name encodes.
template <class Fn>
Fn ModuleFunction(const char* mangled)
{
    return reinterpret_cast<Fn>(const_cast<void*>(MenuTest::ModuleVariable(mangled)));
}
} // namespace

TEST_F(PanelTest, TheGatesAllowEveryCodeAndBlockNoPaint)
{
    auto paintBlocked = ModuleFunction<bool (*)()>("_Z19IsPanelPaintBlockedv");
    auto mouseAllowed = ModuleFunction<bool (*)(int)>("_Z18IsMouseCodeAllowedi");
    auto keyAllowed = ModuleFunction<bool (*)(int)>("_Z16IsKeyCodeAllowedi");
    // Checked before the first call, because calling a null pointer would end the whole run.
    ASSERT_TRUE(paintBlocked && mouseAllowed && keyAllowed);
    EXPECT_FALSE(paintBlocked());
    // Negative and very large codes are included, so a range check added to a gate would show up
    // here.
    for (int code : {-1, 0, 1, 92, 103, 107, 108, 109, 113, 255, 65535, 1 << 30})
    {
        SCOPED_TRACE(code);
        EXPECT_TRUE(mouseAllowed(code));
        EXPECT_TRUE(keyAllowed(code));
    }
}

// A hook value that can't be called, or that raises an error, must leave no note and must not
// disturb the press.
TEST_F(PanelTest, TheMousePressHookCallsHookCallWhenThereIsOne)
{
    auto pressHook = ModuleFunction<void (*)(void*, int)>("_Z24CallVGUIMousePressedHookPN4vgui5PanelEi");
    ASSERT_TRUE(pressHook);
    Lua("pressed = vgui.Create('Panel', nil, 'pressed') pressed:SetSize(20, 20)");
    Attach("pressed");
    // select('#', ...) counts nil arguments too, so 4 covers the event name, a nil, the panel and
    // the code.
    const struct
    {
        const char* setup;
        bool pressPanel;     // a press on the panel, or the hook called with no panel
        const char* seen;
    } rows[] = {
        {"hook = nil", true, ""},
        {"hook = {Call = 'not a function'}", true, ""},
        {"hook = 5", true, ""},
        {"hook = {Call = function(...) rec(select('#', ...), ...) end}", true,
         "4,VGUIMousePressed,nil,Panel: [name:pressed][class:Panel][0,0,20,20],107"},
        {"hook = {Call = function(...) rec(select('#', ...), ...) end}", false, "4,VGUIMousePressed,nil,nil,109"},
        {"hook = {Call = function() error('hook broke') end}", true, ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.setup);
        Lua(std::string("events = {} ") + row.setup);
        ClearLog();
        if (row.pressPanel)
        {
            // (5, 5) lies inside the 20x20 panel at the origin. The release ends the press, so
            // each row starts with the button up.
            Driver().InternalCursorMoved(5, 5);
            Driver().InternalMousePressed(107);
            Driver().InternalMouseReleased(107);
        }
        else
        {
            // The null panel reaches the script as nil and still counts as an argument.
            pressHook(nullptr, 109);
        }
        EXPECT_EQ(Eval("dump()"), row.seen);
    }
}
