// The stand-in motion sensor: answers what a test sets and logs every call
// ("motionsensor.<Method>()").
#pragma once

#include "services/IMotionSensor.h"

namespace StandIn
{
class MotionSensor final : public IMotionSensor
{
public:
    int GetSensorCount() override;
    void Start() override;
    bool IsReady() override;
    IMaterial* GetColourMaterial() override;

    int count = 1;
    bool ready = false;
    IMaterial* material = nullptr;
    int starts = 0;
};
} // namespace StandIn
