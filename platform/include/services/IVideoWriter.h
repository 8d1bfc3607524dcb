// A video recording of the host's media services (IMediaServices::CreateVideoWriter).
// The module reads width and height and writes recordSound directly, so the
// layout of those fields is part of the contract.
#pragma once

class IVideoWriter
{
public:
    // "" when the recording started; otherwise the reason it did not (the
    // caller then destroys the writer).
    virtual const char* Start(const char* container, const char* video, const char* audio, int width, int height,
                              float quality, int fps, const char* name, int bitrate, bool raw) = 0;
    // Adds the current frame (no pixels are handed over: the host captures).
    virtual void AddFrame(const void* pixels, int size, float frameTime) = 0;
    // Ends the recording; may be called again. The writer stays valid.
    virtual void Finish() = 0;
    // Frees the writer.
    virtual void Destroy() = 0;

    int width = 0;
    int height = 0;
    int reserved[4] = {};
    bool recordSound = false;

protected:
    IVideoWriter() = default;
    ~IVideoWriter() = default;
};
