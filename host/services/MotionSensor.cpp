// The stand-in motion sensor.
#include "standin/MotionSensor.h"

#include "standin/Tier0Control.h"

namespace StandIn
{
// Answers sensor queries straight from stored fields and logs each call; starting only raises a
// counter, so it does not by itself change readiness.
int MotionSensor::GetSensorCount()
{
    LogCall("motionsensor.GetSensorCount()");
    return count;
}

void MotionSensor::Start()
{
    ++starts;
    LogCall("motionsensor.Start()");
}

bool MotionSensor::IsReady()
{
    LogCall("motionsensor.IsReady()");
    return ready;
}

IMaterial* MotionSensor::GetColourMaterial()
{
    LogCall("motionsensor.GetColourMaterial()");
    return material;
}
} // namespace StandIn
