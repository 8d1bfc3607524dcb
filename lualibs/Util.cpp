// The util library: KeyValues text to and from tables, JSON, LZMA
// compression, Base64, path conversions, the addon that holds a file, a
// processor-tick timer and the aim direction of a screen point.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Vantor/Buffer/Buffer.h"
#include "Vantor/Compression/Compression.h"
#include "Vantor/String/String.h"
#include "filesystem.h"
#include "foyer/Globals.h"
#include "lua/KeyValuesTable.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"
#include "lualibs/Angle.h"
#include "lualibs/JsonBridge.h"
#include "lualibs/UtilCodecs.h"
#include "lualibs/Vector.h"
#include "mathlib/VectorMath.h"
#include "tier0/platform.h"
#include "tier1/KeyValues.h"
#include "tier1/utlbuffer.h"
#include "tier2/tier2.h"

// Converts script values to and from KeyValues text, JSON, compressed bytes, Base64 and file
// paths, and also offers a tick timer and an aim calculation. Functions check their arguments,
// pass the work to a codec or parser and push the result; the returned count tells the runtime how
// many values to hand over. Binary data travels with an explicit length, so zero bytes survive.
// State kept between calls is limited to the timer's last counter value and the reusable unpacking
// buffer with its in-use flag.
LUA_LIBRARY(util);

namespace
{
// The counter value at the end of the last util.TimerCycle (0 at load).
uint64_t g_TimerCycleLast = 0;

// Pushes bytes with their length (length 0 pushes the empty string).
void PushBytes(ILuaRuntime* lua, const void* data, size_t length)
{
    // An empty result may come with a null pointer, so a literal stands in for data here.
    if (length == 0)
        lua->PushString("", 0);
    else
        lua->PushString(static_cast<const char*>(data), length);
}

// Argument 1 as bytes: a non-string raises the runtime's argument error.
const char* DataArg(ILuaRuntime* lua, size_t* length)
{
    if (lua->TypeAt(1) != LuaType_String)
        lua->CheckString(1);
    const char* data = lua->BytesAt(1, length);
    // Null data is reported as length 0, which the codecs accept as empty input without reading
    // the pointer.
    if (!data)
        *length = 0;
    return data;
}

bool OptionalFlag(ILuaRuntime* lua, int position)
{
    // Nil counts as false; any other value follows the runtime's truth conversion.
    return lua->TypeAt(position) != LuaType_Nil && lua->ToBoolean(position);
}
} // namespace

// ---- KeyValues ------------------------------------------------------------------

static int UtilKeyValuesToTable(ILuaRuntime* lua)
{
    CLuaTable result;
    KeyValues::AutoDelete tree("KeyValuesToTable");
    // Must come before loading, because the setting decides how the parser reads backslashes.
    tree->UsesEscapeSequences(lua->ToBoolean(2));
    size_t length = 0;
    const char* text = lua->CheckString(1, &length);
    tree->LoadFromBuffer("util.KeyValuesToTable", text, length);
    KeyValuesToLuaTable(tree.Get(), &result, lua->ToBoolean(3));
    result.Push();
    return 1;
}
LUA_FUNCTION(util, KeyValuesToTable, UtilKeyValuesToTable);

static int UtilKeyValuesToTablePreserveOrder(ILuaRuntime* lua)
{
    CLuaTable result;
    KeyValues::AutoDelete tree("KeyValuesToTablePreserveOrder");
    tree->UsesEscapeSequences(lua->ToBoolean(2));
    size_t length = 0;
    const char* text = lua->CheckString(1, &length);
    tree->LoadFromBuffer("util.KeyValuesToTablePreserveOrder", text, length);
    // Differs from util.KeyValuesToTable in this step: the tree becomes a list, which can keep the
    // order of entries and repeated keys, where a keyed table cannot.
    KeyValuesToLuaList(tree.Get(), &result, lua->ToBoolean(3));
    result.Push();
    return 1;
}
LUA_FUNCTION(util, KeyValuesToTablePreserveOrder, UtilKeyValuesToTablePreserveOrder);

static int UtilTableToKeyValues(ILuaRuntime* lua)
{
    // The second argument names the root key that encloses the written text.
    KeyValues::AutoDelete tree(lua->OptString(2, "TableToKeyValues"));
    ILuaObject* table = lua->ObjectAt(1);
    if (table && !table->IsTable())
        lua->TypeError("table", 1);
    LuaTableToKeyValues(table, tree.Get());
    // Starts empty and grows as the tree is written, so the size of the text need not be known
    // beforehand.
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    tree->RecursiveSaveToBuffer(buffer, 0);
    lua->PushString(buffer.String());
    return 1;
}
LUA_FUNCTION(util, TableToKeyValues, UtilTableToKeyValues);

// ---- compression ----------------------------------------------------------------

static int UtilCompress(ILuaRuntime* lua)
{
    size_t length = 0;
    const char* data = DataArg(lua, &length);
    Vantor::AutoBuffer packed(32);
    // Empty input succeeds with nothing written and gives an empty string; a failure gives the
    // script no value.
    if (!UtilCompressBytes(data, length, packed))
        return 0;
    PushBytes(lua, packed.GetBase(), packed.GetWritten());
    return 1;
}
LUA_FUNCTION(util, Compress, UtilCompress);

static int UtilDecompress(ILuaRuntime* lua)
{
    size_t length = 0;
    const char* data = DataArg(lua, &length);
    uint64_t limit = 0;
    // Left at 0, the limit means the codec's default of 268435456 bytes. A number passed by the
    // script does not reach 0: 2.9 gives 2, and 0 gives 1.
    if (lua->TypeAt(2) == LuaType_Number)
        limit = UtilDecompressLimit(lua->ToNumber(2));
    // One buffer serves the calls (main thread only), so repeated unpacking
    // writes into memory already in use; room above kKeptRoom is given back
    // after the call. A call made while the buffer is being pushed (a
    // finaliser run by the string's allocation) gets a buffer of its own.
    constexpr unsigned kKeptRoom = 16u << 20;
    static Vantor::AutoBuffer s_Unpacked(32);
    static bool s_bInUse = false;
    Vantor::AutoBuffer own(32);
    // Must be read before the flag is set below: the outermost call sees false and takes the
    // static buffer, while a nested one sees true and uses its own.
    const bool shared = !s_bInUse;
    Vantor::AutoBuffer& unpacked = shared ? s_Unpacked : own;
    struct Release
    {
        bool shared;
        ~Release()
        {
            // A nested call must leave the flag alone, since the outer call is still using the
            // static buffer.
            if (!shared)
                return;
            s_bInUse = false;
            // Keeps ordinary sizes for reuse but does not hold on to a rare large one: after
            // unpacking 100 MiB the memory is freed, while a buffer of 16 MiB or less stays.
            if (s_Unpacked.GetSize() > kKeptRoom)
                s_Unpacked.Clear();
        }
    } release{shared};
    // Cleared again by release on both return paths, so a failed unpacking does not leave the
    // shared buffer marked as taken.
    s_bInUse = true;
    // The shared buffer still carries the position and length of the previous call.
    unpacked.SetPos(0);
    unpacked.SetWritten(0);
    if (!UtilDecompressBytes(data, length, limit, unpacked))
        return 0;
    PushBytes(lua, unpacked.GetBase(), unpacked.GetWritten());
    return 1;
}
LUA_FUNCTION(util, Decompress, UtilDecompress);

// ---- paths ------------------------------------------------------------------------

static int UtilFullPathToRelativeMenu(ILuaRuntime* lua)
{
    const char* path = lua->CheckString(1);
    const char* pathId = lua->OptString(2, "MOD");
    char buffer[260] = {};
    // An absent file system and a path that cannot be converted both give an explicit nil. The
    // result has to fit 260 bytes including its terminator.
    if (g_pFullFileSystem && g_pFullFileSystem->FullPathToRelativePath(path, pathId, buffer, sizeof(buffer)))
        lua->PushString(buffer);
    else
        lua->PushNil();
    return 1;
}
LUA_FUNCTION(util, FullPathToRelative_Menu, UtilFullPathToRelativeMenu);

static int UtilRelativePathToFullMenu(ILuaRuntime* lua)
{
    const char* path = lua->CheckString(1);
    const char* pathId = lua->OptString(2, "MOD");
    char buffer[260] = {};
    // The reverse of util.FullPathToRelative_Menu, with the same default path ID and the same nil
    // on failure.
    if (g_pFullFileSystem && g_pFullFileSystem->RelativePathToFullPath(path, pathId, buffer, sizeof(buffer)))
        lua->PushString(buffer);
    else
        lua->PushNil();
    return 1;
}
LUA_FUNCTION(util, RelativePathToFull_Menu, UtilRelativePathToFullMenu);

static int UtilRelativePathToKVAMenu(ILuaRuntime* lua)
{
    IAddonManager* addons = g_pFullFileSystem ? g_pFullFileSystem->GetAddonManager() : nullptr;
    // Without an addon manager no value is returned, and the argument is not checked; a path that
    // belongs to no addon gives nil instead.
    if (!addons)
        return 0;
    const char* path = lua->CheckString(1);
    const IAddonManager::AddonRecord* record = addons->FindAddonForPath(path);
    if (!record)
    {
        lua->PushNil();
        return 1;
    }
    CLuaTable result;
    // Both ids go through the 64-bit setter because a Lua number, being a double, holds whole
    // numbers exactly just up to 2^53.
    result.SetMemberUInt64("ID", record->workshopId);
    result.SetMemberString("File", record->file.c_str());
    result.SetMemberString("Title", record->title.c_str());
    result.SetMemberUInt64("Author", record->authorId);
    result.Push();
    return 1;
}
LUA_FUNCTION(util, RelativePathToKVA_Menu, UtilRelativePathToKVAMenu);

// ---- JSON -------------------------------------------------------------------------

static int UtilJSONToTable(ILuaRuntime* lua)
{
    size_t length = 0;
    const char* text = lua->CheckString(1, &length);
    bool ignoreLimits = OptionalFlag(lua, 2);
    bool noKeyConversion = OptionalFlag(lua, 3);
    // On success the decoder has already left its value on the stack, so returning 1 is enough.
    if (!JsonToTableDirect(lua, text, ignoreLimits, noKeyConversion))
        return 0;
    return 1;
}
LUA_FUNCTION(util, JSONToTable, UtilJSONToTable);

static int UtilTableToJSON(ILuaRuntime* lua)
{
    ILuaObject* table = lua->ObjectAt(1);
    if (!table || !table->IsTable())
        lua->TypeError("table", 1);
    std::string error;
    // The encoder pushes the text itself on success; on failure it fills error, which is raised to
    // the script.
    if (!PushTableAsJson(lua, 1, lua->ToBoolean(2), error))
        lua->RaiseError(error.c_str());
    return 1;
}
LUA_FUNCTION(util, TableToJSON, UtilTableToJSON);

// ---- Base64 -----------------------------------------------------------------------

static int UtilBase64Encode(ILuaRuntime* lua)
{
    if (lua->TypeAt(1) != LuaType_String)
        lua->CheckString(1);
    size_t length = 0;
    const char* data = lua->ToString(1, &length);
    // The argument switches line breaks off, so leaving it out gives wrapped text.
    bool newlines = !OptionalFlag(lua, 2);
    std::string text;
    UtilBase64EncodeBytes(data, length, newlines, text);
    PushBytes(lua, text.data(), text.size());
    return 1;
}
LUA_FUNCTION(util, Base64Encode, UtilBase64Encode);

static int UtilBase64Decode(ILuaRuntime* lua)
{
    size_t length = 0;
    const char* text = lua->CheckString(1, &length);
    // Decoding happens in place, so it works on a copy; the script's own string must not change.
    std::string bytes(text, length);
    Vantor::String::Base64Decode(bytes);
    PushBytes(lua, bytes.data(), bytes.size());
    return 1;
}
LUA_FUNCTION(util, Base64Decode, UtilBase64Decode);

// ---- timer and aim ----------------------------------------------------------------

static int UtilTimerCycle(ILuaRuntime* lua)
{
    uint64_t now = Plat_CycleCount();
    // The first call measures from counter value 0. Unsigned subtraction stays correct even if the
    // counter wraps once between calls.
    uint64_t elapsed = now - g_TimerCycleLast;
    lua->PushNumber(double(elapsed) * g_ClockSpeedMillisecondsMultiplier);
    // Reads the counter again instead of storing now, so the time spent pushing the result is not
    // charged to the next interval.
    g_TimerCycleLast = Plat_CycleCount();
    return 1;
}
LUA_FUNCTION(util, TimerCycle, UtilTimerCycle);

static int UtilAimVector(ILuaRuntime* lua)
{
    const float* a = GetAngleArg(lua, 1);
    Angles3f angles{a[0], a[1], a[2]};
    float fov = float(lua->CheckNumber(2));
    float x = float(lua->CheckNumber(3));
    float y = float(lua->CheckNumber(4));
    float w = float(lua->CheckNumber(5));
    float h = float(lua->CheckNumber(6));
    // Offsets from the screen centre in pixels. Screen y grows downwards, so dy is reversed to
    // make points above the centre positive.
    float dx = x - w * 0.5f;
    float dy = h * 0.5f - y;
    // The factor is pi / 360, which halves the angle and turns it into radians. d is the distance
    // in pixels at which a screen w wide fills the horizontal angle: for w = 1920 and fov = 90,
    // tan(45 degrees) is 1 and d is 960.
    float d = float(double(w * 0.5f) / std::tan(double(fov * 0.008726647f)));
    Vector3f forward, right, up;
    AnglesToDirectionVectors(angles, &forward, &right, &up);
    Vector3f aim{forward.x * d + right.x * dx + up.x * dy, forward.y * d + right.y * dx + up.y * dy,
                 forward.z * d + right.z * dx + up.z * dy};
    // The sum is still measured in pixels. With w = 1920, h = 1080, fov = 90 and the point (1920,
    // 540), dx = 960, dy = 0 and d = 960, giving about 0.707 forward and 0.707 right.
    VectorNormalizeInPlace(aim);
    const float out[3] = {aim.x, aim.y, aim.z};
    PushVector(lua, out);
    return 1;
}
LUA_FUNCTION(util, AimVector, UtilAimVector);
