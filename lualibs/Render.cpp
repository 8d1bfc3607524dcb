// The render library: hardware capability queries and the state of the
// engine's render context (viewport, clears, clip planes, stencil, culling,
// scissor, write and blend overrides, texture filter overrides). The filter
// overrides and the clip planes are stacks that outlive menu restarts.
#include <algorithm>
#include <cstdint>
#include <deque>

#include "lua/LuaNumber.h"
#include "lua/LuaUser.h"
#include "lualibs/Vector.h"
#include "materialsystem/imaterialsystem.h"
#include "tier0/vprof.h"
#include "tier2/tier2.h"

// Lets scripts query the hardware configuration and change the state of the material system's
// render context. The usual order in a function is arguments, then a RenderContextRef, then the
// engine call, which is skipped when there is no context; the blend overrides differ in that they
// reset the state before they read their factors. The clip plane count and the two filter stacks
// in g_RenderStacks persist between calls, so scripts have to pair their pushes and pops.
LUA_LIBRARY(render);

namespace
{
// The module-wide stacks: clip planes pushed and not yet popped, and the
// filter overrides, each with a bottom entry 0 that is never removed.
struct RenderStacks
{
    static constexpr size_t kMaxFilterEntries = 201;   // the bottom one and 200 pushes

    // Only a count, the planes themselves are not kept here. It lets a pop without a matching push
    // be refused before it reaches the context.
    int32_t clipPlaneDepth = 0;
    // The bottom 0 is the mode that the last pop hands back to the engine, so back() has an entry
    // to read in both stacks.
    std::deque<int32_t> filterMinStack{0};
    std::deque<int32_t> filterMagStack{0};
};
RenderStacks g_RenderStacks;

// The values go unchanged to SetTextureFilterOverride as its first argument, so renumbering them
// would change which filter is overridden.
enum FilterKind
{
    FilterMag = 0,
    FilterMin = 1,
};

// A missing number raises a script error out of the calling function, which is why callers read
// their arguments before they change state.
int IntArg(ILuaRuntime* lua, int position)
{
    return LuaNumberToInt(lua->CheckNumber(position));
}

// Keeps the low 8 bits instead of clamping: 255 stays 255, 256 becomes 0, 300 becomes 44 and -1
// becomes 255. The cast to uint32_t gives a negative number its value modulo 2^32 before the mask
// is applied.
unsigned char ByteArg(ILuaRuntime* lua, int position)
{
    return static_cast<unsigned char>(static_cast<uint32_t>(IntArg(lua, position)) & 0xFFu);
}

// The pointer is returned untested; the queries built on it check for null themselves.
const IMaterialSystemHardwareConfig* Hardware()
{
    return g_pMaterialSystemHardwareConfig;
}

// The render context with a reference held for the scope: released also when
// a script error unwinds through the caller.
class RenderContextRef
{
public:
    // CMatRenderContextPtr takes the context here and releases it in its destructor, so a local of
    // this class covers the rest of its scope.
    RenderContextRef() : m_Context(g_pMaterialSystem) {}
    // Test this before using the arrow operator, which returns the raw pointer without a check.
    explicit operator bool() const { return bool(m_Context); }
    IRenderContext* operator->() const { return m_Context.Get(); }

private:
    CMatRenderContextPtr m_Context;
};

// Shared by both push functions. The mode is forced into 0 to 8, so 12 is stored as 8 and -3 as 0.
// It is stored even when there is no context, so the script's matching pop still finds its entry.
void PushFilter(ILuaRuntime* lua, std::deque<int32_t>& stack, FilterKind kind, const char* overflow)
{
    const int mode = std::clamp(IntArg(lua, 1), 0, 8);
    // At 201 entries there are 200 pushes outstanding; the next one is reported and leaves both
    // the stack and the engine as they were.
    if (stack.size() >= RenderStacks::kMaxFilterEntries)
    {
        lua->ReportErrorFormatted("%s", overflow);
        return;
    }
    stack.push_back(mode);
    RenderContextRef context;
    if (context)
        context->SetTextureFilterOverride(kind, stack.back());
}

// Drops the top mode and applies the one below it: with 0, 2, 5 on the stack, one pop puts mode 2
// back in force and a second one mode 0.
void PopFilter(ILuaRuntime* lua, std::deque<int32_t>& stack, FilterKind kind, const char* underflow)
{
    // A size of 1 means only the bottom entry is left. Removing it would leave back() below with
    // nothing to read.
    if (stack.size() < 2)
    {
        lua->ReportErrorFormatted("%s", underflow);
        return;
    }
    stack.pop_back();
    RenderContextRef context;
    if (context)
        context->SetTextureFilterOverride(kind, stack.back());
}

// Both blend overrides back to "not overridden".
void ResetBlend()
{
    RenderContextRef context;
    if (!context)
        return;
    // The false first argument switches the override off, where the two script functions that set
    // factors pass true.
    context->OverrideBlendColor(false, true, -1, -1, -1);
    context->OverrideBlendAlpha(false, true, -1, -1, -1);
}

// The arguments for one override, colour or alpha. The defaults are what the engine gets for a
// part the script named no factors for: that part is still overridden, with blend false and -1 for
// the rest.
struct BlendValues
{
    bool blend = false;
    int source = -1;
    int destination = -1;
    int operation = -1;
};
} // namespace

// ---- capability queries -------------------------------------------------------

#define RENDER_HARDWARE_QUERY(scriptName, push)                   \
    static int Render##scriptName(ILuaRuntime* lua)               \
    {                                                             \
        const IMaterialSystemHardwareConfig* hardware = Hardware(); \
        push;                                                     \
        return 1;                                                 \
    }                                                             \
    LUA_FUNCTION(render, scriptName, Render##scriptName)

// The second macro argument is an expression that sees the macro's local "hardware", which may be
// null. Each query therefore carries its own fallback: 0 for numbers, false for flags.
RENDER_HARDWARE_QUERY(GetDXLevel, lua->PushNumber(hardware ? hardware->GetDXSupportLevel() : 0));
RENDER_HARDWARE_QUERY(SupportsHDR, lua->PushBoolean(hardware && hardware->SupportsHDR() != 0));
RENDER_HARDWARE_QUERY(GetHDREnabled, lua->PushBoolean(hardware && hardware->GetHDREnabled()));
RENDER_HARDWARE_QUERY(SupportsPixelShaders_1_4, lua->PushBoolean(hardware && hardware->SupportsPixelShaders_1_4()));
RENDER_HARDWARE_QUERY(SupportsPixelShaders_2_0, lua->PushBoolean(hardware && hardware->SupportsPixelShaders_2_0()));
RENDER_HARDWARE_QUERY(SupportsVertexShaders_2_0, lua->PushBoolean(hardware && hardware->SupportsVertexShaders_2_0()));
RENDER_HARDWARE_QUERY(MaxTextureWidth, lua->PushNumber(hardware ? hardware->MaxTextureWidth() : 0));
RENDER_HARDWARE_QUERY(MaxTextureHeight, lua->PushNumber(hardware ? hardware->MaxTextureHeight() : 0));

// ---- viewport and clears --------------------------------------------------------

static int RenderSetViewPort(ILuaRuntime* lua)
{
    const int x = IntArg(lua, 1), y = IntArg(lua, 2), w = IntArg(lua, 3), h = IntArg(lua, 4);
    RenderContextRef context;
    if (context)
        context->Viewport(x, y, w, h);
    return 0;
}
LUA_FUNCTION(render, SetViewPort, RenderSetViewPort);

static int RenderClear(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("render.Clear", "KVOD");
    const unsigned char r = ByteArg(lua, 1), g = ByteArg(lua, 2), b = ByteArg(lua, 3), a = ByteArg(lua, 4);
    const bool depth = lua->ToBoolean(5);
    const bool stencil = lua->ToBoolean(6);
    RenderContextRef context;
    if (!context)
        return 0;
    // The clear colour is state that ClearBuffers uses, so it has to be set first. The call with
    // alpha comes second and replaces the colour set without it.
    context->ClearColor3ub(r, g, b);
    context->ClearColor4ub(r, g, b, a);
    context->ClearBuffers(true, depth, stencil);
    return 0;
}
LUA_FUNCTION(render, Clear, RenderClear);

static int RenderClearDepth(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("render.ClearDepth", "KVOD");
    // Nil counts as true, so the stencil is cleared along with the depth unless the script passes
    // false.
    const bool stencil = lua->TypeAt(1) == LuaType_Nil ? true : lua->ToBoolean(1);
    RenderContextRef context;
    if (context)
        context->ClearBuffers(false, true, stencil);
    return 0;
}
LUA_FUNCTION(render, ClearDepth, RenderClearDepth);

static int RenderClearStencil(ILuaRuntime*)
{
    // The flags of ClearBuffers are colour, depth and stencil, in that order, so the call below
    // leaves colour and depth alone.
    RenderContextRef context;
    if (context)
        context->ClearBuffers(false, false, true);
    return 0;
}
LUA_FUNCTION(render, ClearStencil, RenderClearStencil);

// Takes no stencil flag, unlike Clear: here the stencil buffer decides where colour and depth are
// cleared and is not cleared itself.
static int RenderClearBuffersObeyStencil(ILuaRuntime* lua)
{
    const unsigned char r = ByteArg(lua, 1), g = ByteArg(lua, 2), b = ByteArg(lua, 3), a = ByteArg(lua, 4);
    const bool depth = lua->ToBoolean(5);
    RenderContextRef context;
    if (!context)
        return 0;
    context->ClearColor3ub(r, g, b);
    context->ClearColor4ub(r, g, b, a);
    context->ClearBuffersObeyStencil(true, depth);
    return 0;
}
LUA_FUNCTION(render, ClearBuffersObeyStencil, RenderClearBuffersObeyStencil);

// ---- clip planes and clipping ------------------------------------------------------

static int RenderPushCustomClipPlane(ILuaRuntime* lua)
{
    const float* normal = GetVectorArg(lua, 1);
    // The plane is the normal followed by its distance: normal (0, 0, 1) with 64 gives {0, 0, 1,
    // 64}.
    const float plane[4] = {normal[0], normal[1], normal[2], LuaNumberToFloat(lua->CheckNumber(2))};
    RenderContextRef context;
    if (context)
        context->PushCustomClipPlane(plane);
    // Counted even when there was no context to push to, so that the script's matching pop is not
    // reported as an underflow. The pop likewise lowers the count before it looks for a context.
    ++g_RenderStacks.clipPlaneDepth;
    return 0;
}
LUA_FUNCTION(render, PushCustomClipPlane, RenderPushCustomClipPlane);

static int RenderPopCustomClipPlane(ILuaRuntime* lua)
{
    // Refusing the pop here keeps the context from being asked to remove a plane that this library
    // did not push.
    if (g_RenderStacks.clipPlaneDepth < 1)
    {
        lua->ReportErrorFormatted("%s", "render.PopCustomClipPlane underflow\n");
        return 0;
    }
    --g_RenderStacks.clipPlaneDepth;
    RenderContextRef context;
    if (context)
        context->PopCustomClipPlane();
    return 0;
}
LUA_FUNCTION(render, PopCustomClipPlane, RenderPopCustomClipPlane);

static int RenderEnableClipping(ILuaRuntime* lua)
{
    const bool enable = lua->ToBoolean(1);
    RenderContextRef context;
    // The engine returns the previous setting, which a script can keep and pass back later to
    // restore it. Without a context the result is false.
    lua->PushBoolean(context ? context->EnableClipping(enable) : false);
    return 1;
}
LUA_FUNCTION(render, EnableClipping, RenderEnableClipping);

// ---- stencil ---------------------------------------------------------------------

static int RenderSetStencilEnable(ILuaRuntime* lua)
{
    const bool enable = lua->ToBoolean(1);
    RenderContextRef context;
    if (context)
        context->SetStencilEnable(enable);
    return 0;
}
LUA_FUNCTION(render, SetStencilEnable, RenderSetStencilEnable);

// One integer argument handed to one render-context operation.
#define RENDER_INT_SETTER(scriptName, call)                       \
    static int Render##scriptName(ILuaRuntime* lua)               \
    {                                                             \
        const int value = IntArg(lua, 1);                         \
        RenderContextRef context;                                 \
        if (context)                                              \
            context->call;                                        \
        return 0;                                                 \
    }                                                             \
    LUA_FUNCTION(render, scriptName, Render##scriptName)

RENDER_INT_SETTER(SetStencilFailOperation, SetStencilFailOperation(value));
RENDER_INT_SETTER(SetStencilZFailOperation, SetStencilZFailOperation(value));
RENDER_INT_SETTER(SetStencilPassOperation, SetStencilPassOperation(value));
RENDER_INT_SETTER(SetStencilCompareFunction, SetStencilCompareFunction(value));
RENDER_INT_SETTER(SetStencilReferenceValue, SetStencilReferenceValue(value));
// A mask is a bit pattern, so the cast matters for negative numbers: -1 from a script becomes
// 0xFFFFFFFF, all bits set.
RENDER_INT_SETTER(SetStencilTestMask, SetStencilTestMask(static_cast<unsigned int>(value)));
RENDER_INT_SETTER(SetStencilWriteMask, SetStencilWriteMask(static_cast<unsigned int>(value)));
// The one setter of this group that limits its value: 5 is handed on as 2 and -1 as 0.
RENDER_INT_SETTER(CullMode, CullMode(std::clamp(value, 0, 2)));

static int RenderClearStencilBufferRectangle(ILuaRuntime* lua)
{
    // Two corners, not a corner and a size as in SetViewPort; SetScissorRect takes its rectangle
    // the same way.
    const int x0 = IntArg(lua, 1), y0 = IntArg(lua, 2), x1 = IntArg(lua, 3), y1 = IntArg(lua, 4);
    const int value = IntArg(lua, 5);
    RenderContextRef context;
    if (context)
        context->ClearStencilBufferRectangle(x0, y0, x1, y1, value);
    return 0;
}
LUA_FUNCTION(render, ClearStencilBufferRectangle, RenderClearStencilBufferRectangle);

// Has no arguments because it works with the stencil state in force, so a script sets the
// operations, compare function and masks first.
static int RenderPerformFullScreenStencilOperation(ILuaRuntime*)
{
    RenderContextRef context;
    if (context)
        context->PerformFullScreenStencilOperation();
    return 0;
}
LUA_FUNCTION(render, PerformFullScreenStencilOperation, RenderPerformFullScreenStencilOperation);

// ---- other state -------------------------------------------------------------------

static int RenderSetScissorRect(ILuaRuntime* lua)
{
    const int x0 = IntArg(lua, 1), y0 = IntArg(lua, 2), x1 = IntArg(lua, 3), y1 = IntArg(lua, 4);
    // The four edges are read before this flag, so a script has to pass numbers for them even when
    // it turns the scissor off.
    const bool enable = lua->ToBoolean(5);
    RenderContextRef context;
    if (context)
        context->SetScissorRect(x0, y0, x1, y1, enable);
    return 0;
}
LUA_FUNCTION(render, SetScissorRect, RenderSetScissorRect);

// Two boolean arguments handed to one render-context operation.
#define RENDER_OVERRIDE(scriptName)                               \
    static int Render##scriptName(ILuaRuntime* lua)               \
    {                                                             \
        const bool enable = lua->ToBoolean(1);                    \
        const bool write = lua->ToBoolean(2);                     \
        RenderContextRef context;                                 \
        if (context)                                              \
            context->scriptName(enable, write);                   \
        return 0;                                                 \
    }                                                             \
    LUA_FUNCTION(render, scriptName, Render##scriptName)

// The script name is also the name of the render context method the macro calls, so the two cannot
// be changed separately.
RENDER_OVERRIDE(OverrideDepthEnable);
RENDER_OVERRIDE(OverrideAlphaWriteEnable);
RENDER_OVERRIDE(OverrideColorWriteEnable);

// ---- blend overrides ----------------------------------------------------------------

// Resets both overrides; with the first argument true, sets them from the
// factors given. A missing factor the branch names raises after the reset.
static int RenderOverrideBlend(ILuaRuntime* lua)
{
    // Resetting first means that a call with false, or one that raises on a missing factor, leaves
    // no earlier override in force.
    ResetBlend();
    if (!lua->ToBoolean(1))
        return 0;
    RenderContextRef context;
    const int count = lua->GetTop();
    BlendValues colour, alpha;
    // The argument count selects what is read. With only the leading true, both parts keep their
    // defaults; from 2 arguments on, colour needs arguments 2 to 4, and from 5 on, alpha needs 5
    // to 7. So (true, 1, 1, 0) sends (true, true, 1, 1, 0) for colour and (true, false, -1, -1,
    // -1) for alpha.
    if (count >= 2)
    {
        colour = {true, IntArg(lua, 2), IntArg(lua, 3), IntArg(lua, 4)};
        if (count >= 5)
            alpha = {true, IntArg(lua, 5), IntArg(lua, 6), IntArg(lua, 7)};
    }
    // Tested only after the factors are read, so a missing factor raises whether or not there is a
    // context.
    if (!context)
        return 0;
    context->OverrideBlendColor(true, colour.blend, colour.source, colour.destination, colour.operation);
    context->OverrideBlendAlpha(true, alpha.blend, alpha.source, alpha.destination, alpha.operation);
    return 0;
}
LUA_FUNCTION(render, OverrideBlend, RenderOverrideBlend);

// Works like OverrideBlend but takes no blend operations: each part is a source and destination
// pair, and the operation is passed as -1.
static int RenderOverrideBlendFunc(ILuaRuntime* lua)
{
    ResetBlend();
    if (!lua->ToBoolean(1))
        return 0;
    RenderContextRef context;
    const int count = lua->GetTop();
    BlendValues colour, alpha;
    if (count >= 2)
    {
        colour = {true, IntArg(lua, 2), IntArg(lua, 3), -1};
        // Colour uses arguments 2 and 3, so alpha starts at 4. A call with exactly 4 arguments
        // raises on the missing fifth, after the reset.
        if (count >= 4)
            alpha = {true, IntArg(lua, 4), IntArg(lua, 5), -1};
    }
    if (!context)
        return 0;
    context->OverrideBlendColor(true, colour.blend, colour.source, colour.destination, colour.operation);
    context->OverrideBlendAlpha(true, alpha.blend, alpha.source, alpha.destination, alpha.operation);
    return 0;
}
LUA_FUNCTION(render, OverrideBlendFunc, RenderOverrideBlendFunc);

// ---- texture filter overrides --------------------------------------------------------

static int RenderPushFilterMag(ILuaRuntime* lua)
{
    // Stack and kind have to name the same filter, because the mode applied to the engine is read
    // from the stack passed here.
    PushFilter(lua, g_RenderStacks.filterMagStack, FilterMag, "render.PushFilterMag overflow\n");
    return 0;
}
LUA_FUNCTION(render, PushFilterMag, RenderPushFilterMag);

static int RenderPushFilterMin(ILuaRuntime* lua)
{
    PushFilter(lua, g_RenderStacks.filterMinStack, FilterMin, "render.PushFilterMin overflow\n");
    return 0;
}
LUA_FUNCTION(render, PushFilterMin, RenderPushFilterMin);

static int RenderPopFilterMag(ILuaRuntime* lua)
{
    PopFilter(lua, g_RenderStacks.filterMagStack, FilterMag, "render.PopFilterMag underflow!\n");
    return 0;
}
LUA_FUNCTION(render, PopFilterMag, RenderPopFilterMag);

static int RenderPopFilterMin(ILuaRuntime* lua)
{
    // The two stacks are independent: this pop applies only the Min mode again, so Min and Mag
    // pushes may be interleaved in any order.
    PopFilter(lua, g_RenderStacks.filterMinStack, FilterMin, "render.PopFilterMin underflow!\n");
    return 0;
}
LUA_FUNCTION(render, PopFilterMin, RenderPopFilterMin);
