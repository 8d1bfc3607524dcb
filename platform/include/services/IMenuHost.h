// The host object the module calls once per frame and around video frames.
#pragma once

class IMenuHost
{
public:
    virtual void RunFrame() = 0;
    virtual void BeginVideoFrame(int width, int height, float frameTime) = 0;
    virtual void EndVideoFrame(int width, int height) = 0;

protected:
    ~IMenuHost() = default;
};
