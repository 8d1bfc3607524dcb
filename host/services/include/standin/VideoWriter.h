// The stand-in video writer: records its start arguments, frames and the
// Finish and Destroy calls (logged as "video.<Method>(...)"), and answers the
// start error a test chooses. The test owns it: Destroy only counts.
#pragma once

#include <string>
#include <vector>

#include "services/IVideoWriter.h"

namespace StandIn
{
class VideoWriter final : public IVideoWriter
{
public:
    struct StartArgs
    {
        std::string container, video, audio;
        int width = 0, height = 0;
        float quality = 0;
        int fps = 0;
        std::string name;
        int bitrate = 0;
        bool raw = false;
    };

    const char* Start(const char* container, const char* video, const char* audio, int width, int height,
                      float quality, int fps, const char* name, int bitrate, bool raw) override;
    void AddFrame(const void* pixels, int size, float frameTime) override;
    void Finish() override;
    void Destroy() override;

    std::string startError;          // what Start answers
    std::vector<StartArgs> starts;
    std::vector<float> frames;
    int finishes = 0;
    int destroys = 0;
};
} // namespace StandIn
