// The stand-in video writer.
#include "standin/VideoWriter.h"

#include "standin/Tier0Control.h"

namespace StandIn
{
// Records the arguments of video starts and the times of frames, and counts finishes and destroys,
// without encoding anything. Null texts are kept as the word null.
static const char* Text(const char* text)
{
    return text ? text : "null";
}

const char* VideoWriter::Start(const char* container, const char* video, const char* audio, int w, int h,
                               float quality, int fps, const char* name, int bitrate, bool raw)
{
    starts.push_back({Text(container), Text(video), Text(audio), w, h, quality, fps, Text(name), bitrate, raw});
    LogCallf("video.Start(%s,%s,%s,%d,%d,%g,%d,%s,%d,%d)", Text(container), Text(video), Text(audio), w, h,
             double(quality), fps, Text(name), bitrate, raw ? 1 : 0);
    // An empty startError means success, and only then is the size taken. A refused start is still
    // recorded above.
    if (startError.empty())
    {
        width = w;
        height = h;
    }
    return startError.c_str();
}

void VideoWriter::AddFrame(const void* pixels, int size, float frameTime)
{
    // Only the time is kept; the pixels are never read.
    frames.push_back(frameTime);
    LogCallf("video.AddFrame(%s,%d,%g)", pixels ? "data" : "null", size, double(frameTime));
}

void VideoWriter::Finish()
{
    ++finishes;
    LogCall("video.Finish()");
}

void VideoWriter::Destroy()
{
    // Destroying only counts; the object is not freed here.
    ++destroys;
    LogCall("video.Destroy()");
}
} // namespace StandIn
