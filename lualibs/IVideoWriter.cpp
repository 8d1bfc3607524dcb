// The script class IVideoWriter (type id 33) and the video library: a
// recording made by the host's media services, owned by its script value.
// A recording that locks the frame rate sets "fps_max" to its fps; the
// user's value is kept per recording and comes back at Finish, at collection
// and when the menu state closes (its values are collected then).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foyer/Globals.h"
#include "lua/LuaClass.h"
#include "lua/LuaNumber.h"
#include "services/IMediaServices.h"
#include "services/IMenuHost.h"
#include "services/ISharedServices.h"
#include "services/IVideoWriter.h"
#include "tier1/convar.h"
#include "tier1/icvar.h"

CLuaClass& LuaIVideoWriterClass()
{
    // Classes are built in a fixed order; ConVar is built just before this one.
    LuaConVarClass();
    static CLuaClass s_Class("IVideoWriter", LuaType_Video);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_IVideoWriterClass = LuaIVideoWriterClass();

LUA_LIBRARY(video);

namespace
{
// One recording that locked "fps_max": the user's value it restores and the
// rate it locked to. Active until its Finish or collection.
struct FpsLock
{
    IVideoWriter* writer;
    float saved;
    int fps;
    bool active;
};
std::vector<FpsLock> g_FpsLocks;

ConVar* FpsMax()
{
    return g_pCVar ? g_pCVar->FindVar("fps_max") : nullptr;
}

void LockFps(IVideoWriter* writer, int fps)
{
    ConVar* var = FpsMax();
    if (!var)
        return;
    // While another recording holds the lock, "fps_max" is not the user's
    // value any more: take over the one that recording saved.
    float saved = var->GetFloat();
    for (const FpsLock& lock : g_FpsLocks)
    {
        if (lock.active)
        {
            saved = lock.saved;
            break;
        }
    }
    g_FpsLocks.push_back({writer, saved, fps, true});
    var->SetValue(fps);
}

// Gives "fps_max" back: to the latest recording still locking, or else to
// the user's value. A collected recording restores only while it still locks.
void RestoreFps(IVideoWriter* writer, bool collected)
{
    auto it = std::find_if(g_FpsLocks.begin(), g_FpsLocks.end(),
                           [writer](const FpsLock& lock) { return lock.writer == writer; });
    if (it == g_FpsLocks.end())
        return;
    const bool restore = it->active || !collected;
    const float saved = it->saved;
    it->active = false;
    if (collected)
        g_FpsLocks.erase(it);
    if (!restore)
        return;
    ConVar* var = FpsMax();
    if (!var)
        return;
    for (auto lock = g_FpsLocks.rbegin(); lock != g_FpsLocks.rend(); ++lock)
    {
        if (lock->active)
        {
            var->SetValue(lock->fps);
            return;
        }
    }
    var->SetValue(saved);
}

// Names handed to the host: letters, digits, space, "-" and "_".
bool IsAllowedText(const std::string& text)
{
    static const char kAllowed[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-_";
    return text.find_first_not_of(kAllowed) == std::string::npos;
}

std::string MemberText(ILuaObject* table, const char* key)
{
    const char* text = table->GetMemberString(key, "");
    return text ? text : "";
}

int Refuse(ILuaRuntime* lua, const char* reason)
{
    lua->PushBoolean(false);
    lua->PushString(reason);
    return 2;
}

// The writer of argument 1; RAISES for a collected one.
IVideoWriter* WriterArg(ILuaRuntime* lua)
{
    IVideoWriter* writer = LuaIVideoWriterClass().GetAs<IVideoWriter>(lua, 1);
    if (!writer)
        LuaIVideoWriterClass().RaiseNull(lua);
    return writer;
}
} // namespace

static int VideoRecord(ILuaRuntime* lua)
{
    ILuaObject* table = lua->ObjectAt(1);
    if (!table || !table->IsTable())
        lua->TypeError("table", 1);

    const int width = std::max(table->GetMemberInt("width", 640), 32);
    const int height = std::max(table->GetMemberInt("height", 480), 32);
    const int fps = table->GetMemberInt("fps", 25);
    const int bitrate = table->GetMemberInt("bitrate", 8192);
    const float quality = table->GetMemberFloat("quality", 0.0f);
    const bool raw = table->GetMemberBool("raw", false);
    const bool lockFps = table->GetMemberBool("lockfps", false);
    const std::string container = MemberText(table, "container");
    const std::string videoCodec = MemberText(table, "video");
    const std::string audioCodec = MemberText(table, "audio");
    const std::string name = MemberText(table, "name");

    if (name.empty() || !IsAllowedText(name))
        return Refuse(lua, "Invalid Name");
    if (!IsAllowedText(container))
        return Refuse(lua, "Invalid Container");
    if (!IsAllowedText(videoCodec))
        return Refuse(lua, "Invalid Video Codec");
    if (!IsAllowedText(audioCodec))
        return Refuse(lua, "Invalid Audio Codec");
    if (fps <= 0)
        return Refuse(lua, "Invalid FPS");

    IMediaServices* media = g_pSharedServices ? g_pSharedServices->GetMaterialServices() : nullptr;
    if (!media)
        return Refuse(lua, "Video recording is not available");
    IVideoWriter* writer = media->CreateVideoWriter();
    if (!writer)
        return 0;

    // Owns the writer until its script value does: a push that raises frees it.
    struct Pending
    {
        IVideoWriter* writer;
        ~Pending()
        {
            if (writer)
                writer->Destroy();
        }
    } pending{writer};

    const char* error = writer->Start(container.c_str(), videoCodec.c_str(), audioCodec.c_str(), width, height,
                                      quality, fps, name.c_str(), bitrate, raw);
    const std::string errorText = error ? error : "";
    if (!errorText.empty())
    {
        pending.writer = nullptr;
        writer->Destroy();
        return Refuse(lua, errorText.c_str());
    }

    LuaIVideoWriterClass().Push(lua, writer);
    pending.writer = nullptr;
    if (lockFps)
        LockFps(writer, fps);
    return 1;
}
LUA_FUNCTION(video, Record, VideoRecord);

static int VideoWriterAddFrame(ILuaRuntime* lua)
{
    IVideoWriter* writer = WriterArg(lua);
    const float frameTime = LuaNumberToFloat(lua->CheckNumber(2));
    const bool capture = lua->ToBoolean(3);
    if (capture && g_pMenuHost)
    {
        g_pMenuHost->BeginVideoFrame(writer->width, writer->height, frameTime);
        writer->AddFrame(nullptr, 0, frameTime);
        g_pMenuHost->EndVideoFrame(writer->width, writer->height);
    }
    else
    {
        writer->AddFrame(nullptr, 0, frameTime);
    }
    return 0;
}
LUA_METHOD(IVideoWriter, AddFrame, VideoWriterAddFrame);

static int VideoWriterFinish(ILuaRuntime* lua)
{
    IVideoWriter* writer = WriterArg(lua);
    writer->Finish();
    RestoreFps(writer, false);
    return 0;
}
LUA_METHOD(IVideoWriter, Finish, VideoWriterFinish);

static int VideoWriterWidth(ILuaRuntime* lua)
{
    lua->PushNumber(WriterArg(lua)->width);
    return 1;
}
LUA_METHOD(IVideoWriter, Width, VideoWriterWidth);

static int VideoWriterHeight(ILuaRuntime* lua)
{
    lua->PushNumber(WriterArg(lua)->height);
    return 1;
}
LUA_METHOD(IVideoWriter, Height, VideoWriterHeight);

static int VideoWriterSetRecordSound(ILuaRuntime* lua)
{
    IVideoWriter* writer = WriterArg(lua);
    writer->recordSound = lua->ToBoolean(2);
    return 0;
}
LUA_METHOD(IVideoWriter, SetRecordSound, VideoWriterSetRecordSound);

// The collector's finaliser (scripts may call it too): finishes and frees the
// writer and leaves the value NULL. Never raises for an IVideoWriter.
static int VideoWriterGc(ILuaRuntime* lua)
{
    IVideoWriter* writer = LuaIVideoWriterClass().GetAs<IVideoWriter>(lua, 1);
    if (!writer)
        return 0;
    lua->SetTypedUserdataPointer(1, nullptr);
    writer->Finish();
    RestoreFps(writer, true);
    writer->Destroy();
    return 0;
}
LUA_METHOD(IVideoWriter, __gc, VideoWriterGc);
