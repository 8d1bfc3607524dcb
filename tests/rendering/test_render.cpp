// The render library through the script API: the calls each function makes
// on the render context, the filter and clip-plane stacks with their limits
// and messages, the hardware queries, and the render context's reference
// balance after every call, also after one that raised.
#include <functional>
#include <string>
#include <vector>

#include "ScriptLibTest.h"

namespace
{
class RenderTest : public ScriptLibTest
{
protected:
    void StartRender() { Start(); }
    void TearDown() override
    {
        // Runs before the base teardown, while the host can still be read. The pointer is tested
        // because a test may end before it has a host.
        if (host)
            EXPECT_EQ(host->engine.materials.context.references, 0);
        ScriptLibTest::TearDown();
    }
    int References() { return host->engine.materials.context.references; }
    // The render-context calls a piece of code makes, in order.
    std::vector<std::string> Calls(const std::string& code, bool* ran = nullptr)
    {
        ClearLog();
        // Success is handed back through ran and not checked here, so a caller that leaves ran out
        // learns only which calls were made.
        const bool ok = host->RunLua(code);
        if (ran)
            *ran = ok;
        return Log("render.");
    }
    // Reports since the last call, one text each.
    std::vector<std::string> TakeReports()
    {
        std::vector<std::string> texts;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
        {
            // Without the script position in front.
            const size_t at = report.message.find("]:");
            // In [menu]:12: text, the first search finds "]:" and the second starts two characters
            // later, at the 12, so it stops at the ": " before the text. The test for npos comes
            // first, because npos + 2 would wrap round to 1 and search from there. Messages
            // without a position are kept whole.
            const size_t text = at == std::string::npos ? std::string::npos : report.message.find(": ", at + 2);
            texts.push_back(text == std::string::npos ? report.message : report.message.substr(text + 2));
        }
        // Emptied after reading, so a report is returned once and the next call starts from
        // nothing.
        host->services.reporter.luaErrors.clear();
        return texts;
    }
    using Lines = std::vector<std::string>;
};

TEST_F(RenderTest, EachFunctionPassesItsArgumentsWithTheClampsAndBooleans)
{
    StartRender();
    struct Case
    {
        const char* code;
        std::vector<std::string> calls;
    };
    // Numbers lose their fraction towards zero: 2.9 becomes 2 and -2.5 becomes -2. Colours keep
    // their low byte, so 300 becomes 44 and -1 becomes 255. A value too large for an int, 1e12,
    // stops at 2147483647, and CullMode is held between 0 and 2. The argument of ClearDepth counts
    // as true when it is missing or nil; only an explicit false turns the stencil clear off.
    const Case cases[] = {
        {"render.SetViewPort(1, 2.9, -3, 4)", {"render.Viewport(1,2,-3,4)"}},
        {"render.Clear(300, 0, -1, 255)",
         {"render.ClearColor3ub(44,0,255)", "render.ClearColor4ub(44,0,255,255)", "render.ClearBuffers(1,0,0)"}},
        {"render.Clear(1, 2, 3, 4, true, 1)",
         {"render.ClearColor3ub(1,2,3)", "render.ClearColor4ub(1,2,3,4)", "render.ClearBuffers(1,1,1)"}},
        {"render.ClearDepth()", {"render.ClearBuffers(0,1,1)"}},
        {"render.ClearDepth(false)", {"render.ClearBuffers(0,1,0)"}},
        {"render.ClearDepth(nil)", {"render.ClearBuffers(0,1,1)"}},
        {"render.ClearStencil()", {"render.ClearBuffers(0,0,1)"}},
        {"render.ClearBuffersObeyStencil(256, 1, 2, 3, true)",
         {"render.ClearColor3ub(0,1,2)", "render.ClearColor4ub(0,1,2,3)", "render.ClearBuffersObeyStencil(1,1)"}},
        {"render.SetStencilEnable(1)", {"render.SetStencilEnable(1)"}},
        {"render.SetStencilEnable()", {"render.SetStencilEnable(0)"}},
        {"render.SetStencilFailOperation(3)", {"render.SetStencilFailOperation(3)"}},
        {"render.SetStencilZFailOperation(-2.5)", {"render.SetStencilZFailOperation(-2)"}},
        {"render.SetStencilPassOperation(7)", {"render.SetStencilPassOperation(7)"}},
        {"render.SetStencilCompareFunction(8)", {"render.SetStencilCompareFunction(8)"}},
        {"render.SetStencilReferenceValue(1e12)", {"render.SetStencilReferenceValue(2147483647)"}},
        {"render.SetStencilTestMask(255)", {"render.SetStencilTestMask(255)"}},
        {"render.SetStencilWriteMask(15)", {"render.SetStencilWriteMask(15)"}},
        {"render.ClearStencilBufferRectangle(0, 1, 2, 3, 4)", {"render.ClearStencilBufferRectangle(0,1,2,3,4)"}},
        {"render.PerformFullScreenStencilOperation()", {"render.PerformFullScreenStencilOperation()"}},
        {"render.CullMode(5)", {"render.CullMode(2)"}},
        {"render.CullMode(-1)", {"render.CullMode(0)"}},
        {"render.CullMode(1)", {"render.CullMode(1)"}},
        {"render.SetScissorRect(1, 2, 3, 4, true)", {"render.SetScissorRect(1,2,3,4,1)"}},
        {"render.SetScissorRect(1, 2, 3, 4)", {"render.SetScissorRect(1,2,3,4,0)"}},
        {"render.OverrideDepthEnable(true, false)", {"render.OverrideDepthEnable(1,0)"}},
        {"render.OverrideAlphaWriteEnable(true, true)", {"render.OverrideAlphaWriteEnable(1,1)"}},
        {"render.OverrideColorWriteEnable(false, true)", {"render.OverrideColorWriteEnable(0,1)"}},
        {"render.PushCustomClipPlane(Vector(0, 0, 1), 2.5) render.PopCustomClipPlane()",
         {"render.PushCustomClipPlane(0,0,1,2.5)", "render.PopCustomClipPlane()"}},
    };
    for (const Case& c : cases)
    {
        bool ran = false;
        EXPECT_EQ(Calls(c.code, &ran), c.calls) << c.code;
        // A piece that raised after making its calls would still match the list, so success is
        // checked separately.
        EXPECT_TRUE(ran) << c.code;
        EXPECT_EQ(References(), 0) << c.code;
    }
    EXPECT_EQ(TakeReports(), Lines{});

    // Missing or mistyped arguments raise before anything reaches the context.
    for (const char* code : {"render.SetViewPort(1, 2, 3)", "render.Clear(1, 2, 3)", "render.CullMode('x')",
                             "render.PushCustomClipPlane(5, 1)", "render.PushCustomClipPlane(Vector(1, 0, 0))",
                             "render.ClearStencilBufferRectangle(0, 1, 2, 3)"})
    {
        // The empty list shows that all arguments are read before the first call. render.Clear(1,
        // 2, 3) lacks only its last number, yet not even the three-colour call goes out.
        EXPECT_EQ(Calls("assert(not pcall(function() " + std::string(code) + " end))"), Lines{}) << code;
        EXPECT_EQ(References(), 0) << code;
    }

    // EnableClipping answers the state before the call.
    host->engine.materials.context.clipping = true;
    // The first call answers the true set above and turns clipping off, so the second answers
    // false.
    EXPECT_EQ(host->Eval("tostring(render.EnableClipping(false)) .. ' ' .. tostring(render.EnableClipping(true))"),
              "true false");
    EXPECT_EQ(References(), 0);
}

TEST_F(RenderTest, BlendOverridesResetFirstAndRaiseAfterTheReset)
{
    StartRender();
    const std::string reset = "render.OverrideBlendColor(0,1,-1,-1,-1)";
    const std::string resetAlpha = "render.OverrideBlendAlpha(0,1,-1,-1,-1)";
    struct Case
    {
        const char* args;
        std::vector<std::string> calls;   // after the reset
        int errorPosition;                // 0: no error
    };
    // Each row is called inside pcall, so an error comes back as text and the calls made before it
    // can still be read from the log.
    auto run = [&](const char* function, const std::vector<Case>& cases) {
        for (const Case& c : cases)
        {
            const std::string call = std::string("render.") + function + "(" + c.args + ")";
            ClearLog();
            // The function and its arguments go to pcall separately, so the comma is left out for
            // an empty list. A call that succeeds returns nothing after pcall's true, and the
            // outer brackets turn that into a single nil.
            const std::string error = host->Eval("(select(2, pcall(" + std::string("render.") + function +
                                                 (std::string(c.args).empty() ? "" : ", ") + c.args + ")))");
            // Both resets are expected in each row, also in those that raise: the old override is
            // gone even when the new one is refused.
            std::vector<std::string> want{reset, resetAlpha};
            want.insert(want.end(), c.calls.begin(), c.calls.end());
            EXPECT_EQ(Log("render."), want) << call;
            if (c.errorPosition)
                EXPECT_NE(error.find("bad argument #" + std::to_string(c.errorPosition)), std::string::npos)
                    << call << ": " << error;
            else
                EXPECT_EQ(error, "nil") << call;
            EXPECT_EQ(References(), 0) << call;
        }
    };
    // Argument 1 is the switch, 2 to 4 set the colour blend and 5 to 7 the alpha blend. Each group
    // is taken whole or not at all: a value in place 5 makes 6 and 7 required, so "true, 1, 2, 3,
    // 4" fails at 6. Nothing is applied after such an error, not even a complete colour group.
    // Values not given are passed as -1.
    run("OverrideBlend", {
        {"", {}, 0},
        {"false, 1, 2, 3", {}, 0},
        {"true", {"render.OverrideBlendColor(1,0,-1,-1,-1)", "render.OverrideBlendAlpha(1,0,-1,-1,-1)"}, 0},
        {"true, 1", {}, 3},
        {"true, 1, 2", {}, 4},
        {"true, 1, 2, 3", {"render.OverrideBlendColor(1,1,1,2,3)", "render.OverrideBlendAlpha(1,0,-1,-1,-1)"}, 0},
        {"true, 1, 2, 3, 4", {}, 6},
        {"true, 1, 2, 3, 4, 5", {}, 7},
        {"true, 1, 2, 3, 4, 5, 6", {"render.OverrideBlendColor(1,1,1,2,3)", "render.OverrideBlendAlpha(1,1,4,5,6)"}, 0},
        {"true, 1, 'x', 3", {}, 3},
    });
    // This form takes no third value for each group, so -1 stands last in both calls. The groups
    // are then arguments 2 and 3 for colour and 4 and 5 for alpha, which is why a lone fourth
    // argument fails at 5.
    run("OverrideBlendFunc", {
        {"false", {}, 0},
        {"true", {"render.OverrideBlendColor(1,0,-1,-1,-1)", "render.OverrideBlendAlpha(1,0,-1,-1,-1)"}, 0},
        {"true, 1", {}, 3},
        {"true, 1, 2", {"render.OverrideBlendColor(1,1,1,2,-1)", "render.OverrideBlendAlpha(1,0,-1,-1,-1)"}, 0},
        {"true, 1, 2, 3", {}, 5},
        {"true, 1, 2, 3, 4", {"render.OverrideBlendColor(1,1,1,2,-1)", "render.OverrideBlendAlpha(1,1,3,4,-1)"}, 0},
    });
}

// The first number of each override call is 0 for the mag filter and 1 for the min filter, and
// each has a stack of its own. Values are held between 0 and 8: pushing 12 and then -3 applies 8
// and 0, and the two pops bring back 8 and then the bottom value 0.
TEST_F(RenderTest, FilterStacksHold200PushesAndReportTheirLimits)
{
    StartRender();
    // Pops right after load.
    EXPECT_EQ(Calls("render.PopFilterMin() render.PopFilterMag()"), Lines{});
    // Pops on an empty stack are reported and change nothing, and the script goes on, so both
    // lines arrive from one piece of code.
    EXPECT_EQ(TakeReports(), (Lines{"render.PopFilterMin underflow!\n", "render.PopFilterMag underflow!\n"}));

    // Clamps, and a pop down to the bottom re-applies 0.
    EXPECT_EQ(Calls("render.PushFilterMag(12) render.PushFilterMag(-3) render.PushFilterMin(4.7) "
                    "render.PopFilterMag() render.PopFilterMag() render.PopFilterMin()"),
              (Lines{"render.SetTextureFilterOverride(0,8)", "render.SetTextureFilterOverride(0,0)",
                     "render.SetTextureFilterOverride(1,4)", "render.SetTextureFilterOverride(0,8)",
                     "render.SetTextureFilterOverride(0,0)", "render.SetTextureFilterOverride(1,0)"}));
    EXPECT_EQ(TakeReports(), Lines{});

    // 200 pushes succeed, the 201st is refused and changes nothing; the stack
    // outlives a menu restart.
    EXPECT_EQ(Calls("for i = 1, 200 do render.PushFilterMag(i % 9) end").size(), 200u);
    // The pushed values i % 9 run from 0 to 8 and so need no clamping. All 200 went through
    // without a report.
    EXPECT_EQ(TakeReports(), Lines{});
    EXPECT_EQ(Calls("render.PushFilterMag(3)"), Lines{});
    EXPECT_EQ(TakeReports(), Lines{"render.PushFilterMag overflow\n"});
    host->StartLua();
    // Drops anything the restart itself reported, so the next check sees only the refused push.
    TakeReports();
    EXPECT_EQ(Calls("render.PushFilterMag(3)"), Lines{});
    EXPECT_EQ(TakeReports(), Lines{"render.PushFilterMag overflow\n"});
    // The top is the 200th push (200 % 9 = 2); popping reveals the 199th (1).
    EXPECT_EQ(Calls("render.PopFilterMag()"), Lines{"render.SetTextureFilterOverride(0,1)"});
    // One of the 200 entries was popped just above, so 199 are left. The last of these pops
    // reaches the bottom and applies 0.
    EXPECT_EQ(Calls("for i = 1, 199 do render.PopFilterMag() end").back(), "render.SetTextureFilterOverride(0,0)");
    EXPECT_EQ(Calls("render.PopFilterMag()"), Lines{});
    EXPECT_EQ(TakeReports(), Lines{"render.PopFilterMag underflow!\n"});
    // The other stack was never filled.
    EXPECT_EQ(Calls("render.PushFilterMin(2)"), Lines{"render.SetTextureFilterOverride(1,2)"});
}

TEST_F(RenderTest, ClipPlanePopsBeyondThePushesAreReportedAndLeaveTheContextAlone)
{
    StartRender();
    EXPECT_EQ(Calls("render.PopCustomClipPlane()"), Lines{});
    EXPECT_EQ(TakeReports(), Lines{"render.PopCustomClipPlane underflow\n"});
    // 300 pushes go well past the 200 that a filter stack holds, and each one still reaches the
    // context.
    EXPECT_EQ(Calls("for i = 1, 300 do render.PushCustomClipPlane(Vector(1, 0, 0), i) end").size(), 300u);
    EXPECT_EQ(host->engine.materials.context.clipPlanes, 300);
    // The count survives a restart: the planes are still on the context.
    host->StartLua();
    TakeReports();
    // If the count started again at 0 with the new Lua state, these pops would be refused and the
    // 300 planes would stay on the context.
    EXPECT_EQ(Calls("for i = 1, 300 do render.PopCustomClipPlane() end").size(), 300u);
    EXPECT_EQ(TakeReports(), Lines{});
    EXPECT_EQ(Calls("render.PopCustomClipPlane()"), Lines{});
    EXPECT_EQ(TakeReports(), Lines{"render.PopCustomClipPlane underflow\n"});
    // The refused pop did not take the context below 0.
    EXPECT_EQ(host->engine.materials.context.clipPlanes, 0);
}

TEST_F(RenderTest, HardwareQueriesAnswerTheConfiguration)
{
    StartRender();
    StandIn::MaterialHardwareConfig& hardware = host->engine.hardwareConfig;
    // table.concat raises on booleans, so each answer goes through tostring first. One text then
    // holds all eight.
    const char* all = "table.concat({tostring(render.GetDXLevel()), tostring(render.SupportsHDR()),"
                      " tostring(render.GetHDREnabled()), tostring(render.SupportsPixelShaders_1_4()),"
                      " tostring(render.SupportsPixelShaders_2_0()), tostring(render.SupportsVertexShaders_2_0()),"
                      " tostring(render.MaxTextureWidth()), tostring(render.MaxTextureHeight())}, ' ')";
    EXPECT_EQ(host->Eval(all), "95 true false true true true 4096 4096");
    hardware.dxLevel = 90;
    hardware.hdr = 2;   // any non-zero answer is true
    hardware.hdrEnabled = true;
    hardware.pixelShaders14 = false;
    hardware.pixelShaders20 = false;
    hardware.vertexShaders20 = false;
    // Width and height are given different values here, so an answer that mixed them up would
    // show. Both are 4096 by default.
    hardware.maxTextureWidth = 2048;
    hardware.maxTextureHeight = 1024;
    EXPECT_EQ(host->Eval(all), "90 true true false false false 2048 1024");
    // The flag hdrEnabled is still true at this point, so the false below shows that SupportsHDR
    // goes by hdr alone.
    hardware.hdr = 0;
    EXPECT_EQ(host->Eval("tostring(render.SupportsHDR())"), "false");
    // The library holds its 37 functions and nothing else.
    EXPECT_EQ(host->Eval("(function() local n = 0 for k, v in pairs(render) do"
                         " assert(type(v) == 'function') n = n + 1 end return n end)()"),
              "37");
}
} // namespace
