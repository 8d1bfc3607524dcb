// The motionsensor library: whether the host has a motion sensor, starting
// it, and the material that shows its colour image. The sensor is asked for
// anew on every call.
#include "foyer/Globals.h"
#include "lua/LuaUser.h"
#include "lualibs/MaterialAccess.h"
#include "services/IMotionSensor.h"
#include "services/ISharedServices.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"

// Each function fetches the sensor through Sensor() and deals with a null one itself, so scripts
// may call them on a host that has none. IsAvailable answers with a boolean, Start returns
// nothing, and GetColourMaterial returns a material value or no value at all.
LUA_LIBRARY(motionsensor);

namespace
{
IMotionSensor* Sensor()
{
    return g_pSharedServices ? g_pSharedServices->GetMotionSensor() : nullptr;
}
} // namespace

static int MotionSensorIsAvailable(ILuaRuntime* lua)
{
    const bool debug = CommandLine() && CommandLine()->FindParm("-kinectdebug") != 0;
    IMotionSensor* sensor = Sensor();
    if (debug)
    {
        Msg("motionsesnor - isavailable\n");
        Msg("motionsesnor - G=%p\n", static_cast<void*>(g_pSharedServices));
        Msg("motionsesnor - MS=%p\n", static_cast<void*>(sensor));
    }
    if (!sensor)
    {
        if (debug)
            Msg("motionsesnor - returning false\n");
        lua->PushBoolean(false);
        return 1;
    }
    const int count = sensor->GetSensorCount();
    if (debug)
        Msg("num sensors: - %i\n", count);
    lua->PushBoolean(count >= 1);
    return 1;
}
LUA_FUNCTION(motionsensor, IsAvailable, MotionSensorIsAvailable);

static int MotionSensorStart(ILuaRuntime*)
{
    if (IMotionSensor* sensor = Sensor())
        sensor->Start();
    return 0;
}
LUA_FUNCTION(motionsensor, Start, MotionSensorStart);

static int MotionSensorGetColourMaterial(ILuaRuntime* lua)
{
    IMotionSensor* sensor = Sensor();
    // The three tests run in this order so that no method is called on a null sensor. Any failure
    // returns zero values, which a script reads as nil.
    if (!sensor || sensor->GetSensorCount() == 0 || !sensor->IsReady())
        return 0;
    IMaterial* material = sensor->GetColourMaterial();
    if (!material)
        return 0;
    // The script value owns a reference, so one has to be taken here; PushMaterial alone expects
    // its caller to have done that.
    PushReferencedMaterial(lua, material);
    return 1;
}
LUA_FUNCTION(motionsensor, GetColourMaterial, MotionSensorGetColourMaterial);
