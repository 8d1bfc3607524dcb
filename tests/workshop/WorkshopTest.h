// Shared pieces of the Workshop scenarios: the menu started with a script
// hook.Call that records every Workshop event (and the script callbacks) in
// one ordered list, the scripted Steam interfaces, and the checks that every
// Steam registration has ended and every query was released exactly once.
#pragma once

#include <chrono>
#include <cinttypes>
#include <string>
#include <thread>

#include "MenuFixture.h"
#include "standin/Steam.h"
#include "standin/SteamWorkshop.h"
#include "standin/Tier0Control.h"

// record(name, ...): appends "name(args)" to events, strings quoted with %q,
// numbers with %.17g; hook.Call records everything but the hooks of every
// frame ("Think", and the overlay's "DrawOverlay" and "CaptureVideo").
inline const char* kRecorder = R"lua(
events = {}
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  if type(v) == "number" then return string.format("%.17g", v) end
  return tostring(v)
end
function record(name, ...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
  events[#events + 1] = name .. "(" .. table.concat(parts, ",") .. ")"
end
local everyFrame = { Think = true, DrawOverlay = true, CaptureVideo = true }
hook.Call = function(name, ...)
  if not everyFrame[name] then record(name, ...) end
end
-- fetch(id): DownloadUGC whose callback records "cb(<path>)" or "cb()".
function fetch(id)
  steamworks.DownloadUGC(id, function(...) record("cb", ...) end)
end
)lua";

class WorkshopTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        ugc.Reset();
        friends.Reset();
        utils.Reset();
        storage.Reset();
        StandIn::Steam::SetSteamUGC(&ugc);
        StandIn::Steam::SetSteamFriends(&friends);
        StandIn::Steam::SetSteamUtils(&utils);
        StandIn::Steam::SetSteamRemoteStorage(&storage);
        StandIn::Steam::ClearDispatchLog();
    }

    void TearDown() override
    {
        if (host && checkSteamAtTeardown)
        {
            EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0) << "Steam registrations left";
            EXPECT_EQ(ugc.UnreleasedQueries(), 0) << "queries never released";
            EXPECT_EQ(ugc.OverReleasedQueries(), 0) << "queries released more than once";
        }
        MenuTest::TearDown();
    }

    // Starts the menu, installs the recorder and lets the favourites fetch
    // of StartLua end (an empty list) unless told otherwise.
    void StartWorkshop(bool endFavourites = true)
    {
        Start();
        ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
        if (endFavourites)
            EndFavourites();
    }

    // Completes the pending favourites page with no results.
    void EndFavourites()
    {
        for (const auto& q : ugc.Queries())
            if (q->kind == "user" && q->releases == 0 && q->call != k_uAPICallInvalid &&
                StandIn::Steam::IsCallRegistered(q->call))
                ugc.CompleteQuery(q->handle, k_EResultOK, 0, 0);
        StandIn::Steam::Pump();
    }

    // The recorded events since the last call, space separated.
    std::string TakeEvents()
    {
        std::string text = host->Eval("table.concat(events, ' ')");
        host->RunLua("events = {}");
        return text;
    }

    // Warnings printed since the last clear, joined.
    static std::string Warnings()
    {
        std::string text;
        for (const StandIn::SpewLine& line : StandIn::ConsoleLines())
            if (line.kind == StandIn::SpewKind::Warning)
                text += line.text;
        return text;
    }

    // The latest details query, completed and delivered.
    void AnswerDetails(EResult code, uint32_t returned)
    {
        StandIn::Steam::UGCQuery* q = ugc.LastQuery();
        ASSERT_NE(q, nullptr);
        ugc.CompleteQuery(q->handle, code, returned, returned);
        StandIn::Steam::Pump();
    }

    void BroadcastDownloadResult(AppId_t app, PublishedFileId_t id, EResult code)
    {
        StandIn::Steam::Broadcast(DownloadItemResult_t{app, id, code});
        StandIn::Steam::Pump();
    }

    // Frames until the expression is true in the menu state (at most ~10 s).
    bool FramesUntil(const std::string& expression)
    {
        for (int i = 0; i < 2000; ++i)
        {
            if (host->Eval(expression) == "true")
                return true;
            host->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // An item the details query knows.
    StandIn::Steam::UGCItem& Item(PublishedFileId_t id, uint32_t updated = 1000, const char* title = nullptr)
    {
        StandIn::Steam::UGCItem& item = ugc.items[id];
        item.hasDetails = true;
        const std::string name = title ? title : "Item " + std::to_string(id);
        item.details = StandIn::Steam::ScriptedUGC::Details(id, name.c_str(), updated, 1234, 77);
        return item;
    }

    static std::string AppContent()
    {
        return "content/" + std::to_string(kApp);
    }

    static constexpr AppId_t kApp = StandIn::Steam::ScriptedUtils::kDefaultAppId;

    StandIn::Steam::ScriptedUGC& ugc = StandIn::Steam::ScriptedSteamUGC();
    StandIn::Steam::ScriptedFriends& friends = StandIn::Steam::ScriptedSteamFriends();
    StandIn::Steam::ScriptedUtils& utils = StandIn::Steam::ScriptedSteamUtils();
    StandIn::Steam::ScriptedRemoteStorage& storage = StandIn::Steam::ScriptedSteamRemoteStorage();
    bool checkSteamAtTeardown = true;
};
