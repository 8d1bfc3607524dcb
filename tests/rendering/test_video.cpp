// The video library and IVideoWriter through the script API: what reaches the
// host's writer, its start failure, the frame bracket and the user's
// "fps_max" across recordings, collection and a menu restart.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ScriptLibTest.h"
#include "services/IMediaServices.h"
#include "standin/VideoWriter.h"

namespace
{
// Media services that only hand out video writers: the next one queued, or null.
class WriterSource final : public IMediaServices
{
public:
    IMaterial* LoadMaterial(const char*, const char*, int, int, int) override { return nullptr; }
    uint32_t ReadTexturePixel(ITexture*, int, int) override { return 0; }
    void SetDynamicImage(ITexture*, const char*) override {}
    // Counts the request before looking at the queue, so a request that ends in null is still
    // counted. Record therefore never asked the host when created is still 0. Writers leave in the
    // order they were queued.
    IVideoWriter* CreateVideoWriter() override
    {
        ++created;
        if (queue.empty())
            return nullptr;
        IVideoWriter* writer = queue.front();
        queue.erase(queue.begin());
        return writer;
    }
    // Plain pointers without ownership: the fixture's writers vector owns the objects, and an
    // entry leaves this queue when it is handed out.
    std::vector<IVideoWriter*> queue;
    int created = 0;
};

// results(...) turns a call's results into one text, the count first. It counts with select('#'),
// so a call that returns nothing gives "0:" while one that returns nil gives "1:nil:nil". Userdata
// is shown as plain "writer" to keep the text the same from run to run. It calls show, so
// kShowHelpers must be loaded in the same Lua state.
const char* kResults = R"lua(
function results(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[i] = type(v) == "userdata" and "writer" or show(v)
  end
  return select('#', ...) .. ":" .. table.concat(parts, ",")
end
)lua";

class VideoTest : public ScriptLibTest
{
protected:
    // Each test calls this first. The ASSERT leaves only this function when it fails, so the test
    // body would still go on.
    void StartVideo()
    {
        Start();
        host->services.mediaServices = &media;
        ASSERT_TRUE(host->RunLua(std::string(kShowHelpers) + kResults));
    }
    // Queues a fresh writer for the next video.Record.
    StandIn::VideoWriter& Next()
    {
        // The vector holds pointers to the writers, so the returned reference stays valid when
        // later calls make it grow. The fixture also keeps each writer alive after the script has
        // let go of it, which is why tests can read finishes and destroys afterwards.
        writers.emplace_back(new StandIn::VideoWriter);
        media.queue.push_back(writers.back().get());
        return *writers.back();
    }
    // The engine's current fps_max as short text: %g drops the trailing zeros, so 144.0 reads
    // "144".
    std::string FpsMax()
    {
        char text[32];
        snprintf(text, sizeof text, "%g", double(host->engine.fpsMax.GetFloat()));
        return text;
    }

    WriterSource media;
    std::vector<std::unique_ptr<StandIn::VideoWriter>> writers;
};

TEST_F(VideoTest, RecordRefusesBadSettingsBeforeAskingTheHost)
{
    StartVideo();
    struct Case
    {
        const char* settings;
        const char* result;
    };
    // Each row after the name rows carries the good name 'ok', so only the field under test can be
    // the reason for the refusal. The missing name in {} counts as an empty one. The four
    // backslashes become two in the Lua source and a single one in the string that Record sees.
    const Case cases[] = {
        {"{name = ''}", "2:boolean:false,\"Invalid Name\""},
        {"{name = 'a.b'}", "2:boolean:false,\"Invalid Name\""},
        {"{name = 'a/b'}", "2:boolean:false,\"Invalid Name\""},
        {"{}", "2:boolean:false,\"Invalid Name\""},
        {"{name = 'ok', container = '../x'}", "2:boolean:false,\"Invalid Container\""},
        {"{name = 'ok', video = 'a;b'}", "2:boolean:false,\"Invalid Video Codec\""},
        {"{name = 'ok', audio = 'a\\\\b'}", "2:boolean:false,\"Invalid Audio Codec\""},
        {"{name = 'ok', fps = 0}", "2:boolean:false,\"Invalid FPS\""},
        {"{name = 'ok', fps = -25}", "2:boolean:false,\"Invalid FPS\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host->Eval(std::string("results(video.Record(") + c.settings + "))"), c.result) << c.settings;
    // No writer is queued up to here, but the count is the real proof: a request would have raised
    // it even though it got null.
    EXPECT_EQ(media.created, 0);

    // An allowed name reaches the host; the media services without a writer
    // give no result, and no media services at all a refusal.
    StandIn::VideoWriter& writer = Next();
    EXPECT_EQ(host->Eval("results(video.Record({name = 'Ok name-1_2'}))"), "1:writer");
    ASSERT_EQ(writer.starts.size(), 1u);
    EXPECT_EQ(writer.starts[0].name, "Ok name-1_2");
    // The single queued writer went to the call above, so the source now returns null and Record
    // returns nothing at all, not false with a text.
    EXPECT_EQ(host->Eval("results(video.Record({name = 'ok'}))"), "0:");
    host->services.mediaServices = nullptr;
    EXPECT_EQ(host->Eval("results(video.Record({name = 'ok'}))"),
              "2:boolean:false,\"Video recording is not available\"");
    // An argument that is no table raises an error instead of returning false and a reason; pcall
    // puts the message in its second result.
    EXPECT_NE(host->Eval("select(2, pcall(video.Record, 5))").find("table expected"), std::string::npos);
}

TEST_F(VideoTest, StartGetsTheDefaultsAndTheClampedSize)
{
    StartVideo();
    // The queue is first in, first out: plain goes to the first Record call, a, and custom to the
    // second, b.
    StandIn::VideoWriter& plain = Next();
    StandIn::VideoWriter& custom = Next();
    ASSERT_TRUE(host->RunLua("a = video.Record({name = 'plain'}) "
                             "b = video.Record({name = 'custom', width = 10, height = -4, fps = 60, bitrate = 100,"
                             " quality = 0.5, raw = true, container = 'mp4', video = 'vp8', audio = 'vorbis'})"));
    ASSERT_EQ(plain.starts.size(), 1u);
    ASSERT_EQ(custom.starts.size(), 1u);
    const StandIn::VideoWriter::StartArgs& p = plain.starts[0];
    // The separators keep the three texts apart, so "||" proves that each of them is empty when
    // the script names no container or codec.
    EXPECT_EQ(p.container + "|" + p.video + "|" + p.audio, "||");
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    EXPECT_EQ(p.quality, 0.0f);
    EXPECT_EQ(p.fps, 25);
    EXPECT_EQ(p.bitrate, 8192);
    EXPECT_FALSE(p.raw);
    const StandIn::VideoWriter::StartArgs& c = custom.starts[0];
    EXPECT_EQ(c.container + "|" + c.video + "|" + c.audio, "mp4|vp8|vorbis");
    // Both sizes below the minimum are raised to it: the 10 and the negative -4 each arrive as 32.
    EXPECT_EQ(c.width, 32);
    EXPECT_EQ(c.height, 32);
    EXPECT_EQ(c.quality, 0.5f);
    EXPECT_EQ(c.fps, 60);
    EXPECT_EQ(c.bitrate, 100);
    EXPECT_TRUE(c.raw);
    // The script reads back the size that Start received, so b reports 32 by 32 and not the 10 and
    // -4 it asked for.
    EXPECT_EQ(host->Eval("results(a:Width(), a:Height(), b:Width(), b:Height())"),
              "4:number:640,number:480,number:32,number:32");
    EXPECT_EQ(host->Eval("results(b:SetRecordSound(true))"), "0:");
    EXPECT_TRUE(custom.recordSound);
    ASSERT_TRUE(host->RunLua("b:SetRecordSound(false)"));
    EXPECT_FALSE(custom.recordSound);
    // Locking is off by default.
    EXPECT_EQ(FpsMax(), "300");
}

TEST_F(VideoTest, AStartFailureReturnsTheHostTextAndDestroysTheWriterOnce)
{
    StartVideo();
    StandIn::VideoWriter& writer = Next();
    // The settings are valid, so the failure comes from the writer's own Start. Asking for lockfps
    // with 30 shows at the end that a failed start leaves fps_max at 300.
    writer.startError = "no such codec";
    EXPECT_EQ(host->Eval("results(video.Record({name = 'x', lockfps = true, fps = 30}))"),
              "2:boolean:false,\"no such codec\"");
    // A userdata left over from the failed start would be finalized by these collections and raise
    // destroys to 2. Finish must stay uncalled because the recording never began.
    ASSERT_TRUE(host->RunLua("collectgarbage() collectgarbage()"));
    EXPECT_EQ(writer.destroys, 1);
    EXPECT_EQ(writer.finishes, 0);
    EXPECT_EQ(FpsMax(), "300");
}

TEST_F(VideoTest, FramesAreBracketedByTheMenuHostOnlyWhenCaptured)
{
    StartVideo();
    StandIn::VideoWriter& writer = Next();
    ASSERT_TRUE(host->RunLua("w = video.Record({name = 'x', width = 800, height = 600})"));
    ClearLog();
    EXPECT_EQ(host->Eval("results(w:AddFrame(0.033, true))"), "0:");
    // Both prefixes are picked out in one pass to keep their order relative to each other. Two
    // separate Log(prefix) calls could not show that AddFrame falls between Begin and End.
    std::vector<std::string> calls;
    for (const std::string& entry : Log())
        if (entry.rfind("menuhost.", 0) == 0 || entry.rfind("video.", 0) == 0)
            calls.push_back(entry);
    EXPECT_EQ(calls, (std::vector<std::string>{"menuhost.BeginVideoFrame(800,600,0.033)",
                                               "video.AddFrame(null,0,0.033)", "menuhost.EndVideoFrame(800,600)"}));
    ClearLog();
    // Without the second argument the frame still reaches the writer, but the menu host is not
    // asked to begin or end anything.
    ASSERT_TRUE(host->RunLua("w:AddFrame(0.5)"));
    EXPECT_EQ(Log("menuhost."), std::vector<std::string>{});
    EXPECT_EQ(Log("video."), std::vector<std::string>{"video.AddFrame(null,0,0.5)"});
    EXPECT_NE(host->Eval("select(2, pcall(w.AddFrame, w))").find("number expected"), std::string::npos);
    // Two frames from three calls: the one without a number raised its error before it reached the
    // writer.
    EXPECT_EQ(writer.frames.size(), 2u);
}

TEST_F(VideoTest, ACollectedWriterIsFinishedAndDestroyedOnceAndThenRaises)
{
    StartVideo();
    StandIn::VideoWriter& writer = Next();
    // The finalizer is called by hand while keep still refers to the object. That leaves the
    // script with a live value whose writer is already gone, which the rest of the test needs.
    ASSERT_TRUE(host->RunLua("w = video.Record({name = 'x'}) keep = w w:__gc()"));
    EXPECT_EQ(writer.finishes, 1);
    EXPECT_EQ(writer.destroys, 1);
    ASSERT_TRUE(host->RunLua("w = nil keep:__gc() collectgarbage() collectgarbage()"));
    EXPECT_EQ(writer.finishes, 1);
    EXPECT_EQ(writer.destroys, 1);
    // The extra argument 1 gives AddFrame the number it requires, so a missing argument cannot
    // hide the NULL error.
    for (const char* method : {"AddFrame", "Finish", "Width", "Height", "SetRecordSound"})
        EXPECT_EQ(host->Eval(std::string("select(2, pcall(keep.") + method + ", keep, 1))"),
                  "Tried to use a NULL IVideoWriter!")
            << method;
    // A value of another class is the type error, not the NULL one.
    EXPECT_NE(host->Eval("select(2, pcall(keep.Width, Vector(1, 2, 3)))").find("IVideoWriter expected"),
              std::string::npos);
}

TEST_F(VideoTest, TheUsersFpsMaxComesBackAfterEveryRecording)
{
    StartVideo();
    // A value other than the default 300, so that going back to the default cannot pass for
    // restoring the user's setting.
    host->engine.fpsMax.SetValue("144");
    struct Step
    {
        const char* code;
        const char* fpsMax;
    };
    // A lock and Finish (twice), collection without Finish, two overlapping
    // recordings finished in either order, and one without lockfps between.
    const Step steps[] = {
        {"a = video.Record({name = 'a', lockfps = true, fps = 30})", "30"},
        {"a:Finish()", "144"},
        {"a:Finish()", "144"},
        {"a = nil collectgarbage() collectgarbage()", "144"},
        {"b = video.Record({name = 'b', lockfps = true, fps = 30})", "30"},
        {"b = nil collectgarbage() collectgarbage()", "144"},
        {"c = video.Record({name = 'c', lockfps = true, fps = 30})", "30"},
        {"d = video.Record({name = 'd', lockfps = true, fps = 60})", "60"},
        {"e = video.Record({name = 'e'})", "60"},
        {"c:Finish()", "60"},
        {"e:Finish()", "60"},
        {"d:Finish()", "144"},
        {"f = video.Record({name = 'f', lockfps = true, fps = 30})", "30"},
        {"g = video.Record({name = 'g', lockfps = true, fps = 60})", "60"},
        {"g:Finish()", "30"},
        {"f = nil collectgarbage() collectgarbage()", "144"},
        {"g = nil collectgarbage() collectgarbage()", "144"},
    };
    // One writer for each recording from a to g; a new recording in the table needs one more here.
    for (int i = 0; i < 7; ++i)
        Next();
    for (const Step& step : steps)
    {
        // A script that fails ends the test, since later steps use its variables; a wrong fps_max
        // is only recorded.
        ASSERT_TRUE(host->RunLua(step.code)) << step.code;
        EXPECT_EQ(FpsMax(), step.fpsMax) << step.code;
    }
    // A menu restart in the middle of a recording gives the value back.
    StandIn::VideoWriter& open = Next();
    ASSERT_TRUE(host->RunLua("h = video.Record({name = 'h', lockfps = true, fps = 24})"));
    EXPECT_EQ(FpsMax(), "24");
    host->StartLua();
    EXPECT_EQ(FpsMax(), "144");
    // The script never called Finish on h, so the restart itself has to finish and destroy the
    // writer, each exactly once.
    EXPECT_EQ(open.finishes, 1);
    EXPECT_EQ(open.destroys, 1);
}
} // namespace
