// The host's motion sensor (ISharedServices::GetMotionSensor).
#pragma once

class IMaterial;

class IMotionSensor
{
public:
    // Number of sensors; 1 or more means one is present.
    virtual int GetSensorCount() = 0;
    virtual void Start() = 0;
    // Whether the colour image can be read.
    virtual bool IsReady() = 0;
    // The material showing the colour image, or null; the caller takes its
    // own reference.
    virtual IMaterial* GetColourMaterial() = 0;

protected:
    ~IMotionSensor() = default;
};
